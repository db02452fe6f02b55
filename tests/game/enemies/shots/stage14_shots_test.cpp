// Stage 14's sprite shots and effects, burst missile and spiral seed.
#include <gtest/gtest.h>

#include <vector>
#include "game/enemies/shots/burst_missile.h"
#include "game/enemies/shots/enemy_shots.h"
#include "game/enemies/shots/spiral_seed.h"
#include "game/enemies/shots/stage14_launcher.h"
#include "game/enemies/shots/stage14_sprites.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/lock_on.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/lock_slots.h"

namespace {

class Stage14Shots : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage14);
        g_gun_matrix = nullptr;
    }
    void TearDown() override {
        g_gun_matrix = nullptr;
        StageShotTest::TearDown();
    }
};

// A bolt follows the gun matrix given at its first run (from the gun's
// origin along its axis, turned back a quarter turn); without one it keeps
// the spawn's position and heading; bit 24 keeps it still.
TEST_F(Stage14Shots, GunBoltsFlyAlongTheGunOrAsSpawned) {
    auto* plain = fire<GunBoltRecord>(stage_type_id(kS14GunBolt), {1000, 2000, 0}, 0, 0x4000, 1, u16(-80));
    auto* still = fire<GunBoltRecord>(stage_type_id(kS14GunBolt), {1000, 2000, 0}, kGunBoltStill, 0x4000, 1);
    shot_frame(2);
    EXPECT_EQ(plain->header.angle, 0x4000);
    EXPECT_EQ(plain->header.position[0], 1000);
    EXPECT_GT(plain->header.position[1], 2000);
    EXPECT_EQ(plain->header.speed, g_shot_speeds.rows[4][1] * 2816 / 4096);
    EXPECT_EQ(still->header.position[1], 2000);
    EXPECT_EQ(still->header.cancel_state.addr, 0u);

    static Matrix gun{};
    gun.m[0][0] = gun.m[1][1] = gun.m[2][2] = 4096;
    gun.t[0] = 64;  // geometry units: the gun's origin at x = 2,048
    g_gun_matrix = &gun;
    auto* aimed = fire<GunBoltRecord>(stage_type_id(kS14GunBolt), {0, 0, 0}, kGunBoltStill, 0, 1);
    shot_frame(2);
    EXPECT_EQ(aimed->header.position[0], 2048);
    EXPECT_EQ(aimed->counter, 0);
}

// A fast bolt flies its heading on both axes at half its class's speed,
// offers its hit sphere every frame, and ends once out of the view.
TEST_F(Stage14Shots, AFastBoltFliesItsHeadingUntilOutOfView) {
    auto* fast = fire<GunBoltRecord>(stage_type_id(kS14GunBolt), {0, 0, 0}, kGunBoltFast, 0x2000, 1, u16(-80));
    shot_frame();
    EXPECT_EQ(fast->header.speed, g_shot_speeds.rows[4][1] * 2048 / 4096);
    int frames = 0;
    ASSERT_TRUE(frames_until("its leave", 2000, [&] { return !alive(fast); }, [&] {
        const i32 x = fast->header.position[0], y = fast->header.position[1];
        g_shape_buffer.used = 0;
        shot_frame();
        ++frames;
        if (!alive(fast)) return;
        EXPECT_GT(fast->header.position[0], x) << frames;
        EXPECT_GT(fast->header.position[1], y) << frames;
        EXPECT_GT(g_shape_buffer.used, 0) << frames;
    }));
    EXPECT_GT(frames, 10);
}

