// The homing missile of stages 2 and 3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include "game/enemies/shots/homing_missile.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"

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
        while (!(m->flags & kHomingMissileRibbonOn) && n < 300) {
            shot_frame();
            ++n;
        }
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
// drifts along it at 768, losing a 40th a frame.
TEST_F(Missile, TheLaunchDriftsAlongTheParameterHeading) {
    player_at(0, -1000000);
    HomingMissileRecord* m = launch(0x4000 | 10);
    shot_frame();
    EXPECT_EQ(m->header.velocity[0], 0);
    EXPECT_EQ(m->header.velocity[1], 768 - 768 / 40);
    EXPECT_EQ(m->header.position[1], 20000 + 768 - 768 / 40);
    EXPECT_NE(m->header.angle, 0x4000);  // already turning toward the player below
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

TEST_F(Missile, StaysUntilAge30WhereverItIs) {
    HomingMissileRecord* m = launch(0);
    for (int i = 0; i < 30; ++i) {
        screen_at(&m->target, 500, 500);
        shot_frame();
        ASSERT_EQ(m->header.state, homing_missile_fly) << i;
    }
    screen_at(&m->target, 181, 0);
    shot_frame();
    EXPECT_EQ(m->header.state, homing_missile_end);
    EXPECT_TRUE(m->flags & kHomingMissileLeftScreen);
}

TEST_F(Missile, ALockKillScoresAndEndsFiveFramesLater) {
    HomingMissileRecord* m = launch(0);
    shot_frame(3);
    const u32 score = g_players[0].score;
    lock_hit(&m->target, kHomingMissileHitPoints + 1);
    shot_frame();
    EXPECT_EQ(m->header.state, homing_missile_end);
    EXPECT_GT(g_players[0].score, score);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u);
    shot_frame(3);  // its end ran on the kill's frame too
    EXPECT_TRUE(alive(m));
    shot_frame();
    EXPECT_FALSE(alive(m));
}

TEST_F(Missile, ShotsWearItDownToo) {
    HomingMissileRecord* m = launch(0);
    shot_frame();
    shot_hit(&m->box, kHomingMissileHitPoints);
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
    HomingMissileRecord* m = launch(1);
    shot_frame(40);
    ASSERT_TRUE(m->flags & kHomingMissileRibbonOn);
    screen_at(&m->target, 0, 141);
    shot_frame();
    ASSERT_EQ(m->header.state, homing_missile_end);
    int frames = 0;
    while (alive(m) && frames < 100) {
        shot_frame();
        ++frames;
    }
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 5 + 13);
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
