#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "game/runtime/debug_text.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/sprite_pair.h"
#include "game/draw2d/text_window.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/debug_font.h"
#include "tools/font_image.h"
#include "tools/title_pictures.h"
#include "tests/game/draw2d/draw2d_fixture.h"

namespace {

using namespace draw2d_test;

std::pair<i16, i16> size_of(const PacketSprite& s) { return {s.wh.w, s.wh.h}; }
using Size = std::pair<i16, i16>;

// ---- Sprite pairs -------------------------------------------------------------

class SpritePairs : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        start_tables();
    }
    SpriteImage image{16, 32, 20, 10, 0x5030, 0x1A};
    Arena<SpritePair> pair;
};

TEST_F(SpritePairs, BrightnessOneTwentyEightIsOpaqueWithoutShadow) {
    sprite_pair_init(pair.get(), &image, kSpriteBlend, 128, 200);
    pair->x = 50, pair->y = 40;
    sprite_pair_draw(pair.get());
    auto c = chain(&g_front_ot[4]);
    ASSERT_EQ(codes(c), (std::vector<u8>{0xE1, 0x64}));
    const auto* s = from32<PacketSprite>(c[1]);
    EXPECT_EQ(s->xy, (ScreenXY{40, 35}));  // centred
    EXPECT_EQ(word1(from32<void>(c[0])), 0xE1000400u | 0x1A | 0x20);

    clear_ordering_tables();
    pair->brightness = 100;
    sprite_pair_draw(pair.get());
    c = chain(&g_front_ot[4]);
    // The shadow copy is drawn first: subtractive, white CLUT, scaled grey.
    ASSERT_EQ(codes(c), (std::vector<u8>{0xE1, 0x66, 0xE1, 0x66}));
    EXPECT_EQ(word1(from32<void>(c[0])), 0xE1000400u | 0x1A | 0x40);
    EXPECT_EQ(word1(from32<void>(c[1])), 0x66000000u | 0x4E4E4Eu);  // 200 x 100 >> 8 = 78
    EXPECT_EQ(from32<PacketSprite>(c[1])->clut, kShadowClut);
    EXPECT_EQ(word1(from32<void>(c[3])), 0x66646464u);
}

TEST_F(SpritePairs, FadeStepsUpThenClearsItsFlag) {
    sprite_pair_init(pair.get(), &image, kSpriteTopLeft | kSpriteWorldLayer | kSpriteClutShift, 128, 0);
    EXPECT_EQ(pair->entry[1][0].sprite.clut, 0x5030 + 0xC0);
    sprite_pair_fade_start(pair.get(), 0, 120, 3, 160);
    std::vector<u8> b;
    for (int i = 0; i < 5; ++i) {
        clear_ordering_tables();
        sprite_pair_draw(pair.get());
        b.push_back(pair->brightness);
        EXPECT_EQ(chain(&g_current_ot[4094]).size(), 4u);  // the world layer, with its shadow
    }
    EXPECT_EQ(b, (std::vector<u8>{40, 80, 120, 120, 120}));
    EXPECT_FALSE(pair->flags & kSpriteFading);
}

TEST(Grades, PercentagesToLettersAndPoints) {
    struct Case {
        i32 percent;  // whole percent; -1 for a negative value
        const char* text;
        i32 points;
    };
    const Case cases[] = {
        {-1, "S", 1000000}, {0, "S", 1000000},  {1, "A", 500000},   {9, "A", 500000},
        {10, "B+", 400000}, {15, "B", 300000},  {24, "B-", 250000}, {25, "B-", 250000},
        {30, "C+", 200000}, {44, "C", 180000},  {50, "C-", 160000}, {60, "D+", 140000},
        {74, "D", 120000},  {89, "D-", 100000}, {90, "E", 400000},  {92, "E", 400000},
        {96, "E", 500000},  {98, "E", 500000},  {99, "E", 1000000}, {100, "E", 1000000},
    };
    for (const Case& c : cases) {
        const i32 p = c.percent < 0 ? -65536 : c.percent << 16;
        EXPECT_STREQ(grade_text(p), c.text) << c.percent;
        EXPECT_EQ(grade_points(p), c.points) << c.percent;
    }
    EXPECT_STREQ(grade_text(1), "A");  // a fraction above 0 is no longer S
}