// A glow sprite lives while it is fed; the first run without the mark
// ends it, also the first run after its start.
TEST_F(Stage14Shots, GlowSpritesLiveWhileFed) {
    const u32 id = tail_effect_id(kS14GlowSprite, kS14EffectTail);
    auto* unfed = reinterpret_cast<GlowSpriteRecord*>(spawn_effect(id));
    auto* fed = reinterpret_cast<GlowSpriteRecord*>(spawn_effect(id));
    effect_frame();
    EXPECT_EQ(fed->fed, kGlowStarted);
    fed->fed = kGlowFed;
    effect_frame();
    EXPECT_FALSE(alive(unfed));
    EXPECT_TRUE(alive(fed));
    EXPECT_EQ(fed->fed, kGlowShown);
    effect_frame();
    EXPECT_FALSE(alive(fed));
}

TEST_F(Stage14Shots, TheDriftingFlashEndsWithItsScript) {
    const LongVector at{0, 0, 0}, v{256, 0, 0};
    EffectRecord* f = spawn_effect_at(tail_effect_id(kS14DriftingFlash, kS14EffectTail), &at, &v, 4096, 0);
    ASSERT_NE(f, nullptr);
    effect_frame();
    EXPECT_EQ(f->state, flash_sprite_run);
    effect_frame();
    EXPECT_EQ(f->second[0], 256 - 256 / 16);  // each run takes a sixteenth
    int runs = 1;
    ASSERT_TRUE(frames_until("its end", 99, [&] { return !alive(f); }, [&] {
        effect_frame();
        ++runs;
    }));
    EXPECT_EQ(runs, 21);  // ten frames of two steps, then the end
}

class BurstMissile : public Stage14Shots {
protected:
    void SetUp() override {
        Stage14Shots::SetUp();
        models_at(kStage14BossFile, {kBurstMissileModelEntry});
    }
    BurstMissileRecord* launch(LongVector at, u32 parameter, i16 speed_class = 2, u16 heading = 0) {
        return fire<BurstMissileRecord>(stage_type_id(kS14BurstMissile), at, parameter, heading, speed_class, 0);
    }
    // The bullets' angles in the order they were fired.
    static std::vector<u16> bullet_angles() {
        std::vector<u16> out;
        for (const ShotRecord* s : shots(kShotSpinningBullet)) out.push_back(s->angle);
        return out;
    }
};

// Parameter 0 in the fly-in mode: a flight of 1,024 units, then four
// bullets of class 2 at the player's direction - 6,144, 0, + 6,144 and
// + 12,288.
TEST_F(BurstMissile, FlyInBurstsIntoAnAimedFan) {
    player_at(0, -40000);
    BurstMissileRecord* m = launch({0, 10000, 0}, 0, 1000, 0xC000);  // flying down at the player
    shot_frame();
    ASSERT_EQ(m->header.state, burst_missile_fly_in);
    EXPECT_EQ(m->second_turn, 1024 * 32 / 1000);
    ASSERT_TRUE(frames_until("the burst", 100, [&] { return m->header.state != burst_missile_fly_in; }, [&] { shot_frame(); }));
    EXPECT_EQ(m->header.state, object_end_free_model_at52);
    const std::vector<ShotRecord*> bullets = shots(kShotSpinningBullet);
    ASSERT_EQ(bullets.size(), 4u);
    const u16 aim = 0xC000;  // straight down the screen to the player
    EXPECT_EQ(bullet_angles(), (std::vector<u16>{u16(aim - 6144), aim, u16(aim + 6144), u16(aim + 12288)}));
    for (const ShotRecord* s : bullets) {
        EXPECT_EQ(s->speed, g_shot_speeds.rows[4][2]);
        EXPECT_EQ(s->parameter, kShotNoSound | 3u);
    }
    shot_frame();
    EXPECT_FALSE(alive(m));
}

