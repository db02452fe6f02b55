// Warnings, the charge sound, palette cycling, vibration, screen shake and
// score pop-ups.
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/play/effects/score_popups.h"
#include "game/play/gauges/feedback.h"
#include "tests/game/draw2d/draw2d_fixture.h"
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using namespace play_test;
using draw2d_test::chain;

// The fixture adds nothing to PlayTest. The tests write the gauges' globals, call the update
// functions by hand once per simulated frame and read the globals back.
class FeedbackTest : public PlayTest {};

// The counter is tested before it is raised. 300 updates take it from 0 to 300 without a spawn,
// and the 301st finds 300, spawns, clears it and counts itself, which leaves 1.
TEST_F(FeedbackTest, WarningsSpawnIntoFreeSlotsEvery300Frames) {
    enemy_row(kEnemyWarningGenerator, state_log, sizeof(EnemyRecord), 0);
    warning_spawner_reset();
    g_encroachment_percent = 95;
    // Peeks at the first random number for seed 4, then seeds again so that the spawner draws the
    // same one. This holds as long as nothing else calls library_rand before the spawn.
    library_srand(4);
    const u32 r = u32(library_rand());
    library_srand(4);
    for (int i = 0; i < 300; ++i) warning_spawner_update();
    EXPECT_EQ(enemy_from_slot(6), nullptr);
    warning_spawner_update();  // the counter has reached 300
    EnemyRecord* a = enemy_from_slot(6);
    ASSERT_NE(a, nullptr);
    // The draw's low two bits choose one of four variants: 0 to 3 times 0x10000 on top of the base
    // parameter.
    EXPECT_EQ(a->parameter, kWarningParameterA + (r & 3) * 0x10000);
    EXPECT_EQ(g_warning_squad_alive[0], 5);
    EXPECT_EQ(g_warning_spawner.counter, 1u);
    // The counter starts this run at 1, so 300 updates are enough for the second spawn. Squad 0
    // still has its 5 alive, so the new one goes to squad 1.
    for (int i = 0; i < 300; ++i) warning_spawner_update();
    EXPECT_EQ(g_warning_squad_alive[1], 5);
    // Both busy: no spawn, the counter rises until a slot frees.
    const u16 serial = g_enemy_pool.serial;
    for (int i = 0; i < 400; ++i) warning_spawner_update();
    EXPECT_EQ(g_enemy_pool.serial, serial);
    // 1 + 400: the counter is not held at 300 while it waits.
    EXPECT_EQ(g_warning_spawner.counter, 401u);
    // An alive count of zero is what marks a squad slot as free. The counter is already past 300,
    // so the very next update spawns without a fresh wait.
    g_warning_squad_alive[0] = 0;
    warning_spawner_update();
    // The cast keeps the comparison right when the 16-bit serial wraps from 65535 to 0.
    EXPECT_EQ(g_enemy_pool.serial, u16(serial + 1));
    // Outside 90-99 % the counter clears.
    g_encroachment_percent = 100;
    warning_spawner_update();
    EXPECT_EQ(g_warning_spawner.counter, 0u);
    // A new stage frees both slots.
    g_warning_squad_alive[1] = 3;
    warning_spawner_reset();
    EXPECT_EQ(g_warning_squad_alive[0], 0);
    EXPECT_EQ(g_warning_squad_alive[1], 0);
}

// The sound follows the number of chargers: a positive count turns it on and zero turns it off. A
// negative count leaves the flag as it was.
TEST_F(FeedbackTest, ChargeSoundFollowsTheChargers) {
    charge_sound_reset();
    g_charge_sound.chargers = 2;
    charge_sound_update();
    EXPECT_EQ(g_charge_sound.playing, 1);
    g_charge_sound.chargers = 0;
    charge_sound_update();
    EXPECT_EQ(g_charge_sound.playing, 0);
    g_charge_sound.chargers = -1;  // reported, nothing else changes
    charge_sound_update();
    EXPECT_EQ(g_charge_sound.playing, 0);
}

