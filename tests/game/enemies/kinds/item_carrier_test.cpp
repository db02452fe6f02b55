// The item carrier (global enemy type 0).
#include <gtest/gtest.h>

#include <cstdlib>

#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/kinds/item_carrier.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "tests/support/kind_harness.h"

namespace {

class Carrier : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        model_file(kCarrierModelFile, 2);
    }
    ItemCarrierRecord* carrier(u32 parameter = 0x20000000) {
        auto* c = spawn<ItemCarrierRecord>(kEnemyItemCarrier, {}, parameter);
        frame();
        return c;
    }
    // Destroys the pod by a lock and runs the 11 frames of its burst.
    void burst_pod(ItemCarrierRecord* c) {
        lock_hit(&c->pod_target, 512);
        frame();
        ASSERT_EQ(c->damage_stage, kCarrierPodBursting);
        frame(11);
        ASSERT_EQ(c->damage_stage, kCarrierPodGone);
    }
};

TEST_F(Carrier, EntersOnTheSideAwayFromTheFollow) {
    struct Case {
        i32 follow, x;
        i16 side;
    } cases[] = {{0, -27136, -1}, {-1, 27135, 1}, {10000, 10000 - 27136, -1}};
    for (const Case& c : cases) {
        stage(kStage1);
        follow_x(c.follow);
        auto* r = carrier();
        EXPECT_EQ(r->header.position[0], c.x) << c.follow;
        EXPECT_EQ(r->side, c.side) << c.follow;
        EXPECT_EQ(r->header.position[1], -24576);
        EXPECT_EQ(r->header.position[2], 9600);
    }
}

TEST_F(Carrier, SweepsAcrossInAHalfCosine) {
    auto* c = carrier();
    ASSERT_TRUE(frames_until("the sweep", 2000, [&] { return c->move_phase != kCarrierEnter; }));
    const i32 anchor = c->anchor_x;
    frame();  // the sweep's first frames barely move it
    EXPECT_LE(std::abs(c->header.position[0] - anchor), 8);
    ASSERT_TRUE(frames_until("the sweep's frame 261", 2000, [&] { return c->move_phase == kCarrierSweep && c->timer == 261; }));
    EXPECT_EQ(c->header.position[0] - anchor, 49152);  // side -1: toward +x
    frame();
    EXPECT_EQ(c->move_phase, kCarrierLeave);
}

TEST_F(Carrier, ItsRandomGlowsTakeSixteenDrawsInOrder) {
    auto* c = carrier();
    EXPECT_EQ(rand_draws(), 16u);
    u32 s = 1;
    auto draw = [&s] {
        s = s * 214013u + 2531011u;
        return i32((s >> 16) & 32767);
    };
    for (i32 i = 0; i < 4; ++i) EXPECT_EQ(c->glow_radius_phase[i], draw() % 32768 + 8192) << i;
    for (i32 i = 0; i < 4; ++i) EXPECT_EQ(c->glow_radius_step[i], draw() % 256 + 512) << i;
    for (i32 i = 0; i < 4; ++i) EXPECT_EQ(c->glow_pulse[i], (draw() % 256 + 64) * 16) << i;
    for (i32 i = 0; i < 4; ++i) EXPECT_EQ(c->glow_pulse_step[i], draw() % 16 + 4) << i;
    EXPECT_EQ(effects(kEffectLightCone).size(), 4u);
}

TEST_F(Carrier, TheBodyIsImmuneWhileThePodIsThere) {
    auto* c = carrier();
    lock_hit(&c->body_target, 100000);
    shot_hit(&c->body_box, 100000);
    frame();
    EXPECT_EQ(c->body_life, kCarrierBodyLife);
    EXPECT_EQ(c->body_target.hit_points, kCarrierBodyLife);
    // The pod counts its own damage.
    shot_hit(&c->pod_box, 500);
    frame();
    EXPECT_EQ(c->pod_life, 11);
    EXPECT_EQ(c->damage_stage, kCarrierPodPresent);
    // Its lock target's points follow, by shots and by locks alike.
    EXPECT_EQ(c->pod_target.hit_points, 11);
    lock_hit(&c->pod_target, 5);
    frame();
    EXPECT_EQ(c->pod_life, 6);
    EXPECT_EQ(c->pod_target.hit_points, 6);
}

