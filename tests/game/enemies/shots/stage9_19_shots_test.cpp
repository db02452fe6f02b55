// Stage 19's energy sphere and looping mine, stage 9's tethered orb with its
// chains and the lightning bolt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/shots/energy_sphere.h"
#include "game/enemies/shots/lightning_bolt.h"
#include "game/enemies/shots/tethered_orb.h"
#include "game/play/effects/effects.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/lock/lock_on.h"
#include "game/runtime/random.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"
#include "tests/support/listed_heap_fake.h"

namespace {

class Stage19 : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage19);
    }
    void TearDown() override {
        lock_dummy_target_off();
        StageShotTest::TearDown();
    }
};

// At rank 64 the sphere holds 8 x 512 + 14,335 hit points through the dummy
// target; it charges for 65 frames, rolls at the player, and dies with its
// score when the hit points run out.
TEST_F(Stage19, TheSphereChargesRollsAndDies) {
    player_at(0, -30000);
    auto* e = fire<EnergySphereRecord>(stage_type_id(kS19EnergySphere), {0, 0, 0});
    shot_frame();
    EXPECT_EQ(g_lock_dummy_mode, 1);
    EXPECT_EQ(g_lock_dummy_target.hit_points, 18431);
    shot_frame(65);
    EXPECT_EQ(e->phase, kSphereCharge);
    shot_frame();
    EXPECT_EQ(e->phase, kSphereRoll);
    EXPECT_EQ(e->header.angle, 0xC000);
    shot_frame(3);
    EXPECT_LT(e->header.velocity[1], 0);
    // Fire poured in slows it: the glow holds its speed back.
    const i32 free_speed = -e->header.velocity[1];
    lock_hit(&g_lock_dummy_target, 200);
    shot_frame();
    EXPECT_EQ(e->glow, 800 - 224);
    shot_frame();
    EXPECT_LT(-e->header.velocity[1], free_speed + 64);
    lock_hit(&g_lock_dummy_target, 20000);
    shot_frame();
    EXPECT_EQ(e->phase, kSphereDie);
    EXPECT_TRUE(frames_until("its end", 200, [&] { return !alive(e); }, [&] { shot_frame(); }));
    EXPECT_EQ(g_lock_dummy_mode, 0);
}

// The player's shots wear it down through its shape as the locks do: four
// glow a hit point, and its score when they run out.
TEST_F(Stage19, ShotsWearTheSphereDownToo) {
    player_at(0, -30000);
    auto* e = fire<EnergySphereRecord>(stage_type_id(kS19EnergySphere), {0, 0, 0});
    shot_frame(3);
    const i32 hit_points = g_lock_dummy_target.hit_points;
    const i16 glow = e->glow;
    shot_hit(&e->shape, 100);
    shot_frame();
    EXPECT_EQ(g_lock_dummy_target.hit_points, hit_points - 100);
    EXPECT_GT(e->glow, glow);
    const u32 score = g_players[0].score;
    shot_hit(&e->shape, hit_points);
    shot_frame();
    EXPECT_EQ(e->phase, kSphereDie);
    EXPECT_EQ(g_players[0].score - score, 73900u) << "the stage-19 energy sphere's score";
}

// It rolls at the player wherever the player is, its hit sphere as large
// as it has grown (64 units a step of its size).
TEST_F(Stage19, TheSphereRollsTowardThePlayerAtItsSize) {
    for (i32 x : {-30000, 30000}) {
        SCOPED_TRACE(x);
        player_at(x, -30000);
        auto* e = fire<EnergySphereRecord>(stage_type_id(kS19EnergySphere), {0, 0, 0});
        shot_frame(70);
        ASSERT_EQ(e->phase, kSphereRoll);
        EXPECT_EQ(e->shape.sphere.radius, e->size * 64);
        EXPECT_GT(e->size, 0);
        shot_frame(5);
        EXPECT_EQ(e->header.position[0] > 0, x > 0);
        EXPECT_NE(e->header.velocity[0], 0);
        EXPECT_EQ(e->header.velocity[0], e->header.velocity[1] * (x > 0 ? -1 : 1));
        e->header.state = nullptr;
        lock_dummy_target_off();
        shot_frame();
    }
}

