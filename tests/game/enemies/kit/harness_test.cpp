// The kind harness's own settings and fixtures, as the kind tests rely on
// them.
#include <gtest/gtest.h>

#include <string>

#include "game/bosses/boss_framework.h"
#include "game/enemies/kinds/enemy_f4.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "tests/support/kind_harness.h"

namespace {

class Harness : public test_support::KindHarness {};

// The k-th allocation fails: here the second F4's model build, which ends
// that F4 uncounted while the first builds.
TEST_F(Harness, AnAllocationFailsOnCallK) {
    model_file(61, 1);
    const u32 f4 = kind_type_id(kF4Rows[kF4Stage1]);
    fail_allocation(2);
    EnemyRecord* first = spawn(f4, {0, 0, -32768}, 0x0100);
    EnemyRecord* second = spawn(f4, {0, 0, -32768}, 0x0100);
    frame();
    EXPECT_TRUE(alive(first));
    EXPECT_FALSE(alive(second));
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    EnemyRecord* third = spawn(f4, {0, 0, -32768}, 0x0100);
    frame();
    EXPECT_TRUE(alive(third)) << "one failure only";
}

// A fake carrier lives on the enemy heap: handles reach it, and it runs the
// state given (none: it idles).
TEST_F(Harness, AFakeCarrierIsReachedByHandleAndRunsItsState) {
    struct Carrier {
        EnemyRecord header;
        i32 runs;
    };
    auto* idle = fake_carrier<Carrier>();
    auto* busy = fake_carrier<Carrier>(+[](void* r) {
        ++static_cast<Carrier*>(r)->runs;
        return 0;
    });
    ObjectHandle h{};
    enemy_handle_store(&h, &busy->header);
    EXPECT_EQ(enemy_from_handle(&h), &busy->header);
    frame(3);
    EXPECT_TRUE(alive(idle));
    EXPECT_EQ(busy->runs, 3);
    EXPECT_EQ(enemies(kFakeCarrierType).size(), 2u);
}

TEST_F(Harness, SettingsReachTheWordsTheKindsRead) {
    follow_x(8192);
    EXPECT_EQ(g_camera_state.follow_value, 8192);
    EXPECT_EQ(g_camera_state.eye_offset_x_gu, 256);
    camera_step(1, 2, 3);
    EXPECT_EQ(g_camera_state.motion[2], 3);
    gauge_percent(90);
    EXPECT_EQ(g_encroachment, 90 * kGaugeOnePercent);
    EXPECT_EQ(g_encroachment_percent, 90);
    encroachment_tier(2);
    EXPECT_EQ(g_encroachment_tier, 2);
    end_flag(1);
    EXPECT_EQ(g_end_flag, 1);
    sight_window(100, -20, 64, 48);
    EXPECT_EQ(g_players[0].sight_width, 64);
    struct Owner {
        BossWork head;
        i32 word;
    };
    Owner* owner = fake_boss<Owner>();
    EXPECT_EQ(g_boss_work.get(), &owner->head);
    EXPECT_EQ(owner->word, 0);
}

// The game's camera: its matrices from the position and turn given, no
// longer the identity.
TEST_F(Harness, TheGamesCameraReplacesTheIdentity) {
    game_camera({32 * 100, 32 * 200, 32 * 300}, {0, 0, 0x400});
    EXPECT_EQ(g_camera_matrix.t[0], -100);
    EXPECT_EQ(g_camera_matrix.t[2], -300);
    EXPECT_EQ(g_camera_matrix.m[0][1], 4096) << "a quarter turn about z";
    EXPECT_EQ(g_camera_state.follow_value, 0);
    EXPECT_NE(g_eye_matrix.m[1][1], 4096) << "the eye pitch";
}

// A target of the fixture's own: a sphere and a lock-on record at its
// position, summing the damage its runs read.
struct Dummy {
    EnemyRecord header;
    CollisionShape shape;
    LockTarget target;
    i32 shot_damage, lock_damage;
};
i32 dummy_run(void* record) {
    auto& d = *static_cast<Dummy*>(record);
    d.shot_damage += d.shape.damage;
    d.lock_damage += d.target.damage;
    shape_submit_sphere(&d.shape);
    target_update(&d.target);
    return 0;
}

// Player 1's own bolt and laser reach a target through the collision pass
// and the lock-on system: the damage stated, read on the target's next run.
// A shape the pass does not test, or a target behind the eye, is never hit,
// and the failure names it.
TEST_F(Harness, RealShotsAndLocksHitOnlyWhatThePassAndTheSightFind) {
    auto dummy = [&](LongVector at) {
        auto* d = fake_carrier<Dummy>(dummy_run);
        d->header.position[0] = at.x, d->header.position[1] = at.y, d->header.position[2] = at.z;
        auto* position = reinterpret_cast<LongVector*>(d->header.position);
        shape_init_sphere(&d->shape, position, 1024);
        target_init(&d->target, position, 2000, 14);
        return d;
    };
    Dummy* d = dummy({12000, 8000, 0});
    play_frame();
    const u32 score = g_players[0].score;
    ASSERT_TRUE(real_shot("the dummy", &d->shape, 300));
    EXPECT_EQ(d->shape.damage, 300) << "what the pass dealt";
    play_frame();
    EXPECT_EQ(d->shot_damage, 300);
    ASSERT_TRUE(real_lock("the dummy", &d->target));
    play_frame();
    EXPECT_EQ(d->lock_damage, kLockHitPoints);
    EXPECT_EQ(g_players[0].score - score, kLaserContactPoints);

    d->shape.flags |= kShapeNoWeaponTest;
    play_frame();
    const ::testing::AssertionResult untested = real_shot("the dummy", &d->shape, 1);
    EXPECT_FALSE(untested);
    EXPECT_NE(std::string(untested.message()).find("the dummy: a bolt"), std::string::npos) << untested.message();
    EXPECT_EQ(d->shot_damage, 300);

    Dummy* behind = dummy({0, 0, -100000});
    play_frame();
    const ::testing::AssertionResult shot = real_shot("the one behind", &behind->shape, 1);
    const ::testing::AssertionResult lock = real_lock("the one behind", &behind->target);
    EXPECT_FALSE(shot);
    EXPECT_FALSE(lock);
    EXPECT_NE(std::string(shot.message()).find("the one behind"), std::string::npos) << shot.message();
    EXPECT_NE(std::string(lock.message()).find("the one behind: took no lock"), std::string::npos) << lock.message();
    EXPECT_EQ(behind->lock_damage, 0);
}

}  // namespace