// Flying in it heads down its angle and can be shot down by the player's
// shots: 50 points, its explosion, and no fan.
TEST_F(BurstMissile, FlyingInItCanBeShotDown) {
    player_at(0, -40000);
    BurstMissileRecord* m = launch({0, 10000, 0}, 0, 1000, 0xC000);
    shot_frame(6);
    ASSERT_EQ(m->header.state, burst_missile_fly_in);
    EXPECT_LT(m->header.position[1], 10000);
    EXPECT_EQ(m->header.position[0], 0);
    const u32 score = g_players[0].score;
    const i32 gauge = g_encroachment_target;
    m->box.result = 1;
    m->box.damage = 219 + 1;
    shot_frame();
    EXPECT_EQ(m->header.state, object_end_free_model_at52);
    EXPECT_EQ(g_players[0].score - score, 50u);
    EXPECT_EQ(g_encroachment_target - gauge, -1638) << "the burst missile's kill lowers the gauge";
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u);
    EXPECT_TRUE(shots(kShotSpinningBullet).empty());
}

// Cancelled, it explodes where it is without its fan, lets go of its locks
// and frees its model.
TEST_F(BurstMissile, CancelledItExplodesWithoutItsFan) {
    player_at(0, -40000);
    const int live = test_support::g_alloc_live;
    test_support::PlayerLockSlots slots;
    BurstMissileRecord* m = launch({0, 10000, 0}, 0, 1000, 0xC000);
    shot_frame(3);
    ASSERT_EQ(m->header.state, burst_missile_fly_in);
    slots.lock(&m->target);
    const u32 score = g_players[0].score;
    shot_pool_cancel_all();
    shot_frame(2);  // the cancel state is installed, then runs
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u);
    EXPECT_EQ(target_lock_count(&m->target), 0);
    shot_frame(2);
    EXPECT_FALSE(alive(m));
    EXPECT_TRUE(shots(kShotSpinningBullet).empty());
    EXPECT_EQ(g_players[0].score, score);
    EXPECT_EQ(test_support::g_alloc_live, live);
}

// Rising from below it homes on its target and, at the plane, bursts into
// a ring; locked, it lets go of its locks; a lock kill scores and explodes
// it.
TEST_F(BurstMissile, RisesToThePlaneAndBurstsIntoARing) {
    BurstMissileRecord* m = launch({0, 0, -6000}, 5u << 16);  // five bullets at the player
    shot_frame();
    ASSERT_EQ(m->header.state, burst_missile_rise);
    EXPECT_EQ(m->bullet_count, 5);
    ASSERT_TRUE(frames_until("the burst", 200, [&] { return m->header.state != burst_missile_rise; }, [&] { shot_frame(); }));
    const std::vector<u16> angles = bullet_angles();
    ASSERT_EQ(angles.size(), 5u);
    for (size_t k = 1; k < angles.size(); ++k) EXPECT_EQ(u16(angles[k] - angles[k - 1]), 4096 / 5 * 16);

    stage(kStage14);
    BurstMissileRecord* shot_down = launch({0, 0, -6000}, 0);
    shot_frame(2);
    lock_hit(&shot_down->target, 219);
    shot_frame();
    EXPECT_NE(shot_down->header.state, object_end_free_model_at52) << "alive at exactly 219";
    const u32 score = g_players[0].score;
    lock_hit(&shot_down->target, 1);
    shot_frame();
    EXPECT_EQ(shot_down->header.state, object_end_free_model_at52);
    EXPECT_EQ(g_players[0].score - score, 2 * 50u) << "50, doubled as a lock's first kill";
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u);
    EXPECT_TRUE(shots(kShotSpinningBullet).empty());
}

// Grid selectors 16 to 47 aim at points of the plane; a larger one at
// point 47.
TEST_F(BurstMissile, LargeGridSelectorsAimAtTheLastPoint) {
    BurstMissileRecord* last = launch({0, 0, -6000}, 47);
    BurstMissileRecord* beyond = launch({0, 0, -6000}, 200);
    shot_frame();
    EXPECT_EQ(beyond->target_point[0], last->target_point[0]);
    EXPECT_EQ(beyond->target_point[1], last->target_point[1]);
    EXPECT_EQ(beyond->aim_selector, 0);
}

