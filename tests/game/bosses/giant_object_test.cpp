// The boss-class enemy: damage, death, arms and its phase programme.
#include <gtest/gtest.h>

#include "game/bosses/giant/giant_object.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr u32 kPuffs = 0x10000, kArmless = 0x1000000;

class Giant : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage5);
        model_entries(kGiantModelFile, {{.entry = kGiantModelEntry, .objects = kGiantParts},
                                        {.entry = kGiantExtraModelEntry, .objects = 1}});
    }
    GiantRecord* giant(u32 parameter, GiantCopy copy = kGiantStage5) {
        auto* g = spawn<GiantRecord>(kind_type_id(kGiantRows[copy]), {}, parameter);
        frame();  // set-up
        return g;
    }
    // Frames until the state leaves `state` (at most n).
    int frames_while(GiantRecord* g, ObjectState* state, int n = 1000) {
        int k = 0;
        while (g->header.state == state && k < n) {
            frame();
            ++k;
        }
        return k;
    }
};

TEST_F(Giant, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses({{"boss-class enemy", g_giant_rows}});
}

TEST_F(Giant, SetUpByVariant) {
    struct Case {
        u32 parameter;
        i16 life;
    } cases[] = {{kPuffs, kGiantLifeArmed}, {0x101, kGiantLifeBurst}, {0x202, kGiantLifeBurst}};
    for (const Case& c : cases) {
        auto* g = giant(c.parameter);
        EXPECT_EQ(g->life, c.life) << c.parameter;
        EXPECT_EQ(g->target.hit_points, c.life);
        EXPECT_EQ(g->header.state, giant_phase_next);
    }
}

TEST_F(Giant, AModelThatCannotBeBuiltEndsTheRecordAtOnce) {
    fail_model(kGiantModelFile);
    auto* g = spawn<GiantRecord>(kind_type_id(kGiantRows[kGiantStage5]), {}, kPuffs);
    frame();
    EXPECT_FALSE(alive(g) && g->header.state != nullptr);
}

TEST_F(Giant, ABodyAtExactlyZeroLivesAndOneMoreKillsIt) {
    auto* g = giant(kPuffs);
    frame(2);
    lock_hit(&g->target, kGiantLifeArmed);
    frame();
    EXPECT_EQ(g->life, 0);
    EXPECT_NE(g->header.state, giant_state_dying);
    lock_hit(&g->target, 1);
    frame();
    EXPECT_EQ(g->header.state, giant_state_dying);
}

TEST_F(Giant, LockDamageComesBeforeShapeDamage) {
    auto* g = giant(kPuffs);
    frame(2);
    // The lock damage alone kills: the shot's damage is never applied.
    lock_hit(&g->target, kGiantLifeArmed + 1);
    shot_hit(&g->shape, 5000);
    frame();
    EXPECT_EQ(g->header.state, giant_state_dying);
    EXPECT_EQ(g->life, -1);
}

// Life is a 16-bit word: a huge hit must not wrap it back above 0.
TEST_F(Giant, AHugeHitStillKills) {
    auto* g = giant(kPuffs);
    frame(2);
    shot_hit(&g->shape, 19455 + 65536);
    frame();
    EXPECT_EQ(g->header.state, giant_state_dying);
}

TEST_F(Giant, TheDeathRunsSeventySixFramesThenEndsAndFrees) {
    auto* g = giant(kPuffs);
    frame(2);
    lock_hit(&g->target, kGiantLifeArmed + 1);
    frame();
    ASSERT_EQ(g->header.state, giant_state_dying);
    EXPECT_EQ(frames_while(g, giant_state_dying), kGiantDeathFrames);
    EXPECT_EQ(g->header.state, giant_state_end);
    frame();
    EXPECT_EQ(g->header.state, giant_state_free);
}

TEST_F(Giant, ABodyDeathBreaksTheArmsWithoutScore) {
    auto* g = giant(kPuffs);
    frame(2);
    ASSERT_EQ(g->arm_state[0], 0);
    lock_hit(&g->target, kGiantLifeArmed + 1);
    frame();
    EXPECT_EQ(g->arm_gone[0], kGiantArmDestroyed);
    EXPECT_EQ(g->arm_gone[1], kGiantArmDestroyed);
}

