// The seeker pod of stage 5: the burst that lowers the gauge but counts as
// an escape, the fixed score without items, the homing times by variant,
// and the generator's formations.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/enemies/kinds/enemy_seeker_pod.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"

namespace {

class SeekerPod : public test_support::KindHarness {
protected:
    SeekerPodRecord* pod(u32 parameter = 0, LongVector at = {0, 20000, -30000}) {
        stage(kStage5);
        model_file(kSeekerPodModelFile, 3);
        auto* p = spawn<SeekerPodRecord>(kind_type_id(kSeekerPodRows[kSeekerPodStage5]), at, parameter);
        frame();
        return p;
    }
    // Frames until the pod leaves the state (at most n).
    i32 frames_in(SeekerPodRecord* p, ObjectState* state, i32 n) {
        i32 frames = 0;
        EXPECT_TRUE(frames_until("the state's end", u32(n), [&] { return p->header.state != state; }, [&] {
            frame();
            ++frames;
        }));
        return frames;
    }
};

// Reaching the player, a pod bursts into a blast shot: escaped, and the
// gauge lowered by its weight as a kill would; a pod that leaves the
// screen lowers nothing.
TEST_F(SeekerPod, BurstLowersTheGaugeLeavingDoesNot) {
    gauge_percent(50);
    SeekerPodRecord* p = pod(0, {0, 0, -4096});
    const i32 gauge = g_encroachment_target;
    EXPECT_TRUE(frames_until("the burst", 400, [&] { return !alive(p); }));
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    EXPECT_EQ(shots(9).size(), 1u);
    EXPECT_LT(g_encroachment_target, gauge);

    gauge_percent(50);
    p = pod(0, {0, 0, -4096});
    player_at(0, -30000);  // far: no burst
    const i32 before = g_encroachment_target;
    frame();
    screen_at(&p->target, 300, 0);
    ASSERT_TRUE(frames_until("the homing", 2000, [&] { return !alive(p) || p->header.state == enemy_seeker_pod_state_home; }));
    screen_at(&p->target, 300, 0);
    frame(3);
    EXPECT_FALSE(alive(p));
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_TRUE(shots(9).empty());
    EXPECT_EQ(g_encroachment_target, before);
}

// A destroyed pod scores 100, also as an item carrier, and drops nothing;
// damage that leaves 0 hit points does not destroy it.
TEST_F(SeekerPod, FixedScoreNoItem) {
    for (u32 parameter : {0u, 0x20000000u}) {
        SeekerPodRecord* p = pod(parameter);
        const u32 score = g_players[0].score;
        lock_hit(&p->target, kSeekerPodHitPoints);
        frame();
        EXPECT_EQ(p->target.hit_points, 0);
        EXPECT_EQ(g_enemy_tallies.destroyed, 0);
        shot_hit(&p->shape, 1);
        frame();
        EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, 1) << parameter;
        EXPECT_EQ(g_players[0].score - score, kSeekerPodScore) << parameter;
        EXPECT_TRUE(items().empty()) << parameter;
        frame(3);
        EXPECT_FALSE(alive(p));
    }
}

// Variant 2 homes for half of variant 0's time: (rank / 4 + 180) frames.
TEST_F(SeekerPod, HomingTimeByVariant) {
    g_rank = 64;
    struct Case {
        u32 variant;
        i16 home_time;
    } cases[] = {{0, 196}, {2, 98}};
    for (const Case& c : cases) {
        // Variant 2 starts from a world position; the harness's camera is
        // the identity.
        SeekerPodRecord* p = pod(c.variant, {0, 20000, -8192});
        player_at(0, -35000);  // far: the homing runs out its time
        frames_in(p, enemy_seeker_pod_state_fall, 300);
        ASSERT_EQ(p->header.state.get(), enemy_seeker_pod_state_home) << c.variant;
        EXPECT_EQ(p->home_time, c.home_time);
        i32 homing = 0;
        ASSERT_TRUE(frames_until("the burst", 400, [&] { return p->header.state != enemy_seeker_pod_state_home; }, [&] {
            screen_at(&p->target, 0, 0);
            frame();
            ++homing;
        })) << c.variant;
        // Timer 0 .. home time, then the burst.
        EXPECT_EQ(homing, c.home_time + 1) << c.variant;
        EXPECT_EQ(g_enemy_tallies.escaped, 1) << c.variant;
    }
}