// The cycle uploads the first 15 of its 29 colours, rotated by its index,
// at (769, 283), and counts the index down through 28..0.
TEST_F(Stage19, ThePaletteCycleUploadsFifteenColours) {
    g_sphere_cycle_index[kSphereCycleStage19] = 28;
    g_sphere_cycle_index[kSphereCycleStage9] = 5;
    sphere_palette_cycle();
    for (i32 i = 0; i < 15; ++i)
        EXPECT_EQ(vram_read(769 + i, 283), g_sphere_cycle_palette[(i + 28) % 29]) << i;
    EXPECT_EQ(g_sphere_cycle_index[kSphereCycleStage19], 27);
    EXPECT_EQ(g_sphere_cycle_index[kSphereCycleStage9], 5);
    g_sphere_cycle_index[kSphereCycleStage19] = 0;
    sphere_palette_cycle();
    EXPECT_EQ(g_sphere_cycle_index[kSphereCycleStage19], 28);
    orb_palette_cycle();
    EXPECT_EQ(vram_read(769, 283), g_sphere_cycle_palette[5]);
    EXPECT_EQ(g_sphere_cycle_index[kSphereCycleStage9], 4);
}

// Parameter 0: out between 4,096 and 36,863 units, a loop of 150 frames,
// then one bullet and the end.
TEST_F(Stage19, TheLoopingMineFliesLoopsAndFires) {
    auto* m = fire<LoopingMineRecord>(stage_type_id(kS19LoopingMine), {0, 0, 0}, 0, 0xC000, 4);
    shot_frame();
    EXPECT_GE(m->full, 4096);
    EXPECT_LE(m->full, 36863);
    EXPECT_EQ(m->loop_frames, 150);
    EXPECT_EQ(m->hit_points, 64 + 220);
    ASSERT_TRUE(frames_until("the loop", 400, [&] { return m->phase != kLoopOut; }, [&] { shot_frame(); }));
    ASSERT_EQ(m->phase, kLoopLoop);
    int looped = 0;
    ASSERT_TRUE(frames_until("the loop's end", 400, [&] { return !alive(m) || m->phase != kLoopLoop; }, [&] {
        shot_frame();
        ++looped;
        // The loop: a circle in y and z about where the flight out ended,
        // its radius growing by 128 a frame.
        if (m->phase == kLoopLoop) {
            EXPECT_EQ(m->radius, std::min(128 * looped, 32768));
            const double r = std::hypot(m->header.position[1] - m->full, m->header.position[2] - m->centre_z);
            EXPECT_NEAR(r, m->radius, m->radius / 32 + 2) << looped;
        }
    }));
    EXPECT_EQ(looped, 150);  // from the frame the loop began
    shot_frame();
    EXPECT_FALSE(alive(m));
    EXPECT_EQ(shots(kShotStretchingBeam).size(), 1u);
}

// Shot down through its box (rank + 220 hit points), the looping mine
// scores 50 and goes up in a small puff the next frame; one that meets the
// player does the same, counted for the special attack. A hit it survives
// leaves it flying.
TEST_F(Stage19, TheLoopingMineExplodesShotDownOrOnThePlayer) {
    auto* m = fire<LoopingMineRecord>(stage_type_id(kS19LoopingMine), {0, 30000, 0}, 0, 0xC000, 4);
    player_at(0, -60000);
    shot_frame(3);
    const u32 score = g_players[0].score;
    shot_hit(&m->box, m->hit_points);
    shot_frame();
    EXPECT_TRUE(alive(m));
    EXPECT_EQ(m->hit_points, 0);
    shot_hit(&m->box, 1);
    shot_frame();
    EXPECT_EQ(g_players[0].score - score, 50u);
    EXPECT_EQ(m->header.cancel_state.get(), nullptr);
    shot_frame();
    EXPECT_FALSE(alive(m));
    EXPECT_EQ(effects(kEffectSmokePuff).size(), 1u);

    m = fire<LoopingMineRecord>(stage_type_id(kS19LoopingMine), {0, 30000, 0}, 0, 0xC000, 4);
    shot_frame(2);
    g_special_tally = 0;
    PlayerRecord& p = g_players[0];
    p.body_right = m->header.position[0] + 4096, p.body_width = 8192;  // its body around the mine
    p.body_top = m->header.position[1] + 4096, p.body_height = 8192;
    p.body_hit = 1;
    shot_frame(2);
    EXPECT_FALSE(alive(m));
    EXPECT_EQ(g_special_tally, 1);
    EXPECT_EQ(effects(kEffectSmokePuff).size(), 2u);
    p.body_hit = 0;
}

