// The homing missile of stages 2 and 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>
#include "game/enemies/shots/homing_missile.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"
#include "tests/support/listed_heap_fake.h"

namespace {

class Missile : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage3);
        model_file(kHomingMissileModelFile, 1);
    }
    HomingMissileRecord* launch(u32 parameter, LongVector at = {0, 20000, 0}) {
        return fire<HomingMissileRecord>(stage_type_id(kHomingMissileShotRow), at, parameter);
    }
    // Frames until the home step has begun (it turns the ribbon on).
    int launch_frames(HomingMissileRecord* m) {
        int n = 0;
        EXPECT_TRUE(frames_until("the ribbon", 300, [&] { return (m->flags & kHomingMissileRibbonOn) != 0; }, [&] {
            shot_frame();
            ++n;
        }));
        return n - 1;
    }
};

TEST_F(Missile, LaunchesForTheFramesOfTheLowByte) {
    struct Case {
        u32 parameter;
        int frames;
    } cases[] = {{0x0000, 30}, {0x4000 | 25, 25}, {0x8000 | 28, 28}, {31, 31}};
    for (const Case& c : cases) {
        HomingMissileRecord* m = launch(c.parameter);
        EXPECT_EQ(launch_frames(m), c.frames) << c.parameter;
        EXPECT_EQ(m->header.state, homing_missile_fly);
    }
}

// The first heading is the high byte of the parameter, and the launch
// drifts along it at 768, losing a 40th a frame on each axis.
TEST_F(Missile, TheLaunchDriftsAlongTheParameterHeading) {
    struct Case {
        u32 heading;
        i32 vx, vy;  // 768 along it
    } cases[] = {{0x4000, 0, 768}, {0x2000, 2896 * 768 / 4096, 2896 * 768 / 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        player_at(0, -1000000);
        HomingMissileRecord* m = launch(c.heading | 10);
        shot_frame();
        EXPECT_NEAR(m->header.velocity[0], c.vx - c.vx / 40, 1);  // the table's cosine, rounded
        EXPECT_NEAR(m->header.velocity[1], c.vy - c.vy / 40, 1);
        EXPECT_EQ(m->header.position[1], 20000 + m->header.velocity[1]);
        EXPECT_NE(m->header.angle, c.heading);  // already turning toward the player below
    }
}

// The homing time, speed and turn limit come from the rank.
TEST_F(Missile, HomesForATimeAndSpeedByRank) {
    struct Case {
        u16 rank;
        i16 frames, speed, limit;
    } cases[] = {{0, 45, 1152, 256}, {128, 53, 1216, 320}};
    for (const Case& c : cases) {
        g_rank = c.rank;
        player_at(-200000, 20000);
        HomingMissileRecord* m = launch(1);
        launch_frames(m);
        EXPECT_EQ(m->speed, c.speed) << c.rank;
        EXPECT_EQ(m->timer, c.frames - 1) << c.rank;  // one frame homed
        // It turns while the time lasts, never faster than the limit; then
        // it keeps its heading whatever the player does.
        int turning = 1, widest = 0;
        u16 heading = m->header.angle;
        for (int i = 0; i < 80; ++i) {
            player_at(i % 2 ? 300000 : -300000, i % 3 ? 300000 : -300000);
            screen_at(&m->target, 0, 0);
            shot_frame();
            const i32 d = std::abs(i16(u16(m->header.angle - heading)));
            widest = std::max(widest, d);
            if (d) turning = i + 2;
            heading = m->header.angle;
        }
        EXPECT_LE(turning, c.frames) << c.rank;
        EXPECT_GT(turning, c.frames - 8) << c.rank;
        EXPECT_LE(widest, c.limit) << c.rank;
        EXPECT_GE(widest, c.limit * 3 / 4) << c.rank;
    }
}

// Homing, it turns after the player where it is now (re-aimed every eighth
// frame), its velocity easing by sixteenths onto the heading at its speed;
// when the homing time is over it flies on straight.
TEST_F(Missile, HomingItsVelocityEasesOntoItsHeading) {
    g_rank = 0;
    player_at(4000000, 20000);
    HomingMissileRecord* m = launch(0x4000 | 10);  // launched upward, turning right
    launch_frames(m);
    ASSERT_LT(i16(m->header.angle), 0x4000);
    player_at(-4000000, 20000);  // the player is now far to the left
    for (int i = 0; i < 100; ++i) {
        screen_at(&m->target, 0, 0);
        shot_frame();
    }
    EXPECT_GT(i16(m->header.angle), 0x4000 + 2048) << "it turned after the player";
    const double heading = u16(m->header.angle) * std::numbers::pi / 32768;
    EXPECT_NEAR(m->header.velocity[0], 1152 * std::cos(heading), 24);
    EXPECT_NEAR(m->header.velocity[1], 1152 * std::sin(heading), 24);
    EXPECT_EQ(m->header.velocity[2], 0);
}

// Its launch sounds, unless the spawn parameter's bit 31 silences it.
TEST_F(Missile, ItsLaunchSoundsUnlessSilenced) {
    launch(0);
    launch(kShotNoSound);
    shot_frame();
    EXPECT_EQ(sounds(), (std::vector<test_support::SoundCall>{{1, 51, false}}));
}

// Its hit box goes to the collision pass every frame, its corner 768
// before the missile's position on each axis.
TEST_F(Missile, ItsHitBoxFollowsIt) {
    HomingMissileRecord* m = launch(0x4000 | 10, {1000, 20000, -500});  // its box across the plane
    for (int i = 0; i < 3; ++i) {
        shot_frame();
        EXPECT_EQ(submitted(), (std::vector<const CollisionShape*>{&m->box})) << i;
        EXPECT_EQ(m->box.box.x, m->header.position[0] - 768);
        EXPECT_EQ(m->box.box.y, m->header.position[1] - 768);
        EXPECT_EQ(m->box.box.z, m->header.position[2] - 768);
    }
}

// Its model is drawn where it flies.
TEST_F(Missile, ItIsDrawnWhereItFlies) {
    HomingMissileRecord* m = launch(0x4000 | 10, {12800, 20480, 0});
    shot_frame(3);
    const i32 x = m->header.position[0] / 256, y = m->header.position[1] / 256;
    const auto points = packet_first_points(m->model, g_packet_buffer_index ^ 1);
    ASSERT_FALSE(points.empty());
    for (const auto& [px, py] : points) {
        EXPECT_NEAR(px, x, 16);
        EXPECT_NEAR(py, y, 16);
    }
}

TEST_F(Missile, StaysUntilAge30WhereverItIs) {
    HomingMissileRecord* m = launch(0);
    for (int i = 0; i < 30; ++i) {
        screen_at(&m->target, 500, 500);
        shot_frame();
        ASSERT_EQ(m->header.state, homing_missile_fly) << i;
    }
    screen_at(&m->target, 180, -140);  // the window's corner: still on screen
    shot_frame();
    ASSERT_EQ(m->header.state, homing_missile_fly);
    screen_at(&m->target, -180, 140);
    shot_frame();
    ASSERT_EQ(m->header.state, homing_missile_fly);
    screen_at(&m->target, 181, 0);
    shot_frame();
    EXPECT_EQ(m->header.state, homing_missile_end);
    EXPECT_TRUE(m->flags & kHomingMissileLeftScreen);
}

TEST_F(Missile, ALockKillScoresAndEndsFiveFramesLater) {
    const int live = test_support::g_alloc_live;
    HomingMissileRecord* m = launch(0);
    shot_frame(3);
    const u32 score = g_players[0].score;
    lock_hit(&m->target, 43 + 1);
    shot_frame();
    EXPECT_EQ(m->header.state, homing_missile_end);
    EXPECT_EQ(g_players[0].score - score, 2 * 50u) << "50, doubled as a lock's first kill";
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u);
    shot_frame(3);  // its end ran on the kill's frame too
    EXPECT_TRUE(alive(m));
    shot_frame();
    EXPECT_FALSE(alive(m));
    EXPECT_EQ(test_support::g_alloc_live, live) << "model and ribbon freed";
}

