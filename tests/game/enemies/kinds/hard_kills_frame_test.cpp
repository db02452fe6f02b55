// Kinds the ship must be able to bring down through the game's frame: each
// spawned as its stage's waves spawn it, ahead of the ship, which steers its
// sight onto the kind and locks and fires until the kind is destroyed. The
// world kinds (ring drone, tank, F8) have no collision shape and the rocker
// flies 768 units off the ship's plane, so the shot alone never brings them
// down; the rotor gunship falls to either weapon.
#include <gtest/gtest.h>

#include <functional>
#include "game/enemies/kinds/enemy_f8.h"
#include "game/enemies/kinds/enemy_ring_drone.h"
#include "game/enemies/kinds/enemy_rocker.h"
#include "game/enemies/kinds/enemy_tank.h"
#include "game/enemies/kinds/rotor_gunship.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/enemy_pool.h"
#include "host/input.h"
#include "tests/support/frame_runner.h"
#include "tests/support/kind_harness.h"
#include "tests/support/stage_scenario.h"

namespace {

template <class R>
LockTarget* target_of(EnemyRecord* e) {
    return &reinterpret_cast<R*>(e)->target;
}

struct Case {
    const char* name;
    StageId stage;
    u32 type_id;  // the kind's own row, or its generator's (the row after it)
    u32 parameter;
    LongVector at;
    u8 heap;
    std::pair<i32, u32> model;
    u32 kind_type_id;  // the records the sight follows
    LockTarget* (*target)(EnemyRecord*);
    bool shot_hurts;  // a shot alone brings it down
};

TEST(HardKills, EachFallsToItsWeaponsOnceTheSightIsOnIt) {
    const Case cases[] = {
        {"rocker", kStage3, kind_type_id(kRockerRows[0]) + 1u, 1 | 1 << 8 | 2 << 16, {0, 0, 0}, 1, {137, 1},
         kind_type_id(kRockerRows[0]), target_of<RockerRecord>, false},
        {"ring drone", kStage2, kind_type_id(kRingDroneRows[0]) + 1u, 0, {0, 48000, 0}, 1, {kRingDroneModelFile, 1},
         kind_type_id(kRingDroneRows[0]), target_of<RingDroneRecord>, false},
        {"tank", kStage2, kind_type_id(kTankRows[0]), 0, {0, 48000, 0}, 0, {kTankModelFile, 2},
         kind_type_id(kTankRows[0]), target_of<TankRecord>, false},
        {"F8", kStage4, kind_type_id(kF8Rows[kF8Stage4]), 0x0164, {0, 48000, 0}, 0, {kF8Rows[kF8Stage4].model_file, 3},
         kind_type_id(kF8Rows[kF8Stage4]), target_of<F8Record>, false},
        {"rotor gunship", kStage1, kind_type_id(kRotorRows[kRotorStage1]) + 1u, 1, {0, 0, 0}, 1,
         {kRotorRows[kRotorStage1].model_file, 2}, kind_type_id(kRotorRows[kRotorStage1]),
         target_of<RotorGunshipRecord>, true},
    };
    // Steers the sight onto the kind for 450 frames, holding the shot, and
    // with `lock` pressing cross for two seconds in three; the kills.
    auto destroyed = [](const Case& k, bool lock) {
        test_support::ScenarioOptions o;
        o.stage_id = k.stage;
        o.stage_kinds = true;
        o.spawns = {{k.type_id, k.at, k.parameter, k.heap}};
        o.model_files = {k.model};
        test_support::StageScenario scenario(o);
        test_support::FrameRunner runner;
        runner.run(450, [&](u32 f) {
            runner.input().set_key(host::scan::Z, lock && f % 60 < 40);
            runner.input().set_key(host::scan::S, !lock || f % 60 >= 40);
            bool left = false, right = false, up = false, down = false;
            i32 cursor = -1;
            EnemyRecord* e = nullptr;
            while (f > 5 && (e = enemy_iterate(&cursor))) {  // the pools come with the stage
                if (!e->state || e->type_id != k.kind_type_id) continue;
                const LockTarget* t = k.target(e);
                const PlayerRecord& p = g_players[0];
                const i32 cx = p.sight_right - p.sight_width / 2, cy = p.sight_lower - p.sight_height / 2;
                right = t->screen_x > cx + 4;
                left = t->screen_x < cx - 4;
                down = t->screen_y > cy + 4;
                up = t->screen_y < cy - 4;
                break;
            }
            runner.input().set_key(host::scan::Right, right);
            runner.input().set_key(host::scan::Left, left);
            runner.input().set_key(host::scan::Up, up);
            runner.input().set_key(host::scan::Down, down);
        });
        return g_enemy_tallies.destroyed;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_GE(destroyed(k, true), 1);
        EXPECT_EQ(destroyed(k, false) > 0, k.shot_hurts);
    }
}

}  // namespace
