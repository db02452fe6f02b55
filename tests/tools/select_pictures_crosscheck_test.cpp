// The selection screen's pictures: every cell of the game's sprite and
// glyph tables as the writer lays them out, with the glyph keys and offsets.
#include <gtest/gtest.h>

#include <cstring>
#include "game/frontend/screens/select_draw.h"
#include "tools/select_pictures.h"

namespace {

namespace pics = tools::select_pictures_layout;

bool same(const SpriteImage& g, const pics::Cell& w) {
    return g.u == w.u && g.v == w.v && g.width == w.w && g.height == w.h && g.clut == w.clut && g.tpage == w.page;
}

TEST(LayoutCrosscheck, SelectPictures) {
    ASSERT_EQ(pics::kSpriteRows, kSelectSpriteRows);
    for (i32 r = 0; r < kSelectSpriteRows; ++r) EXPECT_TRUE(same(g_select_sprites[r], pics::sprite_cells()[r])) << "row " << r;
    ASSERT_EQ(pics::kGlyphRows, kSelectGlyphRows);
    for (i32 r = 0; r < kSelectGlyphRows; ++r) {
        const pics::Glyph& w = pics::glyphs()[r];
        const SelectGlyph& g = g_select_glyphs[r];
        EXPECT_TRUE(same(g.cell, w.cell) && std::strcmp(g.key, w.key) == 0 && g.y_offset == w.y_offset) << "glyph " << r;
    }
}

}  // namespace
