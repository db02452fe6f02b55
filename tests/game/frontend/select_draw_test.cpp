// The selection screen's glyph table, the ship view's model slots, the
// sprite groups' darkening copies and the markers' palette fades.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/frontend/screens/select_draw.h"
#include "game/frontend/select_screen.h"
#include "game/runtime/display.h"

namespace {

std::vector<u32> chain(const PacketTag* entry) {
    std::vector<u32> out;
    for (u32 a = *entry; !is_end_tag(a) && !ot_is_table_entry(a) && out.size() < 64; a = *from32<u32>(a))
        out.push_back(a);
    return out;
}

u32 word1(u32 packet) {
    u32 w;
    std::memcpy(&w, from32<u8>(packet) + 4, 4);
    return w;
}

TEST(SelectGlyphs, KeysAdvancesAndTheTickerTexts) {
    struct Case {
        const char* text;
        i32 advance, bytes;
    };
    const Case cases[] = {
        {"\x83\x7D", 36, 2},     // the first row's two-byte key
        {"A", 16, 1},
        {"i", 8, 1},
        {"W", 21, 1},
        {" x", 8, 1},            // a blank draws nothing
        {"#", 8, 1},             // no row: as a blank
        {"\x88\x9F", 8, 2},      // a two-byte code without a row moves on by both bytes
    };
    for (const Case& c : cases) {
        i32 bytes = 0;
        EXPECT_EQ(select_glyph_advance(c.text, &bytes), c.advance) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
    }
    // The second row keyed by the same code is never found.
    EXPECT_EQ(std::strcmp(g_select_glyphs[13].key, g_select_glyphs[26].key), 0);
    EXPECT_EQ(select_glyph_find(g_select_glyphs[26].key), 13);
    EXPECT_EQ(select_glyph_find("z"), kSelectGlyphRows - 1);
    // Every character of both texts has a row, or is a blank.
    SelectScreen s{};
    for (i32 page = 0; page < 2; ++page) {
        select_ticker_set(&s, page);
        for (const char* p = s.ticker_text; *p; ++p)
            EXPECT_TRUE(*p == ' ' || select_glyph_find(p) >= kSelectWideGlyphs) << page << ": " << *p;
    }
}

// The ticker draws at most 30 glyphs from the one that has partly left its
// band on the left: from every start in both texts (wrapping round), they
// reach past the band's right end, so the line is cut only by the band.
TEST(SelectGlyphs, ThirtyGlyphsOfEitherTickerTextSpanItsBand) {
    constexpr i32 kBand = 334, kGlyphs = 30;
    SelectScreen s{};
    for (i32 page = 0; page < 2; ++page) {
        select_ticker_set(&s, page);
        const std::string text = s.ticker_text;
        for (std::size_t start = 0; start < text.size(); ++start) {
            const std::string twice = text.substr(start) + text;
            i32 bytes = 0, span = 0;
            const i32 first = select_glyph_advance(twice.c_str(), &bytes);
            std::size_t at = 0;
            for (i32 n = 0; n < kGlyphs; ++n) {
                span += select_glyph_advance(twice.c_str() + at, &bytes);
                at += std::size_t(bytes);
            }
            EXPECT_GE(span - first, kBand) << page << ": from " << start;
        }
    }
}

TEST(ShipViewSlots, AGivenUpSlotIsFreedAfterThreeFramesAndNotReusedBefore) {
    ShipView v{};
    v.slot = -1;
    ship_view_put(&v, 0, 0);
    EXPECT_EQ(v.slot, 0);
    ship_view_put(&v, 0, 1);
    EXPECT_EQ(v.slot, 1);
    EXPECT_EQ(v.slots[0].countdown, 3);
    ship_view_put(&v, 1, 0);
    EXPECT_EQ(v.slot, 2);  // slot 0 still counts down
    for (i32 f = 0; f < 3; ++f) ship_view_slots_step(&v);
    EXPECT_EQ(v.slots[0].countdown, 0);
    EXPECT_EQ(v.slots[1].countdown, 0);
    ship_view_put(&v, 2, 0);
    EXPECT_EQ(v.slot, 0);
    ship_view_release(&v);
    EXPECT_EQ(v.slot, -1);
}

// The banner fades in: below full brightness each half is semi-transparent
// with a subtractive copy in the white table linked after it, which is
// drawn first; at full brightness it stands alone. Buffer 1 takes the
// tables 0xC0 further on.
TEST(SelectGroups, AFadingBannerDarkensWhatLiesUnderItUntilItIsFullyBright) {
    display_init_320();
    display_reset_frame_state();
    auto screen = std::make_unique<SelectScreen>();
    struct Case {
        i32 frame;
        u32 buffer;
        u32 level;  // 128 sin(t/30 of a quarter turn), t = frame - 10
    };
    for (const Case c : {Case{20, 0, 63}, Case{20, 1, 63}, Case{40, 0, 128}, Case{40, 1, 128}}) {
        SCOPED_TRACE(c.frame * 10 + c.buffer);
        g_ot_buffer_index = c.buffer;
        clear_ordering_tables();
        *screen = {};
        screen->frame = c.frame;
        screen->map.start_delay = -1;  // the map page itself not yet
        select_screen_draw(screen.get());
        const std::vector<u32> packets = chain(&g_front_ot[3]);
        const u16 clut = u16(kSelClutBanner + (c.buffer ? 0xC0 : 0));
        const u16 page = g_select_sprites[kSelBannerLeft].tpage;
        if (c.level == 128) {
            // Right half, then left half: mode and sprite each.
            ASSERT_EQ(packets.size(), 4u);
            EXPECT_EQ(word1(packets[3]), 0x64808080u);
            EXPECT_EQ(from32<PacketSprite>(packets[3])->clut, clut);
            continue;
        }
        ASSERT_EQ(packets.size(), 8u);
        const u32 shadow_grey = (c.level * 255 / 256) & 0xFC, grey_level = c.level & 0xFC;
        // The left half's copy (mode, sprite) and then the half itself.
        EXPECT_EQ(word1(packets[4]), 0xE1000400u | ((page & ~0x20u) | 0x40u));
        EXPECT_EQ(word1(packets[5]), 0x66000000u | shadow_grey * 0x010101u);
        EXPECT_EQ(from32<PacketSprite>(packets[5])->clut, 0x4BB0);
        EXPECT_EQ(word1(packets[6]), 0xE1000400u | page);
        EXPECT_EQ(word1(packets[7]), 0x66000000u | grey_level * 0x010101u);
        EXPECT_EQ(from32<PacketSprite>(packets[7])->clut, clut);
        EXPECT_EQ(from32<PacketSprite>(packets[7])->xy.x, -256);
    }
    g_ot_buffer_index = 0;
}

// A marker's table is its saved colours scaled by the brightness; a colour
// never turns transparent on the way, and full brightness restores it.
TEST(SelectPalettes, MarkersFadeFromTheSavedColours) {
    auto screen = std::make_unique<SelectScreen>();
    const u16 clut = u16(kSelClutMarker + 0xC0 + 1);  // buffer 1's label table of marker 0
    const i32 x = (clut & 63) * 16 - kSelectPaletteX, row = (clut >> 6) - kSelectPaletteY;
    const u16 saved[4] = {0x0000, 0x7FFF, 0x0421, 0x8C63};
    for (i32 i = 0; i < 4; ++i) screen->palettes[row][x + i] = saved[i];
    struct Case {
        i32 level;
        u16 expected[4];
    };
    const Case cases[] = {
        {128, {0x0000, 0x7FFF, 0x0421, 0x8C63}},
        {64, {0x0000, 0x3DEF, 0x8000, 0x8421}},
        {0, {0x0000, 0x8000, 0x8000, 0x8000}},
        {200, {0x0000, 0x7FFF, 0x0421, 0x8C63}},  // no brighter than saved
    };
    const VramRect rect = {i16((clut & 63) * 16), i16(clut >> 6), 16, 1};
    for (const Case& c : cases) {
        select_palette_fade(screen.get(), clut, c.level);
        u16 got[16];
        copy_vram_to_memory(&rect, got);
        for (i32 i = 0; i < 4; ++i) EXPECT_EQ(got[i], c.expected[i]) << c.level << " colour " << i;
    }
}

}  // namespace
