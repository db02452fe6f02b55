// The selection screen's glyph table and the ship view's model slots.
#include <gtest/gtest.h>

#include <cstring>
#include "game/frontend/screens/select_draw.h"
#include "game/frontend/select_screen.h"

namespace {

TEST(SelectGlyphs, KeysAdvancesAndTheTickerTexts) {
    struct Case {
        const char* text;
        i32 advance, bytes;
    };
    const Case cases[] = {
        {"\x83\x7D", 36, 2},     // the first row's two-byte key
        {"A", 12, 1},
        {"i", 6, 1},
        {"W", 16, 1},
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

}  // namespace