TEST_F(FeedbackTest, PalettesRotateOnEvenFramesAndTheLevelBounces) {
    clut_pulse_reset();
    g_frame_parity = 1;
    // An odd frame leaves the level at 15. The first even one below rotates by that 15 and then
    // steps the level to 14, which is why the recorded levels start at 14.
    clut_pulse_update();
    EXPECT_EQ(g_clut_pulse.level, 15);
    g_frame_parity = 0;
    clut_pulse_update();
    // Rotated left by 15: entry 0 is the ramp's last.
    EXPECT_EQ(g_clut_pulse.work[0][0], g_pulse_palettes.rows[0][15]);
    // With a rotation of 15, entry i comes from ramp entry (i + 15) modulo 16, so entry 1 wraps
    // round to ramp entry 0.
    EXPECT_EQ(g_clut_pulse.work[0][1], g_pulse_palettes.rows[0][0]);
    u16 row[16];
    const VramRect rect{768, 256 + 7, 16, 1};
    copy_vram_to_memory(&rect, row);
    EXPECT_EQ(std::memcmp(row, g_clut_pulse.work[7], sizeof row), 0);
    std::vector<u8> levels;
    // The parity stays 0, so all 30 updates step the level. Each level is stored before its
    // update, so levels[0] is 14.
    for (int i = 0; i < 30; ++i) {
        levels.push_back(g_clut_pulse.level);
        clut_pulse_update();
    }
    // The level falls from 14 at index 0 to 1 at index 13, turns without reaching 0 or repeating
    // 1, climbs to 15 at index 27 and turns again.
    EXPECT_EQ(levels[13], 1);
    EXPECT_EQ(levels[14], 2);
    EXPECT_EQ(levels[27], 15);
    EXPECT_EQ(levels[28], 14);
    // The ramps' ends as given.
    EXPECT_EQ(g_pulse_palettes.rows[1][0], 0x8000 | 0 | 5 << 5 | 5 << 10);
    // Colours are 15-bit with red in the low five bits, then green, then blue, and bit 15 set.
    // Ramp 1 runs from (0, 5, 5) to (13, 28, 31).
    EXPECT_EQ(g_pulse_palettes.rows[1][15], 0x8000 | 13 | 28 << 5 | 31 << 10);
}

// A request with strength 0 goes to the small motor, any other strength used here to the big one.
// The second argument is the duration in frames.
TEST_F(FeedbackTest, VibrationRequests) {
    vibration_request(0, 10);
    vibration_request(0, 3);
    EXPECT_EQ(g_vibration.small_frames, 3) << "the small motor's request always replaces";
    vibration_request(176, 32);
    vibration_request(100, 64);
    EXPECT_EQ(g_vibration.big_strength, 176) << "a weaker request does not replace";
    EXPECT_EQ(g_vibration.big_frames, 32);
    // An equal strength does replace, even with a shorter time: 32 frames become 8.
    vibration_request(176, 8);
    EXPECT_EQ(g_vibration.big_frames, 8);
    // Eight updates use up the big motor's 8 frames at full strength. The small motor's 3 run out
    // on the way and must stay at 0.
    for (int i = 0; i < 8; ++i) vibration_update();
    EXPECT_EQ(g_vibration.small_frames, 0);
    EXPECT_EQ(g_vibration.big_strength, 176);
    vibration_update();
    EXPECT_EQ(g_vibration.big_strength, 172) << "then it fades by 4";
    // A strength below the fade step of 4 must end at 0 and not wrap or go negative.
    g_vibration.big_strength = 3;
    vibration_update();
    EXPECT_EQ(g_vibration.big_strength, 0);
}