class SpiralSeed : public Stage14Shots {
protected:
    SpiralSeedRecord* hold(u32 parameter = 0) {
        return fire<SpiralSeedRecord>(stage_type_id(kS14SpiralSeed), {0, 0, 0}, parameter, 0, 5, u16(-40));
    }
    // Lets a waiting seed go and follows it to its end: the frame of each
    // bullet, its angle, and how many sounded.
    struct Spray {
        std::vector<i16> frames;
        std::vector<u16> angles;
        int sounding = 0;
    };
    Spray let_go(SpiralSeedRecord* s) {
        Spray out;
        s->go = 1;
        EXPECT_TRUE(frames_until("the spray", 100, [&] { return s->phase == kSeedFiring; }, [&] { shot_frame(); }));
        for (int i = 0; i < 400 && alive(s); ++i) {
            const u8 before = s->fired;
            const i16 frame = s->counter;
            shot_frame();
            if (s->fired == before) continue;
            // The new bullet is the youngest of its type.
            const ShotRecord* newest = nullptr;
            for (const ShotRecord* b : shots(kShotStretchingBeam))
                if (!newest || u16(b->serial - newest->serial) < 0x8000) newest = b;
            if (!newest) break;
            out.frames.push_back(frame);
            out.angles.push_back(newest->angle);
            out.sounding += (newest->parameter & kShotNoSound) == 0;
        }
        return out;
    }
};

// Parameter 0: 16 bullets one every 8 frames, shrinking by 24 a frame, the
// sound on every fourth; then it ends.
TEST_F(SpiralSeed, DartsThenSpraysItsSpiral) {
    SpiralSeedRecord* s = hold();
    shot_frame();
    EXPECT_EQ(s->count, 16);
    EXPECT_EQ(s->interval, 8);
    EXPECT_EQ(s->shrink_step, 24);
    shot_frame(100);
    EXPECT_EQ(s->phase, kSeedWaiting);
    EXPECT_EQ(s->scale, 65 * 64);  // grown on frames 0 to 64
    s->target[0] = 20000;
    const Spray spray = let_go(s);
    EXPECT_NEAR(s->header.position[0], 20000, 200);
    EXPECT_FALSE(alive(s));
    ASSERT_EQ(spray.frames.size(), 16u);
    for (size_t k = 1; k < spray.frames.size(); ++k) EXPECT_EQ(spray.frames[k] - spray.frames[k - 1], 8);
    EXPECT_EQ(spray.sounding, 4);
}

// The spiral turns one bullet's share of the circle between bullets: one
// way for direction 0, the other for any other direction.
TEST_F(SpiralSeed, TheSpiralTurnsItsOwnWay) {
    for (const u32 direction : {0u, 1u, 9u}) {
        SCOPED_TRACE(direction);
        SpiralSeedRecord* s = hold(direction << 24);
        shot_frame(100);
        ASSERT_EQ(s->phase, kSeedWaiting);
        const Spray spray = let_go(s);
        ASSERT_EQ(spray.angles.size(), 16u);
        for (size_t k = 1; k < spray.angles.size(); ++k) {
            const u16 turn = direction ? u16(spray.angles[k] - spray.angles[k - 1])
                                      : u16(spray.angles[k - 1] - spray.angles[k]);
            EXPECT_EQ(turn, 4096 / 16 * 16);
        }
    }
}

// A seed whose go flag never comes stays at full size until the cancel
// mode bursts it.
TEST_F(SpiralSeed, WaitsForItsOwnerUntilCancelled) {
    SpiralSeedRecord* s = hold(1u << 28);
    shot_frame(300);
    EXPECT_EQ(s->phase, kSeedWaiting);
    EXPECT_EQ(s->scale, 21 * (4096 / 20));
    shot_pool_cancel_all();
    shot_frame(2);
    EXPECT_FALSE(alive(s));
}

}  // namespace