TEST_F(Draw2dTest, ShimmerStepsThroughTheStrip) {
    Arena<PacketSprite> run(3);
    start_tables();
    const u32 b = g_ot_buffer_index;
    struct Case {
        i32 t;
        u32 colour;
        u16 k;
    };
    for (const Case c : {Case{0, 0x66000000u, 7}, Case{4, 0x66303030u, 7}, Case{8, 0x64808080u, 0},
                         Case{63, 0x64808080u, 6}, Case{67, 0x64808080u, 6}, Case{68, 0x64808080u, 7}}) {
        prims_fade_in_shimmer(c.t, 0x7000, 3, run.get());
        EXPECT_EQ(word1(&run[2]), c.colour) << c.t;
        EXPECT_EQ(run[2].clut, 0x7000 + 64 * b + c.k) << c.t;
    }
    prims_set_clut(0x1234, 3, run.get());
    prims_fade_in_shimmer(70, 0x7000, 3, run.get());  // out of range: nothing
    EXPECT_EQ(run[0].clut, 0x1234);
}

// ---- Text window -----------------------------------------------------------------

class TextWindows : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        start_tables();
    }
    void TearDown() override {
        text_window_close(window.get());
        Draw2dTest::TearDown();
    }
    // Wide glyphs (6 x 4), lines of 8.
    void open(const std::string& s, i16 w, i16 rows, i32 cps, u8 flags, i32 capacity = 32) {
        text = std::make_unique<Arena<u8>>(s.size() + 1);
        std::memcpy(text->get(), s.c_str(), s.size() + 1);
        const TextWindowRect rect{10, 20, w, i16(8 * rows)};
        ASSERT_EQ(text_window_begin(window.get(), &rect, capacity, 8, 0, cps, 100, flags, text->get()), 1);
    }
    std::vector<i32> used() {
        std::vector<i32> out;
        for (i32 i = 0; i < window->capacity; ++i)
            if ((window->in_use[i / 8] >> (i % 8)) & 1) out.push_back(i);
        return out;
    }
    const SpritePair& glyph(i32 i) { return window->glyphs[i]; }
    Arena<TextWindow> window;
    std::unique_ptr<Arena<u8>> text;
};

TEST_F(TextWindows, EndWithoutLoopReturnsZeroExactlyOnce) {
    open("AB", 60, 2, 0, 0);
    EXPECT_EQ(text_window_step(window.get()), 0);
    EXPECT_EQ(used(), (std::vector<i32>{0, 1}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text_window_step(window.get()), 1);
    EXPECT_EQ(used().size(), 2u);  // nothing more typed
    EXPECT_FALSE(window->cursor);
}

TEST_F(TextWindows, ZeroCharactersPerStepMeansTwoHundredFiftyFive) {
    for (i32 cps : {0, 1}) {
        // 254 spaces, then two glyphs: the 255th byte is the first glyph.
        open(std::string(254, ' ') + "AB", 2000, 1, cps, kWindowTopRow);
        EXPECT_EQ(text_window_step(window.get()), 1) << "the text goes on next frame";
        EXPECT_EQ(used().size(), cps == 0 ? 1u : 0u) << cps;
        EXPECT_EQ(*window->cursor, cps == 0 ? 'B' : ' ');
        text_window_close(window.get());
    }
}

TEST_F(TextWindows, LineBreakOnTheLastRowScrolls) {
    open("A\nB", 60, 2, 0, 0);  // starts on the bottom row
    text_window_step(window.get());
    EXPECT_EQ(window->typing_state, kTypeScrolling);  // the scroll began in the same frame
    EXPECT_EQ(*window->cursor, 'B');                  // the break was consumed
    EXPECT_EQ(glyph(0).y, 20 + 8 - 1);
    for (int i = 0; i < 8; ++i) text_window_step(window.get());
    EXPECT_EQ(window->typing_state, kTypeTyping);
    EXPECT_EQ(glyph(0).y, 20);
    text_window_step(window.get());
    EXPECT_EQ(used(), (std::vector<i32>{0, 1}));
    EXPECT_EQ(glyph(1).x, 10);
    EXPECT_EQ(glyph(1).y, 28);
}

TEST_F(TextWindows, OverlongLinesWrapAtTheGlyphThatPassesTheEdge) {
    open("ABC\x02" "D", 12, 2, 0, kWindowTopRow);
    text_window_step(window.get());
    EXPECT_EQ(glyph(1).x, 16);
    EXPECT_EQ(glyph(2).x, 10);  // C wrapped to the second row
    EXPECT_EQ(glyph(2).y, 28);
    EXPECT_EQ(glyph(3).entry[0][0].sprite.clut, g_text_colours[1].clut);  // control code 2
}

TEST_F(TextWindows, FullGlyphSpritesWaitForAScroll) {
    open("ABCD", 60, 1, 0, kWindowTopRow, 2);
    text_window_step(window.get());
    EXPECT_EQ(used(), (std::vector<i32>{0, 1}));
    EXPECT_EQ(*window->cursor, 'C');
    for (int i = 0; i < 7; ++i) text_window_step(window.get());  // eight pixels up: gone
    EXPECT_TRUE(used().empty());
    text_window_step(window.get());  // the scroll ends
    EXPECT_TRUE(used().empty());
    text_window_step(window.get());
    EXPECT_EQ(used(), (std::vector<i32>{0, 1}));
}

TEST_F(TextWindows, FadeOutEndsInTheFadedState) {
    open("AB", 60, 2, 0, 0);
    text_window_step(window.get());
    text_window_fade_out(window.get(), 4);
    std::vector<u8> brightness;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text_window_step(window.get()), i < 3 ? 1 : 0);  // 0 once the fade has finished
        brightness.push_back(window->brightness);
    }
    EXPECT_EQ(brightness, (std::vector<u8>{75, 50, 25, 0}));
    EXPECT_EQ(window->fade_state, kWindowFadeDone);
    EXPECT_TRUE(used().empty());
    clear_ordering_tables();
    EXPECT_EQ(text_window_step(window.get()), 0);
    EXPECT_TRUE(chain(&g_front_ot[4]).empty());
}

