// The dynamic rank: the stage start by mode, difficulty and stage, bursts of
// points, the homing volley's tally, the bias and the fixed ranks.
#include <gtest/gtest.h>

#include "game/play/gauges/rank.h"
#include "game/play/player/player.h"
#include "game/play/weapons/ship2_weapons.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/records.h"
#include "tests/support/play_fakes.h"

namespace {

using play_test::g_fakes;

// Works without PlayTest and sets the globals the rank reads by itself. The settings are saved
// because the tests change the difficulty; TearDown puts them back along with the phase, the
// volley counter and the player.
class RankTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_settings_ = g_settings;
        g_fakes = {};
        g_rank_state = {};
        // With phase -1 the rank follows the game. Phase 1 would fix it at 64, as a later test
        // shows.
        g_phase = -1;
        g_end_flag = 0;
        g_chain2_counter = 0;
        g_frame_counter = 1;
        g_players[0] = {};
        play(kGameModeOriginal, 1);
        stage(1, 1);
    }
    void TearDown() override {
        g_settings = saved_settings_;
        g_phase = 0;
        g_chain2_counter = 0;
        g_players[0] = {};
    }
    void play(u8 mode, u8 difficulty) {
        g_game_mode = mode;
        g_settings.difficulty = difficulty;
    }
    // rank_stage_init takes its start values from the stage and level, so both are set before the
    // call. Mode and difficulty must already be in place through play().
    void stage(i16 id, i16 level) {
        g_stage_id = id;
        g_area_level = level;
        rank_stage_init();
    }
    // n frames of the stage update's rank step.
    void frames(u32 n) {
        for (u32 i = 0; i < n; ++i) {
            // Raised before the update, so the first step after setting the counter to 0 sees 1
            // and the 64th sees 64.
            ++g_frame_counter;
            rank_update();
        }
    }
    SettingsBlock saved_settings_;
};

TEST_F(RankTest, FirstStageOfTheOriginalModeOnDifficultyOne) {
    EXPECT_EQ(g_rank_state.mode, kRankRunning);
    EXPECT_EQ(g_rank_state.base, 960);
    EXPECT_EQ(g_rank_state.floor, 960);
    // The ceiling is the start value plus a share of the range for the area level, here one fifth:
    // 960 + 528 = 1488. The rank itself is the base divided by 16, so 960 gives 60.
    EXPECT_EQ(g_rank_state.ceiling, 960 + 2640 / 5);
    frames(1);
    EXPECT_EQ(g_rank, 60);
}

// Stage 1 sets its own base, so the 4000 brought in is dropped. Later, 2500 lies under its ceiling
// of 3216 and is kept, while 2000 lies over 1536 and is lowered to it. In these later cases the
// floor becomes the resulting base.
TEST_F(RankTest, StageStartsByModeAndStage) {
    struct Case {
        u8 mode, difficulty;
        i16 stage, level;
        u16 base_before;
        u8 rank_mode;
        u16 base, floor, ceiling;
    };
    // Floor and ceiling are set at stages 1 to 9 (the base carries over and
    // drops to a lower ceiling), kept by the boss stages; stage 19 moves only
    // the bias.
    const Case cases[] = {
        {0, 0, 1, 1, 4000, kRankRunning, 480, 480, 480 + 528},
        {0, 3, 4, 3, 2500, kRankRunning, 2500, 2500, 1920 + 2160 * 3 / 5},
        {0, 0, 2, 2, 2000, kRankRunning, 480 + 1056, 480 + 1056, 480 + 1056},
        {1, 2, 3, 3, 1000, kRankRunning, 1000, 1000, 960 + 3120 * 3 / 7},
        {1, 3, 13, 3, 1700, kRankRunning, 1700, 111, 222},
        {0, 1, 19, 5, 1700, kRankBiasOnly, 1700, 111, 222},
    };
    for (const Case& c : cases) {
        play(c.mode, c.difficulty);
        g_rank_state.base = c.base_before;
        // Marker values that no calculation here gives: finding 111 and 222 afterwards proves that
        // the stage left floor and ceiling alone.
        g_rank_state.floor = 111;
        g_rank_state.ceiling = 222;
        stage(c.stage, c.level);
        EXPECT_EQ(g_rank_state.mode, c.rank_mode) << c.stage;
        EXPECT_EQ(g_rank_state.base, c.base) << c.stage;
        EXPECT_EQ(g_rank_state.floor, c.floor) << c.stage;
        EXPECT_EQ(g_rank_state.ceiling, c.ceiling) << c.stage;
    }
}

