// The ending's sample file against the game's tables: the staff roll's
// glyph cells and colour table, the places the story pictures keep clear,
// the entries of the offset table, pictures that decode whole, and pictures
// that keep clear of the fonts.
#include <gtest/gtest.h>

#include <vector>
#include "game/frontend/presentation/ending.h"
#include "game/frontend/presentation/ending_kit.h"
#include "game/frontend/presentation/lzss_picture.h"
#include "game/frontend/presentation/staff_roll.h"
#include "tools/ending_pictures.h"
#include "tools/font_image.h"
#include "tools/resource_writer.h"

namespace {

namespace layout = tools::ending_pictures_layout;

TEST(EndingPicturesCrosscheck, StaffGlyphCellsAndTables) {
    EXPECT_EQ(layout::kStaffClut, kStaffClut);
    EXPECT_EQ(layout::kEndingFile, u32(kEndingFile));
    EXPECT_EQ(layout::kPictureEntry, u32(kEndingCreditsPicture));
    EXPECT_EQ(layout::kPaletteEntry, u32(kEndingCreditsPalette));
    EXPECT_EQ(layout::kSlideEntry, u32(kEndingSlides));
    EXPECT_EQ(layout::kOffsetTableWords, u32(kEndingFileEntries));
    EXPECT_EQ(layout::kArcModelEntry, u32(kEndingArcModel));
    EXPECT_EQ(layout::kBackdropEntry, u32(kEndingBackdrop));
    EXPECT_EQ(layout::kBackdropClut, kEndingClutBackdrop);
    EXPECT_EQ(layout::kScreenLabelClut, kEndingClutScreen);
    EXPECT_EQ(layout::kScreenPanelClut, kEndingClutScreen + 1);
    for (int i = 1; i < 64; ++i) {
        const GlyphRow& g = g_staff_glyphs[i];
        EXPECT_EQ(g.uv & 0xFF, (i % layout::kStaffCellsPerRow) * layout::kStaffCell[0]) << i;
        EXPECT_EQ(g.uv >> 8, (i / layout::kStaffCellsPerRow) * layout::kStaffCell[1]) << i;
        EXPECT_LE(g.height, layout::kStaffCell[1]) << i;
        if (i + 32 != 'Q') {
            EXPECT_EQ(g.height, layout::kStaffLetterHeight) << i;
        }
        EXPECT_EQ(g.width, tools::staff_glyph_width(i + 32)) << i;
    }
}

// The places the story pictures keep clear are where the passages' texts
// stand.
TEST(EndingPicturesCrosscheck, StoryPicturesKeepThePassagesPlacesClear) {
    for (int k = 0; k < kStoryPassages; ++k) {
        EXPECT_EQ(layout::kStoryText[k][0], g_story_rects[k].x) << k;
        EXPECT_EQ(layout::kStoryText[k][1], g_story_rects[k].y) << k;
        EXPECT_EQ(layout::kStoryText[k][2], 6 * story_lines(g_story_passages[k])) << k;
    }
}

TEST(EndingPicturesCrosscheck, EveryCompressedPictureDecodesWhole) {
    const std::vector<u32> words = tools::ending_file_words();
    // The kept block: tag, length, then the table.
    const u32* table = words.data() + 2;
    for (u32 e : {layout::kPaletteEntry, layout::kSlideEntry, layout::kSlideEntry + 1, layout::kSlideEntry + 2,
                  layout::kBackdropEntry}) {
        ASSERT_NE(table[e], 0u) << e;
        const u8* at = reinterpret_cast<const u8*>(table + table[e]);
        const std::size_t bytes = (words.size() - 2 - table[e]) * 4;
        const CompressedPicture picture(at, bytes);
        std::vector<u8> out(lzss_decoded_length(picture));
        EXPECT_EQ(lzss_decode_copy2(picture, out), out.size()) << e;
        EXPECT_EQ(out[0], 0x10) << "a console image";
        // One image: the screens upload one a picture (its table in it).
        const u32 flags = u32(out[4]) | u32(out[5]) << 8;
        const u32 first_block = u32(out[8]) | u32(out[9]) << 8 | u32(out[10]) << 16 | u32(out[11]) << 24;
        u32 length = 8 + first_block;
        if (flags & 8) {
            const u32 at = length;
            length += u32(out[at]) | u32(out[at + 1]) << 8 | u32(out[at + 2]) << 16 | u32(out[at + 3]) << 24;
        }
        EXPECT_EQ(length, out.size()) << e;
    }
}

// Table B's images against end1/end1.bin's layout: sizes, pages and colour
// tables.
TEST(EndingPicturesCrosscheck, TableBImagesLieWhereEnd1PutsThem) {
    namespace b = tools::ending1_pictures_layout;
    const auto page = [](u16 x, u16 y) { return u16(x / 64 | (y / 256) << 4); };
    const SpriteImage* im = g_ending_images_b;
    EXPECT_EQ(im[kEndingGridTileImage].width, b::kGridTile[0]);
    EXPECT_EQ(im[kEndingGridTileImage].height, b::kGridTile[1]);
    EXPECT_EQ(im[kEndingGridTileImage].clut, b::kGridTileClut);
    EXPECT_EQ(im[kEndingMosaicImage].width, b::kMosaicTile);
    EXPECT_EQ(im[kEndingMosaicImage].clut, b::kMosaicClut);
    for (int k = 0; k < 3; ++k) {
        // The wide part of picture k and its narrow part.
        const SpriteImage& wide = im[k == 1 ? 6 : 3 + 2 * k];
        const SpriteImage& narrow = im[k == 1 ? 5 : 4 + 2 * k];
        EXPECT_EQ(wide.width, b::kEpilogueWide) << k;
        EXPECT_EQ(narrow.width, b::kEpilogueNarrow) << k;
        EXPECT_EQ(narrow.u, b::kEpilogueNarrow * k) << k;
        EXPECT_EQ(wide.tpage, page(u16(512 + 64 * k), 0)) << k;
        EXPECT_EQ(wide.clut, b::kEpilogueClut + k) << k;
        EXPECT_EQ(narrow.clut, b::kEpilogueClut + k) << k;
    }
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(im[12 + k].width, b::kFinalPicture[0]) << k;
        EXPECT_EQ(im[12 + k].height, b::kFinalPicture[1]) << k;
        EXPECT_EQ(im[12 + k].tpage, page(b::kFinalPictureX[k], b::kFinalPictureY[k])) << k;
        EXPECT_EQ(im[12 + k].clut, b::kFinalClut + k) << k;
    }
}