TEST_F(FeedbackTest, ShakeKeepsItsParityAndLinksItsOffsets) {
    struct Case {
        u8 left, after;
    };
    // Starting a shake again sets 8 frames if the number left is even and 7 if it is odd, so the
    // count's parity carries on from the running shake.
    for (const Case c : {Case{0, 8}, Case{5, 7}, Case{6, 8}, Case{1, 7}}) {
        g_screen_shake.frames = c.left;
        screen_shake_start();
        EXPECT_EQ(g_screen_shake.frames, c.after) << int(c.left);
    }
    g_screen_shake.frames = 2;
    // The shake is added to the offset of the draw environment that belongs to the current buffer,
    // so that is the one given known values.
    g_draw_envs[g_draw_buffer & 1].offset_x = 160;
    g_draw_envs[g_draw_buffer & 1].offset_y = 120;
    // One random number supplies both axes, so it is drawn here first and the seed is then put
    // back for screen_shake_apply.
    rand_seed(0);
    const u16 r = rand_next();
    rand_seed(0);
    screen_shake_apply();
    screen_shake_restore();
    // The shifted offset is linked at the table's last entry and the plain one at entry 1, so the
    // two packets bracket the entries between them.
    const std::vector<u32> far = chain(&g_current_ot[kSceneOtSize - 1]);
    const std::vector<u32> near = chain(&g_current_ot[1]);
    ASSERT_EQ(far.size(), 1u);
    ASSERT_EQ(near.size(), 1u);
    const auto* shake = from32<PacketDrawOffset>(far[0]);
    // Bit 4 chooses 1 or 2 pixels and bit 15 the sign; bit 0 chooses 1 or 2 for y, which is
    // subtracted here. For r = 0x8010, dx is -2 and y becomes 119.
    const i32 dx = (((r >> 4) & 1) + 1) * ((r & 0x8000) ? -1 : 1);
    EXPECT_EQ(shake->x, 160 + dx);
    EXPECT_EQ(shake->y, 120 - ((r & 1) + 1));
    EXPECT_EQ(from32<PacketDrawOffset>(near[0])->x, 160);
    EXPECT_EQ(g_screen_shake.frames, 1);
    // The restore does the counting: 2 became 1 above, the first of these calls makes it 0 and the
    // second must leave it there.
    screen_shake_restore();
    screen_shake_restore();
    EXPECT_EQ(g_screen_shake.frames, 0);
}

class PopupTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        score_popups_clear();
    }
    // The cells in use are bits of one mask, so the number of set bits is the number of cells
    // taken.
    static u32 used_cells() { return u32(__builtin_popcountll(g_score_popups.cells_used)); }
    static const ScorePopup& slot(u32 i) { return g_score_popups.slots[i]; }
};

// A non-zero multiple of 100 ends in a single double-zero glyph, so 1200 takes three glyphs: 1, 2
// and 00. The offset is 3 x (glyphs - 1 - hundreds), giving 3 for 1200 and 12 for 12345. The eight
// digits of 99999999 are held to seven glyphs.
TEST_F(PopupTest, GlyphCountsAndTheCap) {
    struct Case {
        i32 value;
        u8 glyphs, hundreds;
        i16 x_offset;
    };
    const Case cases[] = {
        {0, 1, 0, 0},          {7, 1, 0, 0},          {100, 2, 1, 0},       {1200, 3, 1, 3},
        {12345, 5, 0, 12},     {99999999, 7, 0, 18},  {1000000, 6, 1, 12},
    };
    for (const Case& c : cases) {
        score_popups_clear();
        score_popup_add(0, c.value, &g_zero_vector, 0);
        EXPECT_EQ(slot(0).state, kPopupOpening) << c.value;
        EXPECT_EQ(slot(0).glyphs, c.glyphs) << c.value;
        EXPECT_EQ(slot(0).hundreds, c.hundreds) << c.value;
        EXPECT_EQ(slot(0).x_offset, c.x_offset) << c.value;
        EXPECT_EQ(used_cells(), c.glyphs);
    }
    // 100: the digit 1 and the double-zero glyph.
    score_popups_clear();
    score_popup_add(0, 100, &g_zero_vector, 0);
    // Cells are filled from the right, so cell 0 holds the double zero and cell 1 the leading
    // digit. The double zero is 16 texels wide, from u 192 to 208.
    const PacketFT4& zeros = g_score_popups.cells[slot(0).cells[0]][0];
    const PacketFT4& one = g_score_popups.cells[slot(0).cells[1]][0];
    EXPECT_EQ(zeros.uv0.u, 192);
    EXPECT_EQ(zeros.uv1.u, 208);
    EXPECT_EQ(one.uv0.u, (1 + 14) * 8);
    EXPECT_EQ(one.uv0.v, 88);
    EXPECT_EQ(one.clut, 0x5037);
    // A palette id counts VRAM lines in steps of 64, so the cell's second packet uses the palette
    // three lines further down.
    EXPECT_EQ(g_score_popups.cells[slot(0).cells[1]][1].clut, 0x5037 + 192);
    // Fixed glyphs.
    score_popup_add(0, 5, &g_zero_vector, 0x200);
    EXPECT_EQ(slot(1).glyphs, 1);
    EXPECT_EQ(slot(1).x_offset, -20);
    EXPECT_EQ(g_score_popups.cells[slot(1).cells[0]][0].uv0.u, 215);
}

