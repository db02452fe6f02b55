// The HUD and lock-on pictures of the sample font pack: their cells are
// those the game draws from, and the texel bits keep the pictures, the
// fonts and the LOADING plate apart through every colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "game/frontend/area_results_screen.h"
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
    auto same = [](const Piece& a, const ResultsPictureCell& b) {
        return a.u == b.u && a.v == b.v && a.w == b.w && a.h == b.h;
    };
    namespace tl = tools::hud_pictures_layout;
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(same(tl::kBossTimeMarks[i], ::kBossTimeMarks[i])) << i;
    EXPECT_TRUE(same(tl::kBossBonusLabel, ::kBossBonusLabel));
    EXPECT_TRUE(same(tl::kBossBonusSign, ::kBossBonusSign));
    EXPECT_EQ(kBossBonusTable, kBossBonusImageClut);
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
        // The LOADING plate's table shows bit 3 and the large font's ink
        // alone in bits 0-1 (texels 1, 5, 9, 13), never the HUD's bit 2.
        EXPECT_EQ(tables.at(u16(kLoadingPlateClut + buffer)), 0xFF22);
        // A font's: its glyphs (texel 1), neither a picture (4) nor the plate (8).
        for (u16 word : {0x5031, 0x5070}) {
            EXPECT_TRUE(shows(u16(word + buffer), 1)) << word;
            EXPECT_FALSE(shows(u16(word + buffer), 8)) << word;
        }
        EXPECT_FALSE(shows(u16(0x5031 + buffer), 4));
        // The HUD's own: the pictures' bit only; the sight's, bit 3 only,
        // which the ship names' 0x5032 does not show (below).
        for (u16 word : {0x5037, 0x5038, 0x503D, 0x48F2})
            EXPECT_EQ(tables.at(u16(word + buffer)), 0xF0F0) << word;
        EXPECT_EQ(tables.at(u16(0x48F0 + buffer)), 0xFF00);
        // Shared with a font: the pictures, also over the plate, never the plate.
        for (u16 word : {0x5030, 0x5032, 0x5034}) {
            EXPECT_TRUE(shows(u16(word + buffer), 4)) << word;
            EXPECT_TRUE(shows(u16(word + buffer), 12)) << word;
            EXPECT_FALSE(shows(u16(word + buffer), 8)) << word;
        }
    }
    // The ship pictures' tables, the next one for the second buffer.
    for (u16 word : kShipPictureTables) {
        EXPECT_EQ(tables.at(word), 0xF0F0) << word;
        EXPECT_EQ(tables.at(u16(word + 1)), 0xF0F0) << word;
    }
}

// The ship window draws the ship names from page 0x1B, where the large font
// and the sight lie too, with 0x5032: in the names' cells that table shows
// the names' letters and nothing else.
TEST(HudPictures, TheShipNamesCellsShowOnlyTheNames) {
    std::vector<tools::TimImage> pack = tools::font_images();
    for (const tools::TimImage& im : tools::loading_plate_images()) pack.push_back(im);
    const std::vector<tools::TimImage> hud = tools::hud_page_images(pack);
    const tools::TimImage& page = hud[1];
    ASSERT_EQ(page.pixels.x, (tools::hud_pictures_layout::kHudPage2 & 15) * 64);
    u16 table = 0;
    for (const tools::TimImage& im : hud)
        if (im.mode == 2 && im.pixels.h == 1 && (im.pixels.x / 16 | im.pixels.y << 6) == 0x5032) table = shown(im);
    ASSERT_NE(table, 0);
    auto texel = [&page](int u, int v) { return page.pixels.data[std::size_t(v * 64 + u / 4)] >> (4 * (u % 4)) & 15; };
    for (const ShipName& n : kShipNames) {
        SCOPED_TRACE(n.text);
        int letters = 0;
        for (int v = n.v; v < n.v + n.h; ++v)
            for (int u = n.u; u < n.u + n.w; ++u) {
                const int t = texel(u, v);
                if (table >> t & 1) {
                    EXPECT_EQ(t & 7, kHudBit) << u << "," << v;  // a letter, not a font's or the sight's texel
                    ++letters;
                }
            }
        EXPECT_GT(letters, 20 * int(std::strlen(n.text)));
    }
}

}  // namespace
