// The stage-19 boss: its spline, the assault's interval, where the core can
// be hurt, the beams' width, and both ends of the final phase.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/bosses/stage19/boss19.h"
#include "game/enemies/boss_parts/ring_turret.h"
#include "game/enemies/boss_parts/satellite.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/frontend/records.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/records.h"
#include "game/scene/tunnel.h"
#include "host/debug.h"
#include "tests/support/boss_harness.h"
#include "tests/support/boss_objects_fixture.h"

namespace {

class Boss19Test : public test_support::BossHarness {
protected:
    void SetUp() override {
        BossHarness::SetUp();
        stage(kStage19);
        file_bytes(kBoss19ModelFile, test_support::boss19_fight_file());
        g_ending_request = 0;
        g_players[0].score = 0;
    }
    void TearDown() override {
        g_ending_request = 0;
        g_players_targetable = 0;
        g_stage19_yaw_offset = 0;
        BossHarness::TearDown();
    }
    Boss19Work* start(BossState* state = nullptr) {
        b = start_boss<Boss19Work>({g_boss19_task_row, boss19_release}, state);
        return b;
    }
    Boss19Part& core() { return b->parts[kB19PartCore]; }
    // A lock-on hit (or another weapon's, killer 0) that the next frame
    // reads.
    void core_hit(i32 damage, u8 killer = 0x04) {
        core().target.damage = damage;
        core().target.frame_flags = killer;
    }
    i32 busy_beams() {
        i32 n = 0;
        for (i32 i = 0; i < kBoss19Slots; ++i)
            n += b->commands.array()->slot(i)->handler.get() == boss19_beam_step ? 1 : 0;
        return n;
    }

    Boss19Work* b = nullptr;
};

TEST_F(Boss19Test, SplineWeights) {
    struct Case {
        i32 t, basis;
        i32 w[4];
    } cases[] = {
        {0, 2, {682, 2730, 682, 0}},
        {2048, 2, {85, 1962, 1962, 85}},
        {4095, 2, {0, 682, 2730, 682}},
        {0, 0, {4096, 0, 0, 0}},
        {0, 1, {1024, 2389, 682, 0}},
        // Bases 3 and 4 are bases 1 and 0 mirrored.
        {4096, 3, {0, 682, 2389, 1024}},
        {4096, 4, {0, 0, 0, 4096}},
    };
    for (const Case& c : cases) {
        i32 w[4];
        boss19_spline_weights(c.t, w, c.basis);
        for (i32 i = 0; i < 4; ++i) EXPECT_EQ(w[i], c.w[i]) << "t " << c.t << " basis " << c.basis << " w" << i;
    }
    // Four equal points stay where they are (within the weights' rounding).
    const i32 column[12] = {65536, 0, 0, 65536, 0, 0, 65536, 0, 0, 65536, 0, 0};
    i32 w[4];
    boss19_spline_weights(0, w, 2);
    EXPECT_NEAR(boss19_spline_eval(column, w), 65536, 64);
}

TEST_F(Boss19Test, TheAssaultIntervalShrinksFrom30To4) {
    struct Case {
        i32 c, t;
    } cases[] = {{110, 30}, {111, 30}, {124, 30}, {125, 29}, {305, 17}, {499, 4}};
    for (const Case& k : cases) EXPECT_EQ(boss19_assault_interval(k.c), k.t) << k.c;
    // Two shots leave whenever the count passes the interval.
    ASSERT_NE(start(boss19_state_assault_setup), nullptr);
    const u16 mine = u16(stage_type_id(kBoss19AssaultShotRow));
    run(111);
    EXPECT_EQ(b->phase_counter, 111);
    EXPECT_TRUE(shots(mine).empty());
    run(31);
    EXPECT_EQ(shots(mine).size(), 2u) << "the count exceeds 30 on the 31st frame";
}

TEST_F(Boss19Test, TheDescentEndsInTheFlight) {
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(g_special_boss_flag, 0);
    run_until([&] { return b->phase == kB19Flight; }, 600);
    EXPECT_EQ(g_special_boss_flag, 1) << "from the end of its entry";
    EXPECT_EQ(b->channels[kB19AngleZ].value, 0x80000) << "it turned a half turn on the way down";
    for (const SatelliteSlot& p : b->pods) EXPECT_NE(p.unit.get(), nullptr);
    EXPECT_EQ(g_stage19_yaw_offset, b->terrain.value * 256);
}

// Only lock-on weapons, only in the final phase, never while player 1 is
// gone.
TEST_F(Boss19Test, OnlyLockOnWeaponsHurtTheCoreInTheFinalPhase) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(5);
    core_hit(20000);
    run();
    EXPECT_EQ(core().life, kBoss19LifeUnhurt - 20000) << "unhurt before the final phase";
    EXPECT_EQ(b->phase, kB19Flight);
    core_hit(40000);  // read as -25,536: the life saturates instead of wrapping
    run();
    EXPECT_EQ(core().life, kBoss19LifeUnhurt);

    ASSERT_NE(start(boss19_state_final_setup), nullptr);
    run(5);
    EXPECT_EQ(core().life, kBoss19CoreLife);
    core_hit(20000, 0x10);  // no killer bit: not a lock-on weapon
    run();
    EXPECT_EQ(core().life, kBoss19CoreLife);
    g_players_targetable = kPlayer1Gone;
    core_hit(20000);
    run();
    EXPECT_EQ(core().life, kBoss19CoreLife) << "player 1 is gone";
    g_players_targetable = 0;
    core_hit(kBoss19CoreLife + 1);
    run();
    EXPECT_EQ(b->sub_phase, 11);
    EXPECT_EQ(b->core_destroyed, 1);
    EXPECT_EQ(g_stage_end_state, 1);
    EXPECT_EQ(g_special_boss_flag, 0);
    const u32 shot_down = g_bosses_shot_down;
    run_until([] { return g_stage_end_state == -1; }, 700);
    EXPECT_EQ(g_bosses_shot_down, shot_down + 1) << "the defeat bonus";
    EXPECT_EQ(g_ending_request, 1);
}