// The generator: count 5 in formation 3 places its children at the
// formation's points; a formation above 4 or a count of 6 spawns nothing.
TEST_F(SeekerPod, GeneratorFormations) {
    struct Case {
        u32 parameter;
        size_t children;
    } cases[] = {{1 | 5 << 8 | 3 << 16, 5}, {1 | 5 << 8 | 5 << 16, 0}, {1 | 6 << 8 | 1 << 16, 0}, {1 | 2 << 8, 2}};
    for (const Case& c : cases) {
        stage(kStage5);
        model_file(kSeekerPodModelFile, 3);
        spawn(kind_generator_id(kSeekerPodRows[kSeekerPodStage5]), {}, c.parameter, 1);
        frame(12);
        const auto children = enemies(kind_type_id(kSeekerPodRows[kSeekerPodStage5]));
        EXPECT_EQ(children.size(), c.children) << std::hex << c.parameter;
        if (c.parameter == (1 | 5 << 8 | 3 << 16) && children.size() == 5) {
            EXPECT_EQ(g_enemy_tallies.appeared, 5);
        }
    }
    // Formation 3's points, one child each, in order.
    stage(kStage5);
    spawn(kind_generator_id(kSeekerPodRows[kSeekerPodStage5]), {}, 1 | 5 << 8 | 3 << 16, 1);
    std::vector<EnemyRecord*> seen;
    std::vector<std::pair<i32, i32>> at;
    for (int n = 0; n < 12; ++n) {
        frame();
        for (EnemyRecord* e : enemies(kind_type_id(kSeekerPodRows[kSeekerPodStage5])))
            if (std::find(seen.begin(), seen.end(), e) == seen.end()) {
                seen.push_back(e);
                at.push_back({e->position[0], e->position[1]});
            }
    }
    const i32 points[5][2] = {{0, 49152}, {-12288, 32768}, {12288, 32768}, {-24576, 65536}, {24576, 65536}};
    ASSERT_EQ(at.size(), 5u);
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_NEAR(at[i].first, points[i][0], 1024) << i;
        EXPECT_NEAR(at[i].second, points[i][1], 1024) << i;
    }
}

// Variant 1 drops straight down the view at 768 a frame (x and z held) for
// its life (parameter bits 4-15), then falls toward the plane with a random
// sideways drift, as the falling variant does.
TEST_F(SeekerPod, TheDropRunsItsLifeThenFalls) {
    SeekerPodRecord* p = pod(1 | 20 << 4);
    EnemyRecord& e = p->header;
    ASSERT_EQ(e.state.get(), enemy_seeker_pod_state_drop);
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const i32 x = e.position[0], y = e.position[1], z = e.position[2];
        screen_at(&p->target, 0, 0);
        frame();
        EXPECT_EQ(e.state.get(), enemy_seeker_pod_state_drop);
        EXPECT_EQ(e.position[0], x);
        EXPECT_EQ(e.position[1], y - 768);
        EXPECT_EQ(e.position[2], z);
        EXPECT_EQ(p->life, 19 - i);
    }
    const i32 z = e.position[2];
    screen_at(&p->target, 0, 0);
    frame();
    EXPECT_EQ(e.state.get(), enemy_seeker_pod_state_fall);
    EXPECT_EQ(e.velocity[2], 128 + 128 / 16) << "the fall ran at once, gaining a 16th in the depth";
    EXPECT_EQ(e.position[2], z + e.velocity[2]);
    EXPECT_LE(e.velocity[1], -128);
    EXPECT_GE(e.velocity[1], -128 - 255);
    EXPECT_GE(e.velocity[0], -127);
    EXPECT_LE(e.velocity[0], 128);
    EXPECT_NE(e.velocity[0], 0) << "a random sideways drift (this seed's draw)";
}

}  // namespace
