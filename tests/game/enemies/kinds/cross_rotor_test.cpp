// The cross rotor of stage 9: hit points by mode, the homing descent that
// ends in a blast shot, shot and lock damage.
#include <gtest/gtest.h>

#include "game/enemies/kinds/enemy_cross_rotor.h"
#include "game/play/gauges/encroachment.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"

namespace {

class CrossRotor : public test_support::KindHarness {
protected:
    CrossRotorRecord* rotor(LongVector at = {0, 0, -4096}) {
        stage(kStage9);
        model_file(kCrossRotorModelFile, 3);
        auto* r = spawn<CrossRotorRecord>(kind_type_id(kCrossRotorRows[kCrossRotorStage9]), at, 0);
        frame();
        return r;
    }
};

// The hub, the core and four arms of object 2, each on its own node below
// the hub's; when any part fails to build the rotor ends unseen and frees
// what it built.
TEST_F(CrossRotor, BuiltOfSixPartsOrNotAtAll) {
    CrossRotorRecord* r = rotor();
    for (int k = 0; k < kCrossRotorParts; ++k) {
        EXPECT_NE(r->models[k].packets.addr, 0u) << k;
        EXPECT_EQ(r->models[k].object_index, k < 3 ? k : 2) << k;
        EXPECT_EQ(r->models[k].node.get(), &r->nodes[k]) << k;
        EXPECT_EQ(r->nodes[k].parent.get(), k == 0 ? nullptr : &r->nodes[0]) << k;
    }
    const int before = test_support::g_alloc_live;
    for (u32 failing = 1; failing <= kCrossRotorParts; ++failing) {
        fail_allocation(failing);
        auto* broken = spawn(kind_type_id(kCrossRotorRows[kCrossRotorStage9]), {0, 0, -4096}, 0);
        frame();
        EXPECT_FALSE(alive(broken)) << failing;
        EXPECT_EQ(test_support::g_alloc_live, before) << failing;
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
}

// 1023 hit points in the original mode (two locks), 511 in the special
// mode (one); damage that leaves exactly 0 does not kill.
TEST_F(CrossRotor, HitPointsByMode) {
    struct Case {
        u8 mode;
        i16 hp;
    } cases[] = {{0, 1023}, {1, 511}};
    for (const Case& c : cases) {
        g_game_mode = c.mode;
        CrossRotorRecord* r = rotor();
        EXPECT_EQ(r->hp, c.hp);
        EXPECT_EQ(r->target.hit_points, c.hp);
        frame();
        lock_hit(&r->target, c.hp);
        frame();
        EXPECT_EQ(r->hp, 0);
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 0);
        shot_hit(&r->shape, 1);
        frame();
        EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, 1) << int(c.mode);
    }
    g_game_mode = 0;
}

// Homing, it reaches the player's plane within 120 frames: escaped, not
// destroyed, and a blast shot (type 9) where it was.
TEST_F(CrossRotor, ReachingThePlaneEscapesWithABlast) {
    CrossRotorRecord* r = rotor({0, 0, -20000});
    game_camera({0, 0, 0});  // the game's camera: screen y down, world y up
    r->script_index = 1;  // straight to the homing row
    r->header.state = enemy_cross_rotor_script_next;
    frame();
    i32 frames = 1;
    ASSERT_TRUE(frames_until("the homing's end", 199, [&] { return r->header.state != enemy_cross_rotor_state_home; },
                             [&] {
                                 frame();
                                 ++frames;
                             }));
    // The first frame runs the script step and the first homing frame.
    EXPECT_LE(frames, 121);
    EXPECT_EQ(r->header.position[2], 0);
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    EXPECT_EQ(shots(9).size(), 1u);
}

// The spiral lasts 128 frames, then the homing row.
TEST_F(CrossRotor, SpiralThenHome) {
    CrossRotorRecord* r = rotor({0, 0, -60000});  // the spiral climbs some 26,000
    game_camera({0, 0, 0});
    for (int i = 0; i < 128; ++i) {
        frame();
        ASSERT_EQ(g_enemy_tallies.escaped, 0) << i;
    }
    EXPECT_EQ(r->header.state.get(), enemy_cross_rotor_script_next);
    frame();
    EXPECT_EQ(r->header.state.get(), enemy_cross_rotor_state_home);
}

}  // namespace