// A block of video memory, x and width in 16-bit words.
struct Block {
    u32 x, y, w, h;
};

bool overlap(const Block& a, const Block& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

// The blocks (colour table and pixels) of the console images in `bytes`,
// one after another.
void image_blocks(const u8* bytes, std::size_t size, std::vector<Block>& out) {
    std::size_t at = 0;
    while (at + 8 <= size && le32(bytes + at) == 0x10) {
        const u32 flags = le32(bytes + at + 4);
        at += 8;
        for (int block = (flags & 8) ? 2 : 1; block > 0 && at + 12 <= size; --block) {
            const u32 length = le32(bytes + at), xy = le32(bytes + at + 4), wh = le32(bytes + at + 8);
            out.push_back({xy & 0xFFFF, xy >> 16, wh & 0xFFFF, wh >> 16});
            at += length;
        }
    }
}

// The blocks of the image lists in a file's words.
void listed_blocks(const std::vector<u32>& words, std::vector<Block>& out) {
    for (std::size_t i = 0; i < words.size();) {
        if (words[i] == tools::data_layout::kTagKeptBlock && i + 1 < words.size()) {
            i += 2 + words[i + 1];
        } else if (words[i] == tools::data_layout::kTagImageList) {
            for (i += 2; i < words.size() && words[i] != 0; i += 1 + words[i])
                image_blocks(reinterpret_cast<const u8*>(&words[i + 1]), words[i] * 4, out);
            ++i;
        } else {
            ++i;
        }
    }
}

// The ranking that follows every ending draws its texts from the fonts'
// pages without loading them again: nothing the endings upload, at their
// set's load or later (the credits' 8-bit picture, the sprite screen's
// backdrop, the slideshow), may lie over the font images.
TEST(EndingPicturesCrosscheck, NothingTheEndingsLoadLiesOverTheFonts) {
    std::vector<Block> fonts;
    for (const tools::TimImage& im : tools::font_images())
        if (im.mode == 0) fonts.push_back({im.pixels.x, im.pixels.y, im.pixels.w, im.pixels.h});
    ASSERT_EQ(fonts.size(), 3u);

    std::vector<Block> loaded;
    listed_blocks(tools::ending1_file_words(), loaded);
    const std::vector<u32> words = tools::ending_file_words();
    listed_blocks(words, loaded);
    const std::size_t listed = loaded.size();
    const u32* table = words.data() + 2;  // the kept block's offset table
    const std::size_t table_bytes = (words.size() - 2) * 4;
    const u8* base = reinterpret_cast<const u8*>(table);
    image_blocks(base + table[layout::kPictureEntry] * 4, table_bytes - table[layout::kPictureEntry] * 4, loaded);
    for (u32 e : {layout::kPaletteEntry, layout::kSlideEntry, layout::kSlideEntry + 1, layout::kSlideEntry + 2,
                  layout::kBackdropEntry}) {
        const CompressedPicture picture(base + table[e] * 4, table_bytes - table[e] * 4);
        std::vector<u8> out(lzss_decoded_length(picture));
        ASSERT_EQ(lzss_decode_copy2(picture, out), out.size()) << e;
        image_blocks(out.data(), out.size(), loaded);
    }
    EXPECT_GT(listed, 20u);
    EXPECT_GE(loaded.size(), listed + 6) << "the kept pictures and tables";
    for (const Block& b : loaded)
        for (const Block& f : fonts)
            EXPECT_FALSE(overlap(b, f)) << "(" << b.x << ", " << b.y << ") " << b.w << " x " << b.h
                                        << " over the font image at (" << f.x << ", " << f.y << ")";
}

}  // namespace
