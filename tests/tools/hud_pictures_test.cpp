// The HUD and lock-on pictures of the sample font pack: their cells are
// those the game draws from, and the texel bits keep the pictures, the
// fonts and the LOADING plate apart through every colour table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "game/frontend/area_results_screen.h"
#include "game/frontend/hud.h"
#include "game/frontend/ship_window.h"
#include "game/play/lock/lock_on.h"
#include "game/play/lock/lock_textures.h"
#include "tools/font_image.h"
#include "tools/hud_pictures.h"
#include "tools/play_pages.h"
#include "tools/result_packs.h"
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
    auto same_cell = [](const Piece& a, const ShipWindowCell& b) {
        return a.u == b.u && a.v == b.v && a.w == b.w && a.h == b.h;
    };
    EXPECT_TRUE(same_cell(kShipWindowFrame, kShipWindowFrameCell));
    EXPECT_TRUE(same_cell(kShipWindowBar, kShipWindowBarCell));
    for (int level = 0; level < 5; ++level)
        for (int b = 0; b < 2; ++b) EXPECT_EQ(kShipWindowFades[level][b], kShipWindowFadeCluts[level][b]) << level;
    EXPECT_EQ(kShipWindowBarTable, kShipWindowBarClut);
    for (int k = 0; k < 2; ++k) EXPECT_EQ(kShipWindowBarBlink[k], kShipWindowBarBlinkCluts[k]);
}

// The font pack's first image list: the fonts and the loading plates.
std::vector<tools::TimImage> fonts_and_plates() {
    std::vector<tools::TimImage> pack = tools::font_images();
    for (const tools::TimImage& im : tools::loading_plate_images()) pack.push_back(im);
    return pack;
}

// The whole font pack: then the HUD pictures and tables.
std::vector<tools::TimImage> font_pack() {
    std::vector<tools::TimImage> pack = fonts_and_plates();
    for (const tools::TimImage& im : tools::hud_page_images(pack)) pack.push_back(im);
    return pack;
}

// The blocks of the direct-colour images (the colour tables) that the whole
// font pack writes.
std::vector<tools::TimBlock> font_pack_tables() {
    std::vector<tools::TimBlock> out;
    for (const tools::TimImage& im : font_pack())
        if (im.mode == 2) out.push_back(im.pixels);
    return out;
}

bool overlap(const tools::TimBlock& a, int x, int y, int w, int h) {
    return a.x < x + w && x < a.x + a.w && a.y < y + h && y < a.y + a.h;
}

// Which texel values a table shows (a bit per value).
u16 shown(const tools::TimImage& table) {
    u16 bits = 0;
    for (int i = 0; i < 16; ++i)
        if (table.pixels.data[std::size_t(i)] != 0) bits = u16(bits | 1 << i);
    return bits;
}

