// The HUD and lock-on pictures of the sample font pack: their cells are
// those the game draws from, and the texel bits keep the pictures, the
// fonts and the LOADING plate apart through every colour table.
#include <gtest/gtest.h>

#include <map>

#include "game/frontend/hud.h"
#include "game/play/lock/lock_on.h"
#include "game/play/lock/lock_textures.h"
#include "tools/font_image.h"
#include "tools/hud_pictures.h"
#include "tools/title_pictures.h"

namespace {

using namespace tools::hud_pictures_layout;

TEST(HudPictures, CellsAreTheGames) {
    namespace layout = tools::hud_pictures_layout;
    EXPECT_EQ(layout::kHudPage, ::kHudPage);
    EXPECT_EQ(layout::kHudPage2, ::kHudPage2);
    EXPECT_EQ(layout::kHudPage2, kLockSpritePage & 0x1F);
    EXPECT_EQ(kSecondBuffer, kHudSecondBuffer);
    for (int d = 0; d < 10; ++d) {
        EXPECT_EQ(kLargeDigits[d].u, g_hud_large_digits[d].u) << d;
        EXPECT_EQ(kLargeDigits[d].v, g_hud_large_digits[d].v) << d;
        EXPECT_EQ(kSmallDigits[d].u, g_hud_small_digits[d].u) << d;
        EXPECT_EQ(kSmallDigits[d].v, g_hud_small_digits[d].v) << d;
    }
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 9; ++k) {
            EXPECT_EQ(kMarkerFirst[t].u + kMarkerSize * (k % kMarkersPerRow), g_marker_frames[t][k].u) << t << k;
            EXPECT_EQ(kMarkerFirst[t].v + kMarkerSize * (k / kMarkersPerRow), g_marker_frames[t][k].v) << t << k;
        }
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(kSightFirst.u + kSightWidth * (k % kSightsPerRow), kSightCells[k].u) << k;
        EXPECT_EQ(kSightFirst.v + kSightHeight * (k / kSightsPerRow), kSightCells[k].v) << k;
    }
    EXPECT_EQ(kSightWidth, kSightCellWidth);
    EXPECT_EQ(kSightHeight, kSightCellHeight);
}

// Which texel values a table shows (a bit per value).
u16 shown(const tools::TimImage& table) {
    u16 bits = 0;
    for (int i = 0; i < 16; ++i)
        if (table.pixels.data[std::size_t(i)] != 0) bits = u16(bits | 1 << i);
    return bits;
}

TEST(HudPictures, EachTableShowsItsOwnBits) {
    std::vector<tools::TimImage> pack = tools::font_images();
    for (const tools::TimImage& im : tools::loading_plate_images()) pack.push_back(im);
    std::map<u16, u16> tables;  // the last image of each table word wins, as in video memory
    for (const tools::TimImage& im : pack)
        if (im.mode == 2 && im.pixels.h == 1) tables[u16(im.pixels.x / 16 | im.pixels.y << 6)] = shown(im);
    for (const tools::TimImage& im : tools::hud_page_images(pack))
        if (im.mode == 2 && im.pixels.h == 1) tables[u16(im.pixels.x / 16 | im.pixels.y << 6)] = shown(im);

    auto shows = [&tables](u16 word, int texel) { return (tables.at(word) >> texel & 1) != 0; };
    for (u16 buffer : {u16(0), kSecondBuffer}) {
        SCOPED_TRACE(buffer);
        // The LOADING plate's table shows bit 3 and nothing else.
        EXPECT_EQ(tables.at(u16(kLoadingPlateClut + buffer)), 0xFF00);
        // A font's: its glyphs (texel 1), neither a picture (4) nor the plate (8).
        for (u16 word : {0x5031, 0x5070}) {
            EXPECT_TRUE(shows(u16(word + buffer), 1)) << word;
            EXPECT_FALSE(shows(u16(word + buffer), 8)) << word;
        }
        EXPECT_FALSE(shows(u16(0x5031 + buffer), 4));
        // The HUD's own: the pictures' bit only.
        for (u16 word : {0x5037, 0x5038, 0x503D, 0x48F0, 0x48F2})
            EXPECT_EQ(tables.at(u16(word + buffer)), 0xF0F0) << word;
        // Shared with a font: the pictures, also over the plate, never the plate.
        for (u16 word : {0x5030, 0x5032, 0x5034}) {
            EXPECT_TRUE(shows(u16(word + buffer), 4)) << word;
            EXPECT_TRUE(shows(u16(word + buffer), 12)) << word;
            EXPECT_FALSE(shows(u16(word + buffer), 8)) << word;
        }
    }
}

}  // namespace