TEST_F(Giant, AnArmlessSpawnHasNoArmsToHitOrScore) {
    auto* g = giant(kPuffs | kArmless);
    frame(2);
    EXPECT_EQ(g->arm_gone[0], kGiantArmDestroyed);
    EXPECT_EQ(g->arm_gone[1], kGiantArmDestroyed);
    const u32 score = g_players[0].score;
    lock_hit(&g->arm_target[0], 100000);
    shot_hit(&g->arm_shape[1], 100000);
    frame();
    EXPECT_EQ(g_players[0].score, score);
    EXPECT_EQ(g->arm_life[0], kGiantArmLife);
    EXPECT_EQ(g->arm_life[1], kGiantArmLife);
}

TEST_F(Giant, TheArmedEntranceRunsItsDescentStepEightyOneTimes) {
    auto* g = giant(kPuffs);
    frame();  // the phase programme starts
    ASSERT_EQ(g->header.state, giant_state_entrance);
    for (int i = 0; i < 500 && g->step < 3; ++i) frame();
    ASSERT_EQ(g->step, 3);
    // The frame that set up step 3 ran it once already.
    EXPECT_EQ(g->counter, 1);
    EXPECT_EQ(frames_while(g, giant_state_entrance) + 1, 81);
}

TEST_F(Giant, BothArmsLostBeforeTheFigureSkipItAndItsExit) {
    auto* g = giant(kPuffs | kArmless);
    frame(2);
    g->phase_index = 9;  // the figure's row
    g->header.state = giant_phase_next;
    frame();
    EXPECT_EQ(g->header.state, giant_state_sweep_spread_side0);
    EXPECT_EQ(g->phase_index, 12);
}

TEST_F(Giant, ArmsLostDuringTheTurnSkipOnlyTheCrossing) {
    auto* g = giant(kPuffs);
    frame(2);
    g->phase_index = 9;
    g->header.state = giant_phase_next;
    frame();
    ASSERT_EQ(g->header.state, giant_state_figure);
    ASSERT_EQ(g->step, 1);
    g->arm_gone[0] = g->arm_gone[1] = g->arm_state[0] = g->arm_state[1] = kGiantArmDestroyed;
    for (int i = 0; i < 400 && g->header.state == giant_state_figure && g->step == 1; ++i) frame();
    EXPECT_EQ(g->step, 4);  // step 3, the crossing, never runs
    EXPECT_EQ(g->phase_index, 11);
    frame();
    EXPECT_EQ(g->step, 5);
}

TEST_F(Giant, RankTables) {
    struct Case {
        i16 rank;
        i32 interval, claw_shots;
    } cases[] = {{0, 16, 1}, {63, 13, 1}, {64, 12, 2}, {128, 8, 2}, {256, 8, 2}};
    for (const Case& c : cases) {
        g_rank = c.rank;
        EXPECT_EQ(giant_body_pair_interval(), c.interval) << c.rank;
        EXPECT_EQ(giant_claw_shots_per_opening(), c.claw_shots) << c.rank;
    }
}

TEST_F(Giant, AnimationsHaveTheirTrackCountsAndEndFrames) {
    struct Case {
        GiantAnimation a;
        u16 tracks;
        i16 end;
    } cases[] = {{kAnimTransform, 28, 80},      {kAnimArm0Launch, 28, 45}, {kAnimArm1Launch, 28, 45},
                 {kAnimArmsForward, 32, 110},   {kAnimSide0Raise, 28, 15}, {kAnimSide1Raise, 28, 15},
                 {kAnimBurstTransform, 33, 80}, {kAnimMouth, 33, 48},      {kAnimThrow, 33, 49}};
    for (const Case& c : cases) {
        EXPECT_EQ(giant_keyframes(c.a).track_count, c.tracks) << c.a;
        EXPECT_EQ(giant_keyframes(c.a).end_frame, c.end) << c.a;
    }
}

TEST_F(Giant, TheArmedProgrammeRunsToItsEnd) {
    g_players[0].body_hit = 1;
    auto* g = giant(kPuffs);
    // Whatever happens, the enemy leaves or dies within its programme.
    int k = 0;
    for (; k < 6000 && alive(g) && g->header.state != nullptr; ++k) {
        screen_at(&g->target, 0, 0);
        if (g->header.state == giant_state_exit && g->step == 2) screen_at(&g->target, 300, 0);
        frame();
    }
    EXPECT_LT(k, 6000);
}

TEST_F(Giant, TheBurstProgrammeRunsToItsEnd) {
    g_players[0].body_hit = 1;
    auto* g = giant(0x102);
    int k = 0;
    for (; k < 6000 && alive(g) && g->header.state != nullptr; ++k) {
        screen_at(&g->target, 0, 0);
        if (g->phase_index >= 6 && g->step == 2) screen_at(&g->target, 300, 0);
        frame();
    }
    EXPECT_LT(k, 6000);
}

}  // namespace