TEST(HudPictures, EachTableShowsItsOwnBits) {
    const std::vector<tools::TimImage> pack = fonts_and_plates();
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
    const std::vector<tools::TimImage> pack = fonts_and_plates();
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

// The ship window's frame and bar lie in page 0x1B over the sight's last
// row and the large font's last bands: through each of the window's tables
// they show the frame's own texels alone, at every fade level, so that no
// glyph or sight appears in the window as it slides in or away; and no
// glyph of the large font holds a piece of the frame, which texts drawn
// with a table that shows every bit (the ranking's, the results') would show.
TEST(HudPictures, TheShipWindowAndTheLargeFontKeepApart) {
    const std::vector<tools::TimImage> pack = fonts_and_plates();
    const std::vector<tools::TimImage> hud = tools::hud_page_images(pack);
    std::map<u16, u16> tables;
    for (const tools::TimImage& im : hud)
        if (im.mode == 2 && im.pixels.h == 1) tables[u16(im.pixels.x / 16 | im.pixels.y << 6)] = shown(im);
    std::vector<u16> words = {kShipWindowBarBlink[0], kShipWindowBarBlink[1]};
    for (const auto& level : kShipWindowFades) words.insert(words.end(), level, level + 2);
    for (u16 word : words) {
        const auto t = tables.find(word);
        ASSERT_NE(t, tables.end()) << std::hex << word;
        EXPECT_EQ(t->second, 0xF0F0) << std::hex << word << ": the pictures' bit alone";
    }
    const tools::TimImage& page = hud[1];
    auto texel = [&page](int u, int v) { return page.pixels.data[std::size_t(v * 64 + u / 4)] >> (4 * (u % 4)) & 15; };
    const tools::TimImage& large = pack[1];  // the large font's rows 0-239, as the font image has them
    ASSERT_EQ(large.pixels.x, page.pixels.x);
    auto font_texel = [&large](int u, int v) {
        return v < large.pixels.h ? large.pixels.data[std::size_t(v * 64 + u / 4)] >> (4 * (u % 4)) & 15 : 0;
    };
    int drawn[2] = {}, under = 0;
    for (int k = 0; k < 2; ++k) {
        const Piece& cell = k ? kShipWindowBar : kShipWindowFrame;
        for (int v = cell.v; v < cell.v + cell.h; ++v)
            for (int u = cell.u; u < cell.u + cell.w; ++u) {
                drawn[k] += (texel(u, v) & kHudBit) != 0;
                under += (texel(u, v) & ~kHudBit) != 0;
                EXPECT_EQ(texel(u, v) & 3, font_texel(u, v)) << "the font's texel kept at " << u << ", " << v;
            }
    }
    EXPECT_GT(drawn[0], 4 * (kShipWindowFrame.w - 4)) << "the top and bottom edges of both lines";
    EXPECT_GT(drawn[1], 3 * kShipWindowBar.w) << "the strip's outline and segments";
    EXPECT_GT(under, 100) << "the glyphs and sight the window's tables must not show";
    namespace font = tools::font_layout;
    const Piece& f = kShipWindowFrame;
    int kept_out = 0;
    for (int r = 0; r < font::kFontRows[font::Large]; ++r) {
        const font::GlyphCell g = font::proportional_cell(font::Large, r);
        for (int v = std::max<int>(g.v, f.v); v < std::min(g.v + g.height, f.v + f.h); ++v)
            for (int u = g.u; u < std::min(g.u + g.width, f.u + f.w); ++u, ++kept_out)
                EXPECT_EQ(texel(u, v) & kHudBit, 0) << "code " << r + 32 << " at " << u << ", " << v;
    }
    EXPECT_GT(kept_out, 2000) << "the glyphs under the frame";
}

// Colour tables are whole 16-bit words: where the font pack writes one, no
// glyph of any font may lie (the ship window's dimmer fade tables share
// page 0x1A's rows 72-79 with the small font's bands).
TEST(HudPictures, NoColourTableLiesOverAGlyph) {
    namespace font = tools::font_layout;
    struct Cell {
        u16 page;
        int u, v, w, h;
    };
    std::vector<Cell> glyphs;
    const u16 pages[3] = {font::kLargeFontPage, font::kMediumFontPage, font::kFontPage};
    for (font::Font f : {font::Large, font::Medium, font::Small})
        for (int r = 0; r < font::kFontRows[f]; ++r) {
            const font::GlyphCell g = font::proportional_cell(f, r);
            if (g.width) glyphs.push_back({pages[f], g.u, g.v, g.width, g.height});
        }
    for (int code = 33; code < 96; ++code) {
        const u16 fixed = font::fixed7_uv(code), debug = font::debug_uv(code);
        glyphs.push_back({font::kFontPage, fixed & 0xFF, fixed >> 8, 8, 7});
        glyphs.push_back({font::kFontPage, debug & 0xFF, debug >> 8, 8, 8});
        for (int set : {0, 1}) {
            const font::GlyphCell g = font::window_cell(set, code);
            glyphs.push_back({font::kWindowPage, g.u, g.v, g.width, g.height});
        }
    }
    const std::vector<tools::TimBlock> tables = font_pack_tables();
    ASSERT_GT(tables.size(), 100u);
    for (const tools::TimBlock& t : tables)
        for (const Cell& g : glyphs) {
            const int x = (g.page & 15) * 64 + g.u / 4, x_end = (g.page & 15) * 64 + (g.u + g.w + 3) / 4;
            EXPECT_FALSE(overlap(t, x, (g.page >> 4 & 1) * 256 + g.v, x_end - x, g.h))
                << "table at (" << t.x << ", " << t.y << ") over a glyph of page " << std::hex << g.page << " at u "
                << std::dec << g.u << ", v " << g.v;
        }
}

// A game loads the play pack after the font pack: its weapon pictures
// (page 0x1D) leave every colour table of the font pack as it is, the ship
// window's ship pictures' among them (x 864-895, y 316-319).
TEST(HudPictures, ThePlayPackLeavesTheFontPacksTables) {
    std::vector<tools::TimBlock> pictures;
    for (const tools::TimImage& im : tools::play_page_images())
        if (im.mode != 2) pictures.push_back(im.pixels);  // not the play pack's own tables
    ASSERT_GE(pictures.size(), 4u);
    for (const tools::TimBlock& t : font_pack_tables())
        for (const tools::TimBlock& b : pictures)
            EXPECT_FALSE(overlap(t, b.x, b.y, b.w, b.h))
                << "table at (" << t.x << ", " << t.y << ") under the picture at (" << b.x << ", " << b.y << ") "
                << b.w << " x " << b.h;
}

// The ranking draws "Ranking" and the ship's name in the large font, with
// the shimmer of its titles' table and with the large font's own: the
// ranking pack's copies of both show the glyphs' ink, never the HUD's
// pictures (the lock-on markers, the ship window's frame) that share the
// large font's page.
TEST(HudPictures, TheRankingsLargeTextShowsNoPicture) {
    std::set<u16> checked;
    for (const tools::TimImage& im : tools::ranking_pack_images()) {
        if (im.mode != 2 || im.pixels.h != 1) continue;
        const u16 word = u16(im.pixels.x / 16 | im.pixels.y << 6);
        for (u16 table : {u16(0x50B2), kLoadingPlateClut})
            if (word == table || word == table + kSecondBuffer) {
                checked.insert(word);
                const u16 bits = shown(im);
                EXPECT_EQ(bits & 0x0022, 0x0022) << std::hex << word << ": the ink, also over a picture";
                EXPECT_EQ(bits & 0x0010, 0) << std::hex << word << ": a picture alone";
            }
    }
    EXPECT_EQ(checked.size(), 4u) << "both tables, both buffers";
}

}  // namespace