TEST_F(TextWindows, LoopingTextStartsOverAfterAScroll) {
    open("AB", 60, 2, 0, kWindowLoop);
    EXPECT_EQ(text_window_step(window.get()), 1) << "a looping text never ends";
    EXPECT_EQ(window->typing_state, kTypeScrolling);
    EXPECT_EQ(window->cursor.get(), window->text.get());
    for (int i = 0; i < 8; ++i) text_window_step(window.get());  // the scroll runs out
    EXPECT_EQ(window->typing_state, kTypeTyping);
    text_window_step(window.get());
    EXPECT_EQ(used().size(), 4u) << "typed again";
}

// Byte 8, the window's tab, advances by eight spaces (the wide set's space
// is 6 pixels); byte 9 is one space like the other codes below 32.
TEST_F(TextWindows, TabAdvancesEightSpaces) {
    open("A\x08" "B\tC", 200, 1, 0, kWindowTopRow);
    text_window_step(window.get());
    EXPECT_EQ(glyph(0).x, 10);
    EXPECT_EQ(glyph(1).x, 10 + 6 + 8 * 6);
    EXPECT_EQ(glyph(2).x, 10 + 6 + 8 * 6 + 6 + 6);
}

// Scrolling moves the glyphs up one pixel a frame (two with the fast flag)
// and dims one that passes the top edge by d to (8 - d) / 8 of the window's
// brightness; a glyph a whole line above is dropped as it was.
TEST_F(TextWindows, ScrollSpeedAndEdgeBrightness) {
    struct Case {
        u8 flags;
        std::vector<i16> ys;
        std::vector<u8> brightness;
    } cases[] = {
        {0, {19, 18, 17, 16, 15, 14, 13, 12, 12}, {87, 75, 62, 50, 37, 25, 12, 100, 100}},
        {kWindowFastScroll, {18, 16, 14, 12, 12}, {75, 50, 25, 100, 100}},
    };
    for (const Case& c : cases) {
        // One row: "A" fades in while eight spaces are typed, one a frame;
        // the line break then scrolls.
        open("A        \n", 60, 1, 1, kWindowTopRow | c.flags);
        for (int i = 0; i < 9; ++i) text_window_step(window.get());
        ASSERT_EQ(glyph(0).y, 20);
        ASSERT_EQ(glyph(0).brightness, 100);
        std::vector<i16> ys;
        std::vector<u8> brightness;
        for (std::size_t i = 0; i < c.ys.size(); ++i) {
            text_window_step(window.get());
            ys.push_back(glyph(0).y);
            brightness.push_back(glyph(0).brightness);
        }
        EXPECT_EQ(ys, c.ys) << int(c.flags);
        EXPECT_EQ(brightness, c.brightness) << int(c.flags);
        EXPECT_TRUE(used().empty());
        text_window_close(window.get());
    }
}