TEST_F(Carrier, ThePodBurstsForElevenFramesAndDropsItemsOneAndTwo) {
    auto* c = carrier();
    const u32 score = g_players[0].score;
    lock_hit(&c->pod_target, 512);
    frame();
    const u32 pod_score = g_players[0].score - score;
    EXPECT_EQ(pod_score, 400u);  // 200 by the first lock's chain factor of 2
    for (int i = 0; i < 10; ++i) {
        // The body's life cannot fall below 1 meanwhile.
        lock_hit(&c->body_target, 7000);
        frame();
        EXPECT_EQ(c->damage_stage, kCarrierPodBursting) << i;
        EXPECT_EQ(c->body_life, 1);
        EXPECT_TRUE(items().empty());
    }
    frame();
    EXPECT_EQ(c->damage_stage, kCarrierPodGone);
    const auto dropped = items();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].kind, 1);
    EXPECT_EQ(dropped[1].kind, 2);
    EXPECT_EQ(g_players[0].score - score, pod_score);  // awarded once
}

// Shots find its boxes where they are: the pod's below the centre while the
// pod is there, and the body's about the centre once it is gone.
TEST_F(Carrier, ShotsFindThePodsBoxThenTheBodys) {
    struct Box {
        i32 dx, dy, dz, width, height, depth;  // the corner from the position
    };
    const auto expect_box = [](const ItemCarrierRecord* c, const CollisionShape& s, const Box& b) {
        EXPECT_TRUE(submitted(&s));
        EXPECT_EQ(s.box.x, c->header.position[0] + b.dx);
        EXPECT_EQ(s.box.y, c->header.position[1] + b.dy);
        EXPECT_EQ(s.box.z, c->header.position[2] + b.dz);
        EXPECT_EQ(s.box.width, b.width);
        EXPECT_EQ(s.box.height, b.height);
        EXPECT_EQ(s.box.depth, b.depth);
    };
    const Box pod{-2512, -7120, -2416, 5024, 5600, 4832}, body{-4320, -1648, -2416, 8640, 6496, 4832};
    auto* c = carrier();
    ASSERT_TRUE(frames_until("the sweep", 2000, [&] { return c->move_phase != kCarrierEnter; }));  // down to the plane
    expect_box(c, c->pod_box, pod);
    burst_pod(c);
    frame();
    expect_box(c, c->body_box, body);
    EXPECT_FALSE(submitted(&c->pod_box));
}

TEST_F(Carrier, TheBodyDropsItsOwnItemAndDiesSlowly) {
    auto* c = carrier(0x20000000);
    burst_pod(c);
    const u32 score = g_players[0].score;
    shot_hit(&c->body_box, 6656);
    frame();
    EXPECT_EQ(c->header.state, item_carrier_dying);
    EXPECT_EQ(g_players[0].score - score, 1000u);
    EXPECT_EQ(items().size(), 3u);
    EXPECT_EQ(items()[2].kind, 2);
    // The kill's frame, 40 more of the fall, the explosion, one frame's wait.
    frame(40);
    EXPECT_EQ(c->header.state, item_carrier_dying);
    frame();
    EXPECT_EQ(c->header.state, kind_end_next_frame<kItemCarrierTail>);
    frame();
    EXPECT_EQ(c->header.state, item_carrier_end);
    frame();
    EXPECT_FALSE(alive(c));
    EXPECT_EQ(vram_read(862, 268), 0x01F5);  // its lights' palette put back
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);  // the gauge does not see it
}

TEST_F(Carrier, LeavingWithoutItsBodyDestroyedDropsNothingMore) {
    auto* c = carrier();
    burst_pod(c);
    ASSERT_TRUE(frames_until("the leave", 2000, [&] { return c->move_phase == kCarrierLeave; }));
    screen_at(&c->body_target, 0, 185);
    frame();
    EXPECT_EQ(c->header.state, kind_end_next_frame<kItemCarrierTail>);
    frame(2);
    EXPECT_FALSE(alive(c));
    EXPECT_EQ(items().size(), 2u);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
}

}  // namespace