TEST_F(Missile, ShotsWearItDownToo) {
    HomingMissileRecord* m = launch(0);
    shot_frame();
    shot_hit(&m->box, 43);
    shot_frame();
    EXPECT_EQ(m->target.hit_points, 0);
    EXPECT_EQ(m->header.state, homing_missile_fly);
    shot_hit(&m->box, 1);
    shot_frame();
    EXPECT_EQ(m->header.state, homing_missile_end);
}

TEST_F(Missile, ACancelBurstsItUnscored) {
    HomingMissileRecord* m = launch(0);
    shot_frame(2);
    const u32 score = g_players[0].score;
    shot_pool_cancel_all();
    shot_frame();  // the cancelling run installs the cancel state
    EXPECT_EQ(m->header.state, homing_missile_cancel);
    shot_frame();
    EXPECT_EQ(m->header.state, homing_missile_end);
    EXPECT_EQ(m->header.cancel_state.addr, 0u);
    EXPECT_EQ(g_players[0].score, score);
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u);
}

// A missile that flew off lets its ribbon shrink away before it ends.
TEST_F(Missile, ItsRibbonShrinksAfterItLeaves) {
    const int live = test_support::g_alloc_live;
    HomingMissileRecord* m = launch(1);
    shot_frame(40);
    ASSERT_TRUE(m->flags & kHomingMissileRibbonOn);
    screen_at(&m->target, 0, 141);
    shot_frame();
    ASSERT_EQ(m->header.state, homing_missile_end);
    int frames = 0;
    ASSERT_TRUE(frames_until("its end", 100, [&] { return !alive(m); }, [&] {
        shot_frame();
        ++frames;
    }));
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 5 + 13);
    EXPECT_EQ(test_support::g_alloc_live, live) << "model and ribbon freed";
}

TEST_F(Missile, BothStagesSpawnItFromRowZero) {
    for (StageId s : {kStage2, kStage3}) {
        stage(s);
        model_file(kHomingMissileModelFile, 1);
        HomingMissileRecord* m = launch(0);
        shot_frame();
        EXPECT_EQ(m->header.state, homing_missile_fly) << s;
    }
}

TEST_F(Missile, AFailedBuildEndsIt) {
    fail_model(kHomingMissileModelFile);
    HomingMissileRecord* m = launch(0);
    shot_frame();
    EXPECT_FALSE(alive(m));
}

}  // namespace