// The cursor shows on the frames whose blink count has bit 3 or bit 5 set,
// at the pen.
TEST_F(TextWindows, CursorBlinksByItsMask) {
    open("A", 60, 1, 0, kWindowTopRow | kWindowCursor);
    for (u32 frame = 1; frame <= 64; ++frame) {
        clear_ordering_tables();
        text_window_step(window.get());
        const SpriteEntry& e = window->cursor_sprite.entry[g_ot_buffer_index & 1][0];
        const std::vector<u32> linked = chain(&g_front_ot[4]);
        const bool shown = std::find(linked.begin(), linked.end(), addr32(&e.sprite)) != linked.end();
        EXPECT_EQ(shown, (frame & 0x28) != 0) << frame;
        if (shown) {
            EXPECT_EQ(window->cursor_sprite.x, 10 + 6);
            EXPECT_EQ(window->cursor_sprite.y, 20);
        }
    }
}

// No room for the glyph sprites: the window frees what it got.
TEST_F(TextWindows, FailedAllocationOpensNothing) {
    const TextWindowRect rect{0, 0, 60, 16};
    Arena<u8> text_bytes(1);
    const std::size_t before = host::arena_used();
    EXPECT_EQ(text_window_open(window.get(), &rect, 5000000, 8, 0, 0, 128, 0, text_bytes.get(), nullptr), -1);
    EXPECT_FALSE(window->in_use);
    EXPECT_FALSE(window->glyphs);
    EXPECT_EQ(host::arena_used(), before) << "nothing kept";
    EXPECT_EQ(text_window_begin(window.get(), &rect, 5000000, 8, 0, 0, 128, 0, text_bytes.get()), 0);
}

TEST_F(TextWindows, CallerBufferSizes) {
    Arena<u8> buffer(4 + 9 * sizeof(SpritePair));
    const TextWindowRect rect{0, 0, 60, 16};
    Arena<u8> text_bytes(1);
    EXPECT_EQ(text_window_open(window.get(), &rect, 9, 8, 1, 0, 128, 0, text_bytes.get(), buffer.get()),
              i32(9 * sizeof(SpritePair) + 4));
    EXPECT_TRUE(window->flags & kWindowOwnBuffer);
    EXPECT_EQ(window->glyph_set.get(), g_window_glyphs_tall.data());
}

// ---- Debug text ------------------------------------------------------------------

class DebugText : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        debug_text_init();
        start_tables();
        debug_text_begin_frame();
        g_debug_text_x = 0;
        g_debug_text_y = 0;
    }
    // The characters of the debug entry's chain, read back from the u/v (in
    // chain order, or left to right).
    std::string printed(bool by_x = false) {
        std::vector<const PacketSprite8*> packets;
        for (u32 a : chain(&g_top_ot[3])) packets.push_back(from32<PacketSprite8>(a));
        if (by_x)
            std::stable_sort(packets.begin(), packets.end(), [](auto* a, auto* b) { return a->xy.x < b->xy.x; });
        std::string s;
        for (const PacketSprite8* p : packets) s += char(32 + (p->uv.v - 123) / 8 * 16 + p->uv.u / 8);
        return s;
    }
};

TEST_F(DebugText, Numbers) {
    debug_int(INT_MIN);
    EXPECT_EQ(printed(true), "-2147483648");
    EXPECT_EQ(g_debug_text_x, 11 * 8);
    clear_ordering_tables();
    debug_uint(0);
    debug_text(" ");
    debug_hex16(0xBEEF);
    debug_hex_digit(0x1A);
    debug_hex32(0x0123ABCD);
    EXPECT_EQ(printed(true), "0BEEFA0123ABCD");
    EXPECT_EQ(printed(), "0123ABCDABEEF0");  // later strings come first in the chain
}