TEST_F(RankTest, FixedRanksOutsideAGameAtTheTopDifficultyAndAfterAFullGauge) {
    g_phase = 1;
    stage(2, 2);
    EXPECT_EQ(g_rank, 64);
    EXPECT_EQ(g_rank_state.mode, kRankOff);

    g_phase = -1;
    g_settings.difficulty = 4;
    stage(1, 1);
    // A million points would raise a running rank, so the unchanged 256 shows that the top
    // difficulty ignores them.
    rank_points_add(1000000);
    frames(100);
    EXPECT_EQ(g_rank, 256);
    stage(2, 2);
    EXPECT_EQ(g_rank, 256);

    // The difficulty goes back to 1 so that the 256 below can come only from the end flag.
    g_settings.difficulty = 1;
    g_end_flag = 1;
    stage(9, 5);
    frames(2);
    EXPECT_EQ(g_rank, 256);
}

// A burst is paid as one step, chosen by its size. For 2499 the root of 9996 is 99, and 99 / 100 -
// 1 is below zero, so there is no step; 2500 gives 100 and step 0, worth 16. The largest step
// here, from 250000 points, is worth 272.
TEST_F(RankTest, ABurstRaisesTheBaseAfterThirtyQuietFrames) {
    struct Case {
        i32 points;
        i32 step;
    };
    // Step i = floor(sqrt(4 x points)) / 100 - 1.
    for (const Case c : {Case{2499, 0}, Case{2500, 16}, Case{9999, 16}, Case{10000, 32}, Case{249999, 236},
                         Case{250000, 272}, Case{-5000, 0}}) {
        // Stage 1 also puts the base back to 960, so the cases do not build on each other. Level 5
        // raises the ceiling to 3600.
        stage(1, 5);  // a ceiling well above the base
        rank_points_add(c.points);
        frames(1);  // the points join the burst
        frames(30);
        EXPECT_EQ(g_rank_state.base, 960) << c.points;
        // One frame took the points in and thirty passed quietly; the next one moves the base.
        frames(1);
        EXPECT_EQ(g_rank_state.base, 960 + c.step) << c.points;
        EXPECT_EQ(g_rank, (960 + c.step) >> 4);
    }
}

// New points restart the quiet time, so gaps of 20 frames never close the burst. The 10000 points
// together give a step of 32, where four separate bursts of 2500 would give 4 x 16 = 64.
TEST_F(RankTest, PointsWithinThirtyFramesAddUpToOneBurst) {
    stage(1, 5);
    for (int i = 0; i < 4; ++i) {
        rank_points_add(2500);
        frames(20);
    }
    // The last 20 frames were one that took the points in and 19 quiet ones; 11 more make 30,
    // still one frame before the step.
    frames(11);
    EXPECT_EQ(g_rank_state.base, 960);
    frames(1);
    EXPECT_EQ(g_rank_state.base, 960 + 32);  // 10,000 points
}

