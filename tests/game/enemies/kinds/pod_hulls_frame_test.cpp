// The payload gunship and the claw cruiser through the whole frame body,
// with player 1 firing and locking as the scenario does.
#include <gtest/gtest.h>

#include "game/enemies/kinds/claw_cruiser.h"
#include "game/enemies/kinds/payload_gunship.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/play/gauges/encroachment.h"
#include "host/input.h"
#include "tests/support/frame_runner.h"
#include "tests/support/kind_harness.h"
#include "tests/support/stage_scenario.h"

namespace {

using test_support::FrameRunner;
using test_support::StageScenario;

// The using declaration makes the harness's enemies() public here, so that a plain TEST without a
// fixture can list a kind's records through Pools::enemies; no Pools object is created.
struct Pools : test_support::KindHarness {
    using KindHarness::enemies;
};

// Lock held for 40 frames and released, then 20 frames of shots; `each`
// runs before every frame.
template <class Each>
void fly(FrameRunner& runner, u32 frames, Each each) {
    runner.run(frames, [&](u32 f) {
        runner.input().set_key(host::scan::Z, f % 60 < 40);
        runner.input().set_key(host::scan::S, f % 60 >= 40);
        each(f);
    });
}

TEST(PodHullWaves, TheStandalonePayloadGunshipFightsThroughTheFrameBody) {
    test_support::ScenarioOptions o;
    o.stage_id = kStage4;
    o.stage_kinds = true;
    o.spawns = {{kind_type_id(kPayloadRows[kPayloadStage4]), {0, 20000, -15616}, 1}};
    o.model_entries = {{kPayloadRows[kPayloadStage4].model_file,
                        {{.entry = kPayloadFirstEntry, .objects = 16}, {.entry = kPayloadSecondEntry, .objects = 8}}}};
    StageScenario scenario(o);
    FrameRunner runner;
    bool lost_part = false;
    // 1500 frames make 25 rounds of 40 frames locking and 20 shooting. The pods are looked at
    // before every frame because the gunship may be gone by the end, and lost_part stays true once
    // any pod_state has been negative.
    fly(runner, 1500, [&](u32) {
        for (EnemyRecord* e : Pools::enemies(kind_type_id(kPayloadRows[kPayloadStage4]))) {
            auto* g = reinterpret_cast<PayloadGunshipRecord*>(e);
            for (i16 s : g->pod_state) lost_part = lost_part || s < 0;
        }
    });
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    EXPECT_TRUE(lost_part || g_enemy_tallies.destroyed == 1) << "the player's locks reach it";
}

TEST(PodHullWaves, TheClawCruiserFliesItsCourseThroughTheFrameBody) {
    test_support::ScenarioOptions o;
    o.stage_id = kStage6;
    o.stage_kinds = true;
    o.spawns = {{kind_type_id(kClawCruiserRows[kClawCruiserStage6]), {30000, 20000, -15616}, 0}};
    o.model_entries = {{kClawCruiserRows[kClawCruiserStage6].model_file,
                        {{.entry = kBeamModelEntry, .objects = 1},
                         {.entry = kClawCruiserFirstEntry, .objects = 16},
                         {.entry = kClawCruiserSecondEntry, .objects = 16}}}};
    StageScenario scenario(o);
    FrameRunner runner;
    i16 last_mode = 0;
    // The mode is copied out before each frame while the cruiser is listed, so the last value seen
    // outlives its record.
    fly(runner, 1700, [&](u32) {
        for (EnemyRecord* e : Pools::enemies(kind_type_id(kClawCruiserRows[kClawCruiserStage6])))
            last_mode = reinterpret_cast<ClawCruiserRecord*>(e)->mode;
    });
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    // The sum is 1 for either ending, and 0 if the cruiser is still flying after 1700 frames, so a
    // shorter run could fail here with nothing wrong in the course.
    EXPECT_EQ(g_enemy_tallies.escaped + g_enemy_tallies.destroyed, 1) << "escaped or shot down";
    EXPECT_EQ(scenario.enemies_alive(), 0);
    // last_mode starts at 0, so this also fails if the cruiser was never listed at all.
    EXPECT_GT(last_mode, 0);
}

}  // namespace
