// Turret craft through the game's frame: they fly their courses, fire at
// the ship and leave the screen.
#include <gtest/gtest.h>

#include "game/enemies/kinds/turret_craft.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/shots.h"
#include "host/input.h"
#include "tests/support/frame_runner.h"
#include "tests/support/kind_harness.h"
#include "tests/support/stage_scenario.h"

namespace {

struct Pools : test_support::KindHarness {
    using KindHarness::shots;
};

TEST(TurretCraftWaves, FlyFireAndLeaveThroughTheFrame) {
    struct Case {
        TurretCraftCopy copy;
        bool fires;  // the large stage-4 craft's muzzles come within the
                     // shot spawner's near cancel of the ship in this scene
    };
    for (const Case k : {Case{kCraftStage2, true}, Case{kCraftStage4, false}, Case{kCraftStage6, true}}) {
        SCOPED_TRACE(int(k.copy));
        const TurretCraftRow& row = kCraftRows[k.copy];
        test_support::ScenarioOptions o;
        o.stage_id = row.stage;
        o.stage_kinds = true;
        // Course 3 cruises off ahead at once; course 5 fires for four
        // seconds, then holds its fire and leaves to the left.
        o.spawns = {{kind_type_id(row), {0, 30000, 0}, 0x03, 0}, {kind_type_id(row), {9000, 30000, 0}, 0x05, 0}};
        o.model_files = {{row.model_file, 7}};
        test_support::StageScenario scenario(o);
        test_support::FrameRunner runner;
        u32 volleys = 0;
        runner.run(520, [&](u32 f) {
            runner.input().set_key(host::scan::Z, f % 60 < 40);
            runner.input().set_key(host::scan::S, f % 60 >= 40);
            volleys += u32(Pools::shots(kShotDepthBullet).size());
        });
        EXPECT_EQ(g_enemy_tallies.appeared, 2);
        EXPECT_EQ(g_enemy_tallies.escaped, 2);
        EXPECT_EQ(scenario.enemies_alive(), 0);
        if (k.fires) {
            EXPECT_GT(volleys, 0u);
        }
    }
}

}  // namespace