TEST_F(RankTest, TheRankStaysBetweenFloorAndCeiling) {
    stage(1, 1);  // ceiling 1488
    for (int i = 0; i < 3; ++i) {
        rank_points_add(300000);
        // 1 + 30 + 1 frames: just enough to pay one burst before the next is added.
        frames(32);
    }
    // The base itself is not held at the ceiling: it reaches 1776 while the rank stays at 1488 /
    // 16 = 93.
    EXPECT_EQ(g_rank_state.base, 960 + 3 * 272);
    EXPECT_EQ(g_rank, 1488 >> 4);
    rank_bias_add(-10000);
    EXPECT_EQ(g_rank_state.bias, kRankBiasFloor);
    // With the base back on the floor, the negative bias would pull the rank under 60, but it
    // stops there.
    g_rank_state.base = 960;
    frames(1);
    EXPECT_EQ(g_rank, 960 >> 4);
}

TEST_F(RankTest, TheBiasDriftsBackOneStepEverySixtyFourFrames) {
    rank_bias_add(-16);
    rank_bias_add(-300);
    ASSERT_EQ(g_rank_state.bias, -256);
    // Without this the floor of 960 would hide the bias in the rank. Now 960 - 256 = 704 gives 44.
    g_rank_state.floor = 0;
    // The drift happens when the frame counter reaches a multiple of 64, so starting from 0 makes
    // the 64th frame the first step.
    g_frame_counter = 0;
    frames(63);
    EXPECT_EQ(g_rank_state.bias, -256);
    EXPECT_EQ(g_rank, (960 - 256) >> 4);
    frames(1);
    EXPECT_EQ(g_rank_state.bias, -255);
    // 255 steps remain at 64 frames each. One frame less leaves -1, the next brings 0, and the
    // bias then stays there.
    frames(255 * 64 - 1);
    EXPECT_EQ(g_rank_state.bias, -1);
    frames(1);
    EXPECT_EQ(g_rank_state.bias, 0);
    frames(64);
    EXPECT_EQ(g_rank_state.bias, 0);
}

// Ship type 2 in play with a volley of homing shots in flight.
class RankVolleyTest : public RankTest {
protected:
    // A non-zero g_chain2_counter means that the volley is still in flight. Level 5 keeps the
    // ceiling well above the base.
    void SetUp() override {
        RankTest::SetUp();
        stage(1, 5);
        g_players[0].active = 1;
        g_players[0].ship_type = 2;
        g_chain2_counter = 3;
    }
};

// Each full 250000 above the mark adds 81 %, or 202500, and moves the mark up by 250000, one step
// a frame. At 800000 only 50000 lie above the mark of 750000, so nothing is added until the volley
// ends, when they count as 40500.
TEST_F(RankVolleyTest, CountsPerQuarterMillionThenItsRest) {
    g_players[0].ship2.kill_tally = 750000;
    for (u32 steps = 1; steps <= 3; ++steps) {  // one step a frame, the last at exactly 250,000
        frames(1);
        EXPECT_EQ(g_rank_state.accumulated, steps * 202500u);
    }
    g_players[0].ship2.kill_tally = 800000;
    frames(1);
    EXPECT_EQ(g_rank_state.accumulated, 3 * 202500u);
    EXPECT_EQ(g_rank_state.last_mark, 750000u);

    // The volley is over: its rest counts 81 %.
    g_chain2_counter = 0;
    frames(1);
    EXPECT_EQ(g_rank_state.accumulated, 3 * 202500u + 40500u);
    EXPECT_EQ(g_rank_state.tracked, 0u);
    EXPECT_EQ(g_rank_state.last_mark, 0u);
}

// A tally under the mark belongs to a new count. The mark drops to the multiple of 250000 below
// 780000, which is 750000, and no points are given for the change.
TEST_F(RankVolleyTest, ATallyBelowItsMarkRestartsFromTheQuarterMillionBelow) {
    g_rank_state.last_mark = 1000000;
    g_players[0].ship2.kill_tally = 780000;
    frames(1);
    EXPECT_EQ(g_rank_state.last_mark, 750000u);
    EXPECT_EQ(g_rank_state.accumulated, 0u);
    // Another ship type follows no tally.
    g_players[0].ship_type = 0;
    frames(1);
    EXPECT_EQ(g_rank_state.tracked, 0u);
}

}  // namespace
