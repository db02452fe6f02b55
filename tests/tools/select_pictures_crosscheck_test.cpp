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
    // The ship pictures hold the weapon rows, the names and the sign with
    // its arrows, each cell with the table its rows name.
    ASSERT_EQ(pics::ship_picture_cells().size(), u32(kShipPictures));
    const i32 kFirstRows[kShipPictures] = {kSelPanelWeapon, kSelPanelWeapon + 1, kSelPanelWeapon + 2, 50, 51,
                                           kSelPanelName, kSelSign};
    for (i32 k = 0; k < kShipPictures; ++k) {
        const pics::Cell& cell = pics::ship_picture_cells()[k];
        const SpriteImage& row = g_select_sprites[kFirstRows[k]];
        EXPECT_TRUE(row.u >= cell.u && row.u + row.width <= cell.u + cell.w && row.v >= cell.v &&
                    row.v + row.height <= cell.v + cell.h && row.clut == cell.clut && (row.tpage & 15) == cell.page)
            << "picture " << k;
    }
    EXPECT_EQ(pics::kMarkerClut, kSelClutMarker);
}

}  // namespace
