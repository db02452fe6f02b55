// Waves of real kinds through the game's frame: stage 1's F4 and F7
// formations, stage 2's F1 formation and the playfield families of stages
// 2 to 6 spawn, fire, take the ship's locks and lasers, and die or leave.
#include <gtest/gtest.h>

#include "game/enemies/a/enemy_f1.h"
#include "game/enemies/a/enemy_f10.h"
#include "game/enemies/a/enemy_f11.h"
#include "game/enemies/a/enemy_f2.h"
#include "game/enemies/a/enemy_f4.h"
#include "game/enemies/a/enemy_f5.h"
#include "game/enemies/a/enemy_f6.h"
#include "game/enemies/a/enemy_f7.h"
#include "game/enemies/a/enemy_f9.h"
#include "game/enemies/a/enemy_lander.h"
#include "game/enemies/a/enemy_looper.h"
#include "game/enemies/a/enemy_rocker.h"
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

// The playfield families, a stage at a time: every enemy that appears is
// destroyed or leaves within the run.
struct FamilyWave {
    const char* name;
    StageId stage;
    std::vector<test_support::ScenarioSpawn> spawns;
    std::vector<std::pair<i32, u32>> models;
    u16 appeared;
};

template <class Row>
test_support::ScenarioSpawn generator(const Row& row, u32 parameter) {
    return {kind_generator_id(row), {0, 0, 0}, parameter, 1};
}

const FamilyWave kFamilyWaves[] = {
    {"Stage2",
     kStageArea2,
     {generator(kF2Rows[kF2Stage2], 4 | 14u << 4 | 20u << 8), generator(kF5Rows[kF5Stage2], 1),
      generator(kF10Rows[kF10Stage2], 30 | 2u << 8 | 2u << 16), generator(kF11Rows[kF11Stage2], 30 | 2u << 8 | 1u << 16)},
     {{111, 1}, {118, 1}, {113, 1}, {114, 4}},
     16},
    {"Stage3",
     kStageArea3,
     {generator(kRockerRows[kRockerStage3], 20 | 4u << 8 | 2u << 16),
      generator(kF2Rows[kF2Stage3], 3 | 14u << 4 | 20u << 8 | 1u << 24), generator(kF11Rows[kF11Stage3], 30 | 2u << 8 | 1u << 20)},
     {{137, 1}, {134, 1}, {138, 4}},
     9},
    {"Stage4",
     kStageArea4,
     {generator(kF6Rows[kF6Stage4], 3), generator(kLanderRows[kLanderStage4], 20 | 3u << 8 | 2u << 16),
      generator(kF9Rows[kF9Stage4], 20 | 3u << 8 | 3u << 16)},
     {{154, 2}, {150, 1}},
     9},
    {"Stage5",
     kStageArea5,
     {generator(kLooperRows[kLooperStage5], 10 | 2u << 8 | 2u << 16), generator(kF6Rows[kF6Stage5], 4),
      generator(kF11Rows[kF11Stage5], 30 | 2u << 8 | 2u << 16)},
     {{171, 1}, {178, 2}, {172, 4}},
     7},
    {"Stage6",
     kStageArea6,
     {generator(kF9Rows[kF9Stage6], 20 | 3u << 8 | 5u << 16), generator(kF10Rows[kF10Stage6], 30 | 2u << 8 | 3u << 16),
      generator(kF6Rows[kF6Stage6], 5), generator(kF2Rows[kF2Stage6], 3 | 3u << 4 | 20u << 8)},
     {{191, 1}, {196, 2}, {189, 1}},
     11},
};

class PlayfieldFamilyWaves : public ::testing::TestWithParam<FamilyWave> {};

TEST_P(PlayfieldFamilyWaves, SpawnFightAndEnd) {
    const FamilyWave& wave = GetParam();
    test_support::ScenarioOptions o;
    o.stage_id = wave.stage;
    o.stage_kinds = true;
    o.spawns = wave.spawns;
    o.model_files = wave.models;
    const WaveCounts w = fly(o, 600);
    EXPECT_EQ(w.appeared, wave.appeared);
    EXPECT_GT(w.destroyed, 0);
    EXPECT_EQ(w.destroyed + w.escaped, w.appeared);
}

INSTANTIATE_TEST_SUITE_P(EnemyWaves, PlayfieldFamilyWaves, ::testing::ValuesIn(kFamilyWaves),
                         [](const ::testing::TestParamInfo<FamilyWave>& info) { return std::string(info.param.name); });

}  // namespace