TEST_F(DebugText, StringsAreChainsInReadingOrder) {
    debug_text_set_colour(2);
    debug_text("AB");
    const auto c = chain(&g_top_ot[3]);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(from32<PacketSprite8>(c[1])->xy, (ScreenXY{8, 0}));
    EXPECT_EQ(from32<PacketSprite8>(c[0])->clut, g_debug_text_cluts[2][g_ot_buffer_index]);
    EXPECT_EQ(from32<u8>(c[0])[7], 0x75);
    // The draw-mode prims for page 0x1A.
    EXPECT_EQ(word1(from32<void>(chain(&g_top_ot[4])[0])), 0xE100041Au);
    EXPECT_EQ(chain(&g_root_ot[2]).size(), 1u);
}

TEST_F(DebugText, SpacesOnlyMoveThePen) {
    debug_text("   ");
    EXPECT_TRUE(chain(&g_top_ot[3]).empty());
    EXPECT_EQ(g_debug_text_x, 24);
}

TEST_F(DebugText, CentredAndTheExtraSymbols) {
    debug_text_centred("PRESS `abbcd");
    EXPECT_EQ(printed(), "PRESS`abbcd");
    const auto* first = from32<PacketSprite8>(chain(&g_top_ot[3])[0]);
    EXPECT_EQ(first->xy.x, -48);
    const auto* symbol = from32<PacketSprite8>(chain(&g_top_ot[3])[5]);
    EXPECT_EQ(symbol->uv.v, 123 + 32);  // the font's fifth row
    clear_ordering_tables();
    debug_text("\x7f\xff");
    EXPECT_TRUE(chain(&g_top_ot[3]).empty());
}

TEST_F(DebugText, AStringCutAtThePoolsEndIsStillLinked) {
    debug_text(std::string(kDebugTextPoolSize - 2, 'X').c_str());
    debug_text("ABCDE");
    EXPECT_EQ(printed().substr(0, 3), "ABX");
    EXPECT_EQ(chain(&g_top_ot[3]).size(), size_t(kDebugTextPoolSize));
    debug_text("Z");  // nothing left
    EXPECT_EQ(printed().substr(0, 3), "ABX");
}

// ---- Glyph text --------------------------------------------------------------------

TEST(GlyphText, WidthsFollowTheAdvances) {
    EXPECT_EQ(text_width_large("A1 M"), 22 + 8 + 16 + 30);
    EXPECT_EQ(text_width_medium("01:"), 20 + 6 + 0);
    EXPECT_EQ(text_width_small("1 1"), 4 + 7 + 4);
    EXPECT_EQ(text_width_small_spaced("1 1", 2), 4 + 2 + 7 + 2 + 4 + 2);  // the space counts its spacing too
    EXPECT_EQ(text_width_large("\x7f\x80"), 0);
}

TEST(GlyphText, RunsOfSprites) {
    Arena<PacketSprite> run(8);
    EXPECT_EQ(text_sprites_large(0, 0, "", 0x5030, 0x808080, run.get()), nullptr);
    run[0].clut = 0x7777;
    EXPECT_EQ(text_sprites_large(0, 0, "   ", 0x5030, 0x808080, run.get()), nullptr);
    EXPECT_EQ(run[0].clut, 0x7777);  // nothing written

    PacketSprite* last = text_sprites_small_spaced(100, 50, "1 [\x01", 0x5031, 0x404040, run.get(), 3);
    ASSERT_EQ(last, &run[1]);
    EXPECT_EQ(run[0].tag, addr32(&run[1]));
    EXPECT_EQ(word1(&run[0]), 0x64404040u);
    EXPECT_EQ(run[0].xy, (ScreenXY{100, 44}));
    EXPECT_EQ(run[1].xy.x, 100 + 4 + 3 + 7);  // the space adds no spacing
    EXPECT_EQ(run[1].clut, 0x5031);
    const GlyphRow& bracket = g_glyphs_small['[' - 32];
    EXPECT_EQ(run[1].uv.u, u8(bracket.uv));
    EXPECT_EQ(size_of(run[1]), Size(6, 11));

    // Cells: a narrow glyph is centred in its cell.
    last = text_sprites_small_cells(0, 0, "1A", 0x5030, 0x808080, run.get(), 12);
    EXPECT_EQ(run[0].xy.x, (12 - 4) / 2);
    EXPECT_EQ(run[1].xy.x, 12 + 1);
    // Medium '_' sits low and flat; empty rows draw nothing.
    last = text_sprites_medium(0, 0, ":_", 0x5030, 0x808080, run.get());
    EXPECT_EQ(last, &run[0]);
    EXPECT_EQ(run[0].xy, (ScreenXY{0, 4}));
    EXPECT_EQ(size_of(run[0]), Size(20, 4));
}

