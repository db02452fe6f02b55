// The ending's kit: its step set on the stage code's cursors, the fade
// panel's extra states, the letterbox's timeline, and the staff roll's
// speeds, bounds and packet area.
#include <cstring>

#include "game/frontend/presentation/ending_kit.h"
#include "game/frontend/presentation/staff_roll.h"
#include "game/render/step_script_words.h"
#include "tests/game/frontend/play_screen_fixture.h"

namespace frontend_test {
namespace {

// Scripts live in static storage: cursors hold 32-bit addresses.
Fn32<StepFunction> g_words[24];
EndingSprite g_sprite;
FadePanel g_panel;
Letterbox g_box;
const SpriteImage kImage[1] = {{0, 0, 16, 16, 0x4000, 0x0008}};

// Script words are 32 bits wide and mix step addresses with plain arguments in one list. This
// gives the address of a step as such a word, so that a script can be written as a braced list of
// u32.
template <class F>
u32 step_word(F* f) {
    return fn_addr32(f);
}

// Tests drive a sprite in two ways. run() advances script A's cursor alone and needs no ordering
// table, while ending_sprite_step also draws and is called after tables().
class EndingKit : public PlayScreenTest {
protected:
    void start(std::initializer_list<u32> words) {
        // The whole array is emptied first, so the word after the new script is null and ends it,
        // and nothing of a longer earlier script is left behind. The list is not measured here: a
        // script has to stay below the 24 words of g_words to keep that null end.
        std::fill(std::begin(g_words), std::end(g_words), Fn32<StepFunction>{});
        u32 k = 0;
        for (u32 w : words) g_words[k++] = Fn32<StepFunction>::from_word(w);
        // The row is static like the words it points to, and is filled anew on each call. It names
        // g_words as its script and has no second one, so cursor B stays idle unless a test starts
        // it.
        static EndingSpriteRow row;
        row = {0, 0, 128, 0, 0, 256, g_words, nullptr};
        g_sprite = {};
        ending_sprite_init_from(&g_sprite, &row, kImage);
        ending_sprite_show(&g_sprite);
    }
    // Returns 0 while the script has more to do and 1 once it has ended. The step functions get
    // the sprite itself as their argument.
    i32 run() { return step_script_run_copy2(&g_sprite.a.cursor, &g_sprite); }
};

TEST_F(EndingKit, SineMovesEndJustShortOnXAndExactlyOnY) {
    struct Case {
        StepFunction* step;
        i32 amplitude, frames;
        i32 moved;  // after the move has finished
    } cases[] = {{ending_step_sine_x, 64, 180, 63}, {ending_step_sine_y, 32, 480, 32},
                 {ending_step_sine_y, 8, 60, 8},    {ending_step_sine_x, -64, 10, -63}};
    for (const Case& c : cases) {
        // The set step puts the sprite at (20, -10) and hands on to the sine step in the same run,
        // so the move's n frames are counted from run 1. The flag step behind the move is a
        // marker: bit 0 stays clear until the cursor has got past the move.
        start({step_word(ending_step_set), u32(20), u32(-10), 0, step_word(c.step), u32(c.amplitude), u32(c.frames),
               step_word(ending_step_or_flags), 1});
        const bool on_x = c.step == ending_step_sine_x;
        for (i32 k = 1; k <= c.frames; ++k) {
            EXPECT_EQ(run(), 0);
            EXPECT_EQ(g_sprite.flags & 1, 0) << "still moving on run " << k;
        }
        // The start position is taken off again: x - 20 and y - (-10). An x move of 64 ends at 83,
        // which is 63 away, and one of -64 ends 63 away on the other side; a y move of 32 ends at
        // 22, the full 32.
        EXPECT_EQ(on_x ? g_sprite.x - 20 : g_sprite.y + 10, c.moved);
        EXPECT_EQ(run(), 1) << "run n + 1 finishes and the script ends";
        EXPECT_EQ(g_sprite.flags & 1, 1);
    }
}

TEST_F(EndingKit, FlagStepsRampAndWaitRunOnTheCursors) {
    start({step_word(ending_step_and_flags), 0xFE, step_word(ending_step_or_sprite_flags), 1,
           step_word(ending_step_ramp), 128, 3, step_word(script_step_wait), 2,
           step_word(ending_step_and_sprite_flags), 0xFFFE, step_word(ending_step_ramp), 0, 1});
    // Bit 0 is set beforehand so that the script's first step has something to clear: 1 & 0xFE =
    // 0.
    g_sprite.flags = 1;
    std::vector<u8> levels;
    // Eight runs go past the last ramp's end on run 6, so the trailing zeros also show that the
    // reached level stays.
    for (i32 k = 0; k < 8; ++k) {
        run();
        levels.push_back(g_sprite.brightness);
    }
    // Ramp over 3 (step 10,922 in 8.8): 42, 85, 127, the target on run 4,
    // where the wait starts; it holds runs 4 and 5, and the one-frame ramp
    // after it reaches 0 on run 6.
    EXPECT_EQ(levels, (std::vector<u8>{42, 85, 127, 128, 128, 0, 0, 0}));
    EXPECT_EQ(g_sprite.flags, 0) << "shown";
    EXPECT_EQ(g_sprite.pair.flags & kSpriteBlend, 0) << "second pass on, then off again";
    EXPECT_EQ(run(), 1);
}

// A row outside a table is taken as its row 0; a sprite set up anew is hidden
// until shown.
TEST_F(EndingKit, ARowOutsideTheTablesIsTakenAsRowZero) {
    static EndingSprite want, got;
    struct Case {
        void (*init)(EndingSprite*, i32);
        i32 row;
    } cases[] = {{ending_sprite_init, -1}, {ending_sprite_init, kEndingRowsA}, {ending_sprite_init_b, -5},
                 {ending_sprite_init_b, kEndingRowsB}};
    // The expected sprite is set up from row 0 and the other from the bad row, both by the same
    // function. Each table is tried with a negative row and with its row count, the first index
    // past its end.
    for (const Case& c : cases) {
        want = {};
        got = {};
        c.init(&want, 0);
        // Set beforehand, so that the 0 checked below must come from the set-up and not from the
        // cleared sprite.
        got.active = 1;
        c.init(&got, c.row);
        EXPECT_EQ(got.a.cursor.script, want.a.cursor.script) << c.row;
        EXPECT_EQ(got.b.cursor.script, want.b.cursor.script) << c.row;
        EXPECT_EQ(got.scale, want.scale) << c.row;
        EXPECT_EQ(got.brightness, want.brightness) << c.row;
        // Only the fields that carry the picture are compared: texture position, palette and size
        // of the first packet.
        const PacketSprite &g = got.pair.entry[0][0].sprite, &w = want.pair.entry[0][0].sprite;
        EXPECT_EQ(std::memcmp(&g.uv, &w.uv, sizeof g.uv), 0) << c.row;
        EXPECT_EQ(g.clut, w.clut) << c.row;
        EXPECT_EQ(std::memcmp(&g.wh, &w.wh, sizeof g.wh), 0) << c.row;
        EXPECT_EQ(got.active, 0) << c.row;
    }
}

TEST_F(EndingKit, WithoutAScriptTheRunnerReturnsZeroAndAnInactiveSpriteIsNotStepped) {
    start({step_word(ending_step_set), 5, 6, 7});
    // No script gives 0, the same answer as a script still running, so a caller can't take a
    // missing script for a finished one.
    g_sprite.a.cursor.script = nullptr;
    EXPECT_EQ(run(), 0);
    g_sprite.a.cursor.script = g_words;
    // While the sprite is hidden the step returns 0 and leaves the cursor alone: x stays 0
    // although the script's first step would set it to 5. Once shown, the same script runs from
    // its first word.
    ending_sprite_hide(&g_sprite);
    tables();
    EXPECT_EQ(ending_sprite_step(&g_sprite), 0);
    EXPECT_EQ(g_sprite.x, 0);
    ending_sprite_show(&g_sprite);
    ending_sprite_step(&g_sprite);
    EXPECT_EQ(g_sprite.x, 5);
}

TEST_F(EndingKit, ScriptBCanBeRestartedFromScriptA) {
    // Static because script A carries its address as a 32-bit word. Four of the five words are
    // used; the last stays null and ends the script.
    static Fn32<StepFunction> second[5];
    second[0] = ending_step_set;
    second[1] = Fn32<StepFunction>::from_word(40);
    second[2] = Fn32<StepFunction>::from_word(41);
    second[3] = Fn32<StepFunction>::from_word(42);
    start({step_word(ending_step_script_b), addr32(second)});
    tables();
    ending_sprite_step(&g_sprite);
    EXPECT_EQ(g_sprite.x, 40) << "cursor B runs the new script in the same frame";
    EXPECT_EQ(g_sprite.brightness, 42);
}

// Packets of a code (semi-transparency and texture bits aside) linked at
// front entry 4.
i32 linked_codes(u8 code) {
    // Follows the packets' links from one to the next until an end tag or another table entry. The
    // limit of 4,096 keeps a list that links back to itself from hanging the test. Byte 7 of a
    // packet is its code, and the mask drops the low two bits, so 0x60 also counts 0x62, and 0x3A
    // is matched as 0x38.
    i32 n = 0;
    for (u32 a = g_front_ot[4], k = 0; !is_end_tag(a) && !ot_is_table_entry(a) && k < 4096; a = *from32<u32>(a), ++k)
        n += (from32<u8>(a)[7] & 0xFC) == (code & 0xFC) ? 1 : 0;
    return n;
}

TEST_F(EndingKit, TheLetterboxSettlesAt15PixelBarsInItsFrame59) {
    letterbox_init(&g_box);
    letterbox_start(&g_box);
    for (i32 frame = 1; frame <= 70; ++frame) {
        tables();
        letterbox_step(&g_box);
        // Both counters run from 0 to 39, 19 frames apart. The first is 0 in frame 1 and 39 in
        // frame 40; the second is 0 in frame 20 and 39 in frame 59. Before frame 20 the second is
        // negative here, which stands for bars that have not started.
        const i32 first = std::min(frame, 40) - 1;       // c of the first counter
        const i32 second = std::min(frame, 59) - 20;     // of the second, from frame 20
        // The picture area follows the first counter and the bars' edges follow the second, so the
        // picture shrinks ahead of the bars. At the end letterbox_bar(39) is 15, and both tops
        // stand at 15 - 120 = -105.
        EXPECT_EQ(g_picture_area.top, letterbox_bar(first) - 120) << frame;
        EXPECT_EQ(g_picture_area.height, g_picture_area.bottom - g_picture_area.top);
        EXPECT_EQ(g_box.top_edge, second < 0 ? -120 : letterbox_bar(second) - 120) << frame;
        EXPECT_EQ(g_box.bottom_edge, second < 0 ? 120 : 120 - letterbox_bar(second)) << frame;
        EXPECT_EQ(linked_codes(0x60), frame < 20 ? 0 : 2) << "bars from frame 20: " << frame;
        EXPECT_EQ(linked_codes(0x3A), frame <= 59 ? 2 : 0) << "strips while a counter moves: " << frame;
    }
    EXPECT_EQ(g_box.top_edge, -105);
    // The bars drawn: 15 pixels across the top and the bottom.
    const PacketTile* bars = g_box.bars[g_ot_buffer_index & 1];
    EXPECT_EQ(bars[0].xy.y, -120);
    EXPECT_EQ(bars[0].wh.h, 15);
    EXPECT_EQ(bars[1].xy.y, 105);
    EXPECT_EQ(bars[1].wh.h, 15);
    for (i32 k = 0; k < 2; ++k) {
        EXPECT_EQ(bars[k].xy.x, -160) << k;
        EXPECT_EQ(bars[k].wh.w, 320) << k;
    }
    EXPECT_EQ(g_picture_area.top, -105);
    EXPECT_EQ(g_picture_area.bottom, 105);
    letterbox_fix(&g_box);
    // Fixing the box is not the same as letting it run out: the fixed picture area starts at -104,
    // a pixel below the -105 where the timeline settles.
    EXPECT_EQ(g_picture_area.top, -104);
    letterbox_open_full(&g_box);
    EXPECT_EQ(g_picture_area.height, 240);
    tables();
    letterbox_step(&g_box);
    EXPECT_TRUE(is_end_tag(g_front_ot[4]) || ot_is_table_entry(g_front_ot[4])) << "no bars once open";
}

TEST_F(EndingKit, TheFadePanelFallsFromWhiteAndSpansThePictureArea) {
    letterbox_init(&g_box);
    letterbox_fix(&g_box);
    ending_fade_init(&g_panel);
    ending_fade_from_white(&g_panel);
    i32 drawn = 0;
    // More steps than the fall needs. Each drawn frame takes one whole step off the grey, so the
    // number drawn is the quotient of 0xFFFF by the step and the grey is left with less than one
    // step.
    for (i32 k = 0; k < 70; ++k) {
        tables();
        ending_fade_step(&g_panel);
        if (!is_end_tag(g_front_ot[4]) && !ot_is_table_entry(g_front_ot[4])) ++drawn;
    }
    EXPECT_EQ(drawn, 0xFFFF / kEndingWhiteStep) << "drawn while a whole step is left";
    EXPECT_LT(g_panel.grey, kEndingWhiteStep);
    // All four corners: the picture area's top and bottom, the screen's sides.
    const PacketG4& q = g_panel.quad[0];
    const std::pair<PacketXY, PacketXY> corners[] = {
        {q.xy0, {-160, -104}}, {q.xy1, {160, -104}}, {q.xy2, {-160, 104}}, {q.xy3, {160, 104}}};
    for (const auto& [seen, want] : corners) {
        EXPECT_EQ(seen.x, want.x);
        EXPECT_EQ(seen.y, want.y);
    }
    // A fade in from white is additive and ends off.
    ending_fade_start_white_in(&g_panel, 10);
    // A fade of 10 frames gets 11 steps, one more than its length, after which the panel must have
    // switched itself off.
    for (i32 k = 0; k < 11; ++k) {
        tables();
        ending_fade_step(&g_panel);
    }
    EXPECT_EQ(g_panel.draw_mode, kFadeAdditive);
    EXPECT_EQ(g_panel.state, kFadeOff);
    ending_fade_hold(&g_panel);
    tables();
    ending_fade_step(&g_panel);
    EXPECT_EQ(g_panel.state, kEndingFadeHold);
    // Bit 1 of the packet's code is the semi-transparency bit. Clear, it means the held panel
    // covers the picture instead of blending with it.
    EXPECT_EQ(from32<u8>(g_front_ot[4])[7] & 2, 0) << "held opaque";
}

// ---- The staff roll ------------------------------------------------------------

StaffRoll g_roll;

// The glyph cells of the roll's page: rows of 32 cells of 8 x 20 from the
// top, in character order; narrow glyphs a texel apart, the space drawing
// nothing and advancing 10, Q standing taller.
TEST(StaffRoll, GlyphCellsLieInRowsOf32) {
    // A cell follows from the character code less 32: the column is its remainder by 32, times 8,
    // and the row its quotient, times 20. For 'Q' (81) that is 49, so column 17 and row 1, at u =
    // 136, v = 20.
    struct Case {
        char c;
        u8 u, v, width, height, advance;
    } cases[] = {{'!', 8, 0, 1, 18, 2},   {'.', 112, 0, 2, 18, 3},  {'?', 248, 0, 5, 18, 6},
                 {'@', 0, 20, 5, 18, 6},  {'A', 8, 20, 5, 18, 6},   {'I', 72, 20, 3, 18, 4},
                 {'Q', 136, 20, 5, 20, 6}, {'_', 248, 20, 5, 18, 6}, {' ', 0, 0, 0, 10, 10}};
    for (const Case& c : cases) {
        const GlyphRow& g = g_staff_glyphs[c.c - 32];
        EXPECT_EQ(g.uv & 0xFF, c.u) << c.c;
        EXPECT_EQ(g.uv >> 8, c.v) << c.c;
        EXPECT_EQ(g.width, c.width) << c.c;
        EXPECT_EQ(g.height, c.height) << c.c;
        EXPECT_EQ(g.advance, c.advance) << c.c;
    }
}

TEST(StaffRoll, SpeedsComeFromTheListAndTheDuration) {
    // Heights are in 16.16 fixed point: the tallest glyph of the line plus 3. Capitals give 18 + 3
    // = 21, a lone space 10 + 3 = 13, and one Q raises its line to 20 + 3 = 23. An empty line
    // still takes 3.
    EXPECT_EQ(staff_line_height("VANTERROW"), 21 << 16);
    EXPECT_EQ(staff_line_height(" "), 13 << 16);
    EXPECT_EQ(staff_line_height(""), 3 << 16);
    EXPECT_EQ(staff_line_height(" QUIET"), 23 << 16);
    struct Case {
        i32 duration, speed;
    } cases[] = {{3600, 31166}, {2940, 38162}};
    for (const Case& c : cases) {
        // The speed is the total divided by the duration, rounded down: 1712 * 65536 / 3600 =
        // 31166. The roll starts 240 pixels back, a screen's height, so its first line enters from
        // below.
        staff_roll_init(&g_roll, c.duration);
        EXPECT_EQ(g_roll.total, 1712 << 16);
        EXPECT_EQ(g_roll.speed, c.speed) << c.duration;
        EXPECT_EQ(g_roll.position, -240 << 16);
    }
    // The null entry ends the list. Four empty lines of 3 pixels and the 240 of the screen make a
    // total of 252.
    static const Ptr32<const char> empties[] = {"", "", "", "", nullptr};
    staff_roll_init_list(&g_roll, empties, 0);
    EXPECT_EQ(g_roll.total, (3 * 4 + 240) << 16);
    EXPECT_EQ(g_roll.speed, g_roll.total) << "a duration of 0 is taken as one frame";
    // A null roll is accepted by both calls, and its step returns 0.
    staff_roll_init(nullptr, 100);
    EXPECT_EQ(staff_roll_step(nullptr), 0);
}

class StaffRollFrames : public PlayScreenTest {
protected:
    // The y of each line drawn this frame, by its first glyph.
    static std::vector<i32> drawn_rows() {
        // Neighbouring sprites with the same y count as one line, which relies on the glyphs of a
        // line being linked next to each other.
        std::vector<i32> ys;
        for (const PacketSprite* s : linked_sprites(3))
            if (ys.empty() || ys.back() != s->xy.y) ys.push_back(s->xy.y);
        return ys;
    }
};

TEST_F(StaffRollFrames, ALineAtTheLowerBoundIsDrawnAndTheLastLeavesInTheLastFrame) {
    static const Ptr32<const char> one[] = {"AB", nullptr};
    // "AB" is 21 pixels high, so at position 21 the line lies exactly on the bound: y = 0 - 21 -
    // 120 = -141, and it is still drawn. A position 1/65536 pixel further drops it.
    staff_roll_init_list(&g_roll, one, 100);
    // Position so that the line's offset 0 is exactly position - h.
    g_roll.position = 21 << 16;
    tables();
    staff_roll_step(&g_roll);
    EXPECT_EQ(drawn_rows(), (std::vector<i32>{-141}));
    g_roll.position = (21 << 16) + 1;
    tables();
    staff_roll_step(&g_roll);
    EXPECT_TRUE(drawn_rows().empty());

    staff_roll_init(&g_roll, 3600);
    // The total of 1712 holds the 240 of the screen, and the last line is 21 high, so that line
    // starts 1712 - 240 - 21 = 1451 pixels down the list.
    const i32 last_offset = (1712 - 240 - 21) << 16;
    i32 last_seen = -1;
    for (i32 frame = 1; frame <= 3700; ++frame) {
        tables();
        // Read before the step, which draws at this position and then moves on. Read afterwards,
        // the y worked out below would belong to the next frame.
        const i32 position = g_roll.position;
        staff_roll_step(&g_roll);
        const i32 y = (last_offset - position - (120 << 16)) >> 16;
        bool drawn = false;
        for (const PacketSprite* s : linked_sprites(3)) drawn |= s->xy.y == y;
        // Some row of the line is on the screen.
        if (drawn && y + 21 > -120) last_seen = frame;
    }
    EXPECT_GT(last_seen, 3500);
    EXPECT_LE(last_seen, 3600) << "the last line has left the top by the 3,600th frame";
}

TEST_F(StaffRollFrames, NeverMoreThan200GlyphsABuffer) {
    // 50 glyphs: the alphabet twice without Q, which would make the lines taller. Eleven such
    // lines of 21 pixels take 231, so at position 0 the whole list fits on the 240-pixel screen
    // and only the packet limit can hold glyphs back.
    static const char* long_line = "ABCDEFGHIJKLMNOPRSTUVWXYZABCDEFGHIJKLMNOPRSTUVWXYZ";
    static Ptr32<const char> many[12];
    for (i32 k = 0; k < 11; ++k) many[k] = long_line;
    many[11] = nullptr;
    staff_roll_init_list(&g_roll, many, 100);
    g_roll.position = 0;
    tables();
    staff_roll_step(&g_roll);
    const auto sprites = linked_sprites(3);
    EXPECT_EQ(sprites.size(), 200u) << "four whole lines, the fifth not";
    // The glyphs must come from the roll's own two packet areas; the upper bound is the address
    // just past the end of the second.
    for (const PacketSprite* s : sprites) {
        EXPECT_GE(s, &g_roll.packets[0][0]);
        EXPECT_LT(s, &g_roll.packets[1][kStaffPackets]);
    }
}

}  // namespace
}  // namespace frontend_test