// A pop-up is placed whole or not at all. 56 cells and 5 more would exceed the 60 there are, so
// slot 8 stays free; the four digits of 1234 then fill the pool exactly.
TEST_F(PopupTest, DroppedWithoutASlotOrEnoughCells) {
    score_popup_add(0, -1, &g_zero_vector, 0);
    EXPECT_EQ(slot(0).state, kPopupFree);
    for (int i = 0; i < 8; ++i) score_popup_add(0, 1234567, &g_zero_vector, 0);  // 56 cells
    score_popup_add(0, 12345, &g_zero_vector, 0);  // 5 more do not fit
    EXPECT_EQ(slot(8).state, kPopupFree);
    EXPECT_EQ(used_cells(), 56u);
    score_popup_add(0, 1234, &g_zero_vector, 0);
    EXPECT_EQ(slot(8).state, kPopupOpening);
    // Even a single glyph finds no cell now, so none of these is placed.
    for (int i = 0; i < 20; ++i) score_popup_add(0, 0, &g_zero_vector, 0);
    EXPECT_EQ(used_cells(), 60u);
}

TEST_F(PopupTest, ALifeOfOpeningHoldingAndClosing) {
    // At the origin: (eye distance - z) > 0 and view z = the eye distance.
    score_popup_add(0, 50, &g_zero_vector, 1);
    u32 frames = 0;
    u32 drawn = 0;
    std::vector<u8> states;
    ASSERT_TRUE(test_support::wait_for("the pop-up's end", 200, [&] { return slot(0).state == kPopupFree; }, [&] {
        // Starts the frame's ordering table afresh, so that entry 4 holds this frame's glyphs and
        // the drawn count is right.
        display_reset_frame_state();
        score_popups_update();
        if (!chain(&g_current_ot[4]).empty()) ++drawn;
        states.push_back(slot(0).state);
        ++frames;
    }));
    // Opening on counters 0..8, holding 61 frames, closing 6, then freed.
    EXPECT_EQ(frames, 9u + 61 + 6 + 1);
    // One less than the frames run: the last update frees the pop-up and draws nothing.
    EXPECT_EQ(drawn, 9u + 61 + 6);
    EXPECT_EQ(used_cells(), 0u);
    EXPECT_EQ(states[7], kPopupOpening);
    // The ninth update still draws an opening frame but leaves the state at holding, so the change
    // shows one index before the first held frame.
    EXPECT_EQ(states[8], kPopupHolding);
    // The later opening waits 31 frames first.
    score_popup_add(0, 50, &g_zero_vector, 0);
    for (int i = 0; i < 31; ++i) {
        display_reset_frame_state();
        score_popups_update();
        EXPECT_TRUE(chain(&g_current_ot[4]).empty()) << i;
    }
    display_reset_frame_state();
    score_popups_update();
    const std::vector<u32> glyphs = chain(&g_current_ot[4]);
    ASSERT_EQ(glyphs.size(), 2u);
    // The first frame of opening: rows (0, 1), colour 0x50; right-most glyph
    // at x offset - 4.
    const auto* right = from32<PacketFT4>(glyphs[0]);
    EXPECT_EQ(right->r, 0x50);
    EXPECT_EQ(right->xy0.x, 3 - 4);
    EXPECT_EQ(right->xy0.y, 0);
    EXPECT_EQ(right->xy2.y, 1);
    // Glyphs are 6 pixels apart. With the offset of 3 for two glyphs, the right one starts at -1
    // and the left one at -7.
    EXPECT_EQ(from32<PacketFT4>(glyphs[1])->xy0.x, 3 - 4 - 6);
}

// A pop-up that cannot be projected is ended by its first update, not skipped for the frame, and
// its cells go back to the pool.
TEST_F(PopupTest, PopupsBehindTheEyeEnd) {
    const LongVector behind{0, 0, kEyeDistance * 32};
    score_popup_add(0, 5, &behind, 1);
    score_popups_update();
    EXPECT_EQ(slot(0).state, kPopupFree);
    EXPECT_EQ(used_cells(), 0u);
}

}  // namespace