class Stage9 : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage9);
        owner_ = fake_owner<Anchors>();
        for (i32 k = 0; k < 4; ++k) {
            owner_->points[k][0] = -30000 + 20000 * k;
            owner_->points[k][1] = 30000;
        }
    }
    void TearDown() override {
        lock_dummy_target_off();
        StageShotTest::TearDown();
    }
    TetheredOrbRecord* hold(u32 mask, u32 hold_frames = 0) {
        auto* o = fire<TetheredOrbRecord>(stage_type_id(kS9TetheredOrb), {0, 0, 0}, mask | hold_frames << 16);
        for (i32 k = 0; k < 4; ++k) o->anchors[k] = owner_->points[k];
        return o;
    }
    struct Anchors {
        i32 points[4][3];
    };
    Anchors* owner_ = nullptr;
};

// Two anchors are too few: the orb ends at once.
TEST_F(Stage9, AnOrbWithTwoAnchorsEndsAtOnce) {
    TetheredOrbRecord* o = hold(0x3);
    shot_frame(3);
    EXPECT_FALSE(alive(o));
    EXPECT_EQ(effects(kEffectShotBurst).size(), 1u);
}

// With its chains grown it swells and takes 8 x 512 + 24,575 hit points at
// rank 64; clearing a mask bit while three chains hold it collapses it.
TEST_F(Stage9, TheOrbSwellsOnceItsChainsHoldAndCollapsesWhenOneIsCut) {
    TetheredOrbRecord* o = hold(0x7);
    shot_frame(2);
    ASSERT_EQ(o->header.state, tethered_orb_run);
    ASSERT_EQ(shots(stage_type_id(kS9LightningChain)).size(), 3u);
    ASSERT_TRUE(frames_until("the swell", 200, [&] { return o->phase != kOrbWaiting; }, [&] { shot_frame(); }));
    ASSERT_EQ(o->phase, kOrbSwell);
    EXPECT_EQ(g_lock_dummy_target.hit_points, 28671);
    for (const ShotRecord* s : shots(stage_type_id(kS9LightningChain)))
        EXPECT_EQ(reinterpret_cast<const LightningChainRecord*>(s)->phase, kChainHold);
    o->chain_mask = 0x3;
    shot_frame();
    EXPECT_EQ(o->phase, kOrbCollapse);
    EXPECT_EQ(o->chains[2].slot, kNoSlot);
    EXPECT_TRUE(frames_until("the orb's end", 400, [&] { return !alive(o); }, [&] { shot_frame(); }));
    shot_frame(40);
    EXPECT_TRUE(shots(stage_type_id(kS9LightningChain)).empty());
}

// Swollen, it rolls at player 1 with its chains holding on to it, until a
// lock kill collapses it with its score.
TEST_F(Stage9, TheSwollenOrbRollsAtThePlayerOnItsChainsUntilShotDown) {
    player_at(-40000, -30000);
    TetheredOrbRecord* o = hold(0x7);
    ASSERT_TRUE(frames_until("the roll", 400, [&] { return o->phase == kOrbRoll; }, [&] { shot_frame(); }));
    shot_frame(40);
    ASSERT_EQ(o->phase, kOrbRoll);
    EXPECT_LT(o->header.position[0], -4000);
    EXPECT_LT(o->header.position[1], -4000);
    const auto chains = shots(stage_type_id(kS9LightningChain));
    ASSERT_EQ(chains.size(), 3u);
    for (const ShotRecord* s : chains) {
        const auto* c = reinterpret_cast<const LightningChainRecord*>(s);
        EXPECT_EQ(c->target[0], o->header.position[0]);
        EXPECT_EQ(c->target[1], o->header.position[1]);
    }
    const u32 score = g_players[0].score;
    lock_hit(&g_lock_dummy_target, 30000);
    shot_frame();
    EXPECT_EQ(o->phase, kOrbCollapse);
    EXPECT_EQ(g_players[0].score - score, 1700u);
    EXPECT_TRUE(frames_until("the orb's end", 400, [&] { return !alive(o); }, [&] { shot_frame(); }));
    EXPECT_EQ(g_lock_dummy_mode, 0);
}

// A chain whose target stays beyond its reach stops after 8 segments and
// counts as reached.
TEST_F(Stage9, AChainOutOfReachStopsAfterEightSegments) {
    auto* c = fire<LightningChainRecord>(stage_type_id(kS9LightningChain), {0, 0, 0}, 0, 0x4000);
    c->root = owner_->points[1];
    shot_frame();
    c->target[0] = 0;
    c->target[1] = 1000000;
    shot_frame(12);
    EXPECT_EQ(c->joint_count, 8);
    EXPECT_EQ(c->reached, 1);
}