TEST(GlyphText, FixedFont) {
    Arena<PacketSprite> run(8);
    PacketSprite* last = text_sprites_fixed7(0, 0, "A!a 0", 0x5030, 0x808080, run.get());
    ASSERT_EQ(last, &run[2]);
    EXPECT_EQ(run[0].uv.u, 8);
    EXPECT_EQ(run[0].uv.v, 109);
    EXPECT_EQ(run[1].uv.u, 128);  // '!': the blank cell
    EXPECT_EQ(run[1].uv.v, 102);
    EXPECT_EQ(run[2].xy.x, 21);  // 'a' skipped without advancing; the space advances
    EXPECT_EQ(size_of(run[2]), Size(7, 7));
}

TEST(GlyphText, ListCopies) {
    Arena<PacketSprite> src(2), dst(2);
    src[0].clut = 0x100;
    src[1].clut = 0x200;
    sprite_list_copy_clut_offset(dst.get(), src.get(), 2, 192);
    EXPECT_EQ(dst[0].clut, 0x1C0);
    EXPECT_EQ(dst[1].clut, 0x2C0);
    EXPECT_EQ(dst[0].tag, addr32(&dst[1]));
}

}  // namespace

namespace {

// ---- The project's font image -------------------------------------------------------

// The font pack's images straight into video memory.
void load_images(const std::vector<tools::TimImage>& images) {
    for (const tools::TimImage& im : images) {
        const VramRect r{i16(im.pixels.x), i16(im.pixels.y), i16(im.pixels.w), i16(im.pixels.h)};
        load_vram_rect(&r, im.pixels.data.data(), 0);
    }
}
void load_font_images() { load_images(tools::font_images()); }

bool has_ink(i32 page_x, i32 u, i32 v, i32 w, i32 h) {
    for (i32 y = v; y < v + h; ++y)
        for (i32 x = u; x < u + w; ++x)
            if ((vram_read(page_x + x / 4, 256 + y) >> (4 * (x % 4))) & 15) return true;
    return false;
}

TEST(FontImage, EveryGlyphHasInkInItsCell) {
    std::memset(g_vram, 0, sizeof g_vram);
    load_font_images();
    struct Font {
        const GlyphRow* rows;
        i32 count, page_x;
    };
    constexpr auto page_x = [](u16 page) { return i32(page & 15) * 64; };
    for (const Font f : {Font{g_glyphs_large.data(), kLargeRows, page_x(kLargeFontPage)},
                         Font{g_glyphs_medium.data(), kMediumRows, page_x(kMediumFontPage)},
                         Font{g_glyphs_small.data(), kSmallRows, page_x(kFontPage)}}) {
        for (i32 r = 1; r < f.count; ++r) {
            const GlyphRow& g = f.rows[r];
            if (g.width == 0) continue;
            EXPECT_TRUE(has_ink(f.page_x, g.uv & 0xFF, g.uv >> 8, g.width, g.height)) << "code " << r + 32;
        }
    }
    for (i32 c = 33; c <= kDebugGlyphLast; ++c) {
        const u16 uv = g_debug_glyphs[c - 32];
        EXPECT_TRUE(has_ink(640, uv & 0xFF, uv >> 8, 8, 8)) << "debug " << c;
    }
    EXPECT_FALSE(has_ink(640, 128, 102, 7, 7));  // the fixed font's blank cell
    EXPECT_EQ(vram_read(768, 320), 0);           // colour 0 transparent
    EXPECT_EQ(vram_read(769, 320), 0x7FFF);
}

// A scaled glyph gives each row and column of the 5 x 7 source an equal
// share of its box (the height less one): a run of k equal source rows
// shows as a run of k x (h / 7) rows, give or take one a row, so no
// stroke thins away, the last included. Capitals, digits and signs; boxes
// at least the source's size.
TEST(FontImage, EachSourceRowAndColumnTakesAnEqualShareOfAScaledGlyph) {
    std::memset(g_vram, 0, sizeof g_vram);
    load_font_images();
    struct Font {
        const GlyphRow* rows;
        i32 page_x;
    };
    constexpr auto page_x = [](u16 page) { return i32(page & 15) * 64; };
    // The lengths of the runs of equal items.
    auto runs = [](const auto& items) {
        std::vector<i32> out;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0 && items[i] == items[i - 1])
                ++out.back();
            else
                out.push_back(1);
        }
        return out;
    };
    auto expect_shares = [](const std::vector<i32>& source, const std::vector<i32>& scaled, i32 n, i32 from,
                            const std::string& what) {
        ASSERT_EQ(source.size(), scaled.size()) << what;
        for (std::size_t i = 0; i < source.size(); ++i) {
            EXPECT_GE(scaled[i], source[i] * (n / from)) << what << " run " << i;
            EXPECT_LE(scaled[i], source[i] * ((n + from - 1) / from)) << what << " run " << i;
        }
    };
    i32 checked = 0;
    for (const Font f : {Font{g_glyphs_large.data(), page_x(kLargeFontPage)},
                         Font{g_glyphs_medium.data(), page_x(kMediumFontPage)},
                         Font{g_glyphs_small.data(), page_x(kFontPage)}}) {
        for (i32 code = 33; code < 96; ++code) {
            const GlyphRow& g = f.rows[code - 32];
            const i32 w = g.width - 1, h = g.height - 1;
            if (g.width == 0 || w < host::kDebugGlyphWidth || h < host::kDebugGlyphHeight) continue;
            const u8* bits = host::debug_font_glyph(u8(code));
            const i32 u0 = g.uv & 0xFF, v0 = g.uv >> 8;
            auto ink = [&](i32 x, i32 y) {
                return (vram_read(f.page_x + (u0 + x) / 4, 256 + v0 + y) >> (4 * ((u0 + x) % 4))) & 15 ? 1 : 0;
            };
            std::vector<std::vector<i32>> rows(h, std::vector<i32>(w)), columns(w, std::vector<i32>(h));
            for (i32 y = 0; y < h; ++y)
                for (i32 x = 0; x < w; ++x) rows[y][x] = columns[x][y] = ink(x, y);
            std::vector<i32> source_rows(bits, bits + host::kDebugGlyphHeight), source_columns;
            for (i32 x = 0; x < host::kDebugGlyphWidth; ++x) {
                i32 column = 0;
                for (i32 y = 0; y < host::kDebugGlyphHeight; ++y) column = column << 1 | (bits[y] >> (host::kDebugGlyphWidth - 1 - x) & 1);
                source_columns.push_back(column);
            }
            const std::string what = "code " + std::to_string(code) + " in a " + std::to_string(w) + " x " +
                                     std::to_string(h) + " box";
            expect_shares(runs(source_rows), runs(rows), h, host::kDebugGlyphHeight, what + ", rows");
            expect_shares(runs(source_columns), runs(columns), w, host::kDebugGlyphWidth, what + ", columns");
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}

// The screens over the title backdrop (the option mode, the gallery) write
// in the medium font while a title picture fills pages 0x1A and 0x1B: the
// pictures and the ranking background leave the medium font's glyphs as
// they were.
TEST(FontImage, TheMediumFontOutlivesTheTitlePictures) {
    std::memset(g_vram, 0, sizeof g_vram);
    load_font_images();
    const VramRect page{i16((kMediumFontPage & 15) * 64), 256, 64, 256};
    std::vector<u16> before(64 * 256), after(64 * 256);
    copy_vram_to_memory(&page, before.data());
    for (int k = 0; k < 3; ++k) load_images(tools::title_picture_images(k));
    load_images(tools::ranking_background_images());
    copy_vram_to_memory(&page, after.data());
    EXPECT_EQ(before, after);
    EXPECT_NE(vram_read(640, 256 + 64), 0) << "a title picture covers page 0x1A";
}

}  // namespace
