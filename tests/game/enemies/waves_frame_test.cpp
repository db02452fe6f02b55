// Waves of real kinds through the game's frame: stage 1's F4 and F7
// formations and stage 2's F1 formation spawn, fire, take the ship's locks
// and lasers, and die or leave.
#include <gtest/gtest.h>

#include "game/enemies/a/enemy_f1.h"
#include "game/enemies/a/enemy_f4.h"
#include "game/enemies/a/enemy_f7.h"
#include "game/play/encroachment.h"
#include "host/input.h"
#include "tests/support/frame_runner.h"
#include "tests/support/stage_scenario.h"

namespace {

using test_support::FrameRunner;
using test_support::StageScenario;

struct WaveCounts {
    u16 appeared = 0, destroyed = 0, escaped = 0;
};

// Runs the wave with the lock button held for 40 frames and released, then
// 20 frames of shots, again and again.
WaveCounts fly(const test_support::ScenarioOptions& options, u32 frames) {
    StageScenario scenario(options);
    FrameRunner runner;
    WaveCounts w;
    runner.run(frames, [&](u32 f) {
        runner.input().set_key(host::scan::Z, f % 60 < 40);
        runner.input().set_key(host::scan::S, f % 60 >= 40);
    });
    w.appeared = g_enemy_tallies.appeared;
    w.destroyed = g_enemy_tallies.destroyed;
    w.escaped = g_enemy_tallies.escaped;
    return w;
}

TEST(EnemyWaves, Stage1FormationsSpawnFightAndEnd) {
    const u32 f4_generator = kind_generator_id(kF4Rows[kF4Stage1]), f7_generator = kind_generator_id(kF7Rows[kF7Stage1]);
    test_support::ScenarioOptions o;
    o.stage_id = kStageOpening;
    o.stage_kinds = true;
    // Four F4 from the bottom edge, 20 frames apart; two F7 sweeps for 5 seconds.
    o.spawns = {{f4_generator, {0, 0, 0}, 20 | 4u << 8 | 4u << 16 | 1u << 24, 1},
                {f7_generator, {0, 0, 0}, 8u << 1 | 2u << 8 | 5u << 16, 1}};
    o.model_files = {{61, 1}, {62, 3}};
    const WaveCounts w = fly(o, 900);
    EXPECT_GE(w.appeared, 6);
    EXPECT_GT(w.destroyed, 0);
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
}

TEST(EnemyWaves, F1FormationSpawnsFightsAndEnds) {
    const u32 f1_generator = kind_generator_id(kF1Rows[kF1Stage2]);
    test_support::ScenarioOptions o;
    o.stage_id = kStageArea2;
    o.stage_kinds = true;
    // Six F1 from their formation points (pattern 5), 10 frames apart.
    o.spawns = {{f1_generator, {0, 0, 0}, 10 | 6u << 8 | 5u << 16, 1}};
    o.model_files = {{12, 1}};
    const WaveCounts w = fly(o, 700);
    EXPECT_EQ(w.appeared, 6);
    EXPECT_GT(w.destroyed, 0);
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
}

}  // namespace