class Lightning : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage9);
    }
    LightningBoltRecord* strike(u32 parameter, LongVector at = {0, 60000, 0}) {
        return fire<LightningBoltRecord>(stage_type_id(kS9LightningBolt), at, parameter);
    }
};

// Side index 2 puts the target point 9,216 units beside the player, across
// the line from the bolt's start.
TEST_F(Lightning, TheTargetLiesBesideThePlayer) {
    player_at(0, 0);
    LightningBoltRecord* b = strike(2u << 8);
    shot_frame();
    ASSERT_EQ(b->header.state, lightning_bolt_strike);
    const i32 d = std::abs(b->target_point[0]);
    EXPECT_NEAR(d, 9216, 2);
    EXPECT_NEAR(b->target_point[1], 0, 2);
    EXPECT_TRUE(frames_until("the bolt's end", 200, [&] { return !alive(b); }, [&] { shot_frame(); }));
}

// The bolt hurts along its whole length: while it lingers (its samples
// stand still) a player on the middle of its ribbon is hit.
TEST_F(Lightning, ItHurtsAlongItsLength) {
    player_at(0, 0);
    LightningBoltRecord* b = strike(0);
    ASSERT_TRUE(frames_until("the linger", 200, [&] { return b->header.state == lightning_bolt_linger; }, [&] { shot_frame(); }));
    shot_frame();
    const LightningSample* s = b->samples.get();
    player_boxes((s[7].projected[0] + s[8].projected[0]) / 2, (s[7].projected[1] + s[8].projected[1]) / 2, 256);
    shot_frame();
    collision_run();
    EXPECT_NE(b->shape.result & kShapeHitBody1, 0);
    player_boxes(s[7].projected[0] + 40000, s[7].projected[1] + 40000, 256);
    shot_frame();
    collision_run();
    EXPECT_EQ(b->shape.result & kShapeHitBody1, 0);
}

// Fading, it still hurts while bright: its brightness falls to 232 / 256
// a frame, and from below 161 (the fifth frame; the first runs on the
// linger's last) it no longer hits.
TEST_F(Lightning, ItHurtsWhileItFadesBright) {
    player_at(0, 0);
    LightningBoltRecord* b = strike(0);
    ASSERT_TRUE(frames_until("the fade", 300, [&] { return b->header.state == lightning_bolt_fade; }, [&] { shot_frame(); }));
    // On the head, which stands still while the tail draws in.
    const LightningSample* s = b->samples.get();
    player_boxes(s[0].projected[0], s[0].projected[1], 256);
    for (int f = 1; f <= 5; ++f) {
        SCOPED_TRACE(f);
        b->shape.result = 0;
        shot_frame();
        collision_run();
        ASSERT_EQ(b->header.state, lightning_bolt_fade);
        EXPECT_EQ((b->shape.result & kShapeHitBody1) != 0, f <= 3) << b->brightness;
    }
}

// With player 1 inactive the bolt goes straight into the fly-off; the
// cancel mode leaves it alone.
TEST_F(Lightning, AnInactivePlayerSendsItOff) {
    g_players[0].active = 0;
    LightningBoltRecord* b = strike(0, {0, 20000, 0});
    shot_frame();
    EXPECT_EQ(b->header.state, lightning_bolt_fly_off);
    shot_pool_cancel_all();
    shot_frame();
    EXPECT_TRUE(alive(b));
    EXPECT_NE(b->header.state, lightning_bolt_strike);
    shot_frame();
    EXPECT_EQ(b->header.cancel_state, b->header.state);
}

// A buffer that cannot be had frees the other, and the bolt ends unseen;
// the jag's seed is 884,165 for a generator value of 0.
TEST_F(Lightning, AFailedBufferFreesTheOther) {
    const int before = test_support::g_alloc_live;
    fail_allocation(2);
    LightningBoltRecord* b = strike(0);
    shot_frame();
    EXPECT_FALSE(alive(b));
    EXPECT_EQ(test_support::g_alloc_live, before);

    // The state whose next value is 0.
    u32 inverse = 1;
    for (int i = 0; i < 5; ++i) inverse *= 2 - 214013u * inverse;
    g_library_rand_state = (0u - 2531011u) * inverse;
    EXPECT_EQ(lightning_bolt_jag_seed(), 884165u);
    EXPECT_NE(lightning_bolt_jag_seed(), 884165u);
}

}  // namespace