TEST_F(Boss19Test, ThePatternRunOutEndsTheFightWithoutTheBonus) {
    // The special mode's medal raises the gallery level, profile or not.
    g_game_mode = kGameModeSpecial;
    g_settings.gallery_level = 1;
    ASSERT_NE(start(boss19_state_final_setup), nullptr);
    run(kBoss19PatternFrames);
    EXPECT_EQ(b->sub_phase, 10);
    EXPECT_EQ(g_stage_end_state, 0);
    run();
    EXPECT_EQ(b->sub_phase, 11);
    EXPECT_EQ(g_stage_end_state, 1);
    EXPECT_EQ(g_ending_request, 1) << "the game is completed";
    EXPECT_EQ(g_settings.gallery_level, 2) << "the medal";
    g_game_mode = 0;
    for (const SatelliteSlot& p : b->pods) EXPECT_TRUE(p.command == kSatBlowUp || p.command == kSatGone);
    const u32 shot_down = g_bosses_shot_down;
    run_until([] { return g_stage_end_state == -1; }, 700);
    EXPECT_EQ(g_bosses_shot_down, shot_down) << "no defeat bonus";
}

TEST_F(Boss19Test, WithTheEndFlagTheStageNeitherEndsNorCompletes) {
    end_flag(1);
    ASSERT_NE(start(boss19_state_final_setup), nullptr);
    run(kBoss19PatternFrames + 700);
    EXPECT_EQ(b->sub_phase, 11);
    EXPECT_TRUE(b->finished);
    EXPECT_EQ(g_stage_end_state, 0);
    EXPECT_EQ(g_ending_request, 0);
}

TEST_F(Boss19Test, WhilePlayer1IsGoneTheEndWaitsAndThePatternRestarts) {
    ASSERT_NE(start(boss19_state_final_setup), nullptr);
    run(kBoss19PatternFrames);
    g_players_targetable = kPlayer1Gone;
    run();
    EXPECT_EQ(b->sub_phase, 2);
    EXPECT_EQ(b->pattern_column, 1);
    EXPECT_EQ(g_stage_end_state, 0);
}

// The beams start at flight frame 86 from both halves; a beam whose three
// pods are gone shrinks to width 0 and stops, the other goes on.
TEST_F(Boss19Test, ABeamWhosePodsAreGoneStops) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(87);
    EXPECT_EQ(busy_beams(), 2);
    EXPECT_EQ(b->beam_charging, 2);
    run(10);
    EXPECT_EQ(shots(u16(beam_type_id(kBeamStage19))).size(), 2u);
    for (i32 n = 0; n < 3; ++n) {
        auto* u = reinterpret_cast<SatelliteUnitRecord*>(b->pods[n].unit.get());
        u->life = -1;
        b->pods[n].command = kSatBlowUp;
    }
    run_until([&] { return busy_beams() == 1; }, 200);
    EXPECT_EQ(b->beam_firing, 1) << "the other beam still fires";
    EXPECT_EQ(b->beam_charging, 0);
}

// Two beams share the charge sound and the firing sound: on with the first,
// off with the last.
TEST_F(Boss19Test, TwoBeamsShareTheirSounds) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(87);
    const auto count = [this](i32 program, bool play) {
        return std::count_if(sounds().begin(), sounds().end(), [&](const test_support::SoundCall& s) {
            return s.bank == 18 && s.program == program && s.stop != play;
        });
    };
    EXPECT_EQ(count(5, true), 1);
    run(60);
    EXPECT_EQ(count(5, false), 1) << "the charge ends with the last beam's";
    EXPECT_EQ(count(6, true), 1);
    b->phase_flags[0] = 1;  // the beams' stop flag
    run_until([&] { return busy_beams() == 0; }, 200);
    EXPECT_EQ(count(6, false), 1);
}

// Beams whose objects are lost end at once and give their sounds back.
TEST_F(Boss19Test, BeamsWhoseObjectsAreLostLeaveNoSoundOn) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(98);
    const auto beams = shots(u16(beam_type_id(kBeamStage19)));
    ASSERT_EQ(beams.size(), 2u);
    for (ShotRecord* s : beams) s->state = nullptr;
    shot_frame();
    run();
    EXPECT_EQ(busy_beams(), 0);
    EXPECT_EQ(b->beam_charging, 0);
    EXPECT_EQ(b->beam_firing, 0);
    EXPECT_EQ(sounds().back(), (test_support::SoundCall{18, 5, true}));
}

TEST_F(Boss19Test, AGlowPulseThrowsARingOfEight) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(320 + 49);
    EXPECT_EQ(enemies(kind_type_id(kRingTurretKindRow)).size(), 8u);
    EXPECT_EQ(b->glow.ring_index, 1);
}

// Without its model the boss cannot fight: the stage-19 script's call
// comes back with the stage ended, instead of the script's task being
// killed with the stage left waiting.
TEST_F(Boss19Test, WithoutItsModelTheStageEnds) {
    file_bytes(kBoss19ModelFile, test_support::boss19_objects_file());  // no boss entry
    host::DebugCapture log;
    boss_task_stage19();
    EXPECT_EQ(g_stage_end_state, -1);
    EXPECT_EQ(log.count("the boss cannot start"), 1) << log.text();
    mem_free(g_boss_work.get());
    g_boss_work = nullptr;
}

}  // namespace
