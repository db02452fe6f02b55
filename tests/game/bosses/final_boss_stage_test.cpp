// A fixture stage 9 played through the frame runner: the final boss starts,
// breaks its shell, fights, falls to scripted damage and after its defeat
// presentation either ends the game at once or ends the stage 240 frames
// later so that the game goes on to stage 19.
#include <gtest/gtest.h>

#include <vector>
#include "game/bosses/final/final_boss.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/support/frame_runner.h"
#include "tests/support/kind_models.h"
#include "tests/support/stage_scenario.h"
#include "tests/support/bounded_wait.h"

namespace {

// r9/boss9.bin: the beam at entry 2, the boss's 38 objects at its entry.
std::vector<u8> boss9_fixture() {
    return test_support::kind_model_file(
        {{2, 1, 0}, {u32(kFinalBossModelEntry), u32(kFinalBossParts), 0}});
}

struct Outcome {
    i32 fight = -1, dead = -1, ended = -1, task_gone = -1;
};

Outcome play(u8 continues) {
    g_boss_work = nullptr;
    test_support::ScenarioOptions options;
    options.stage_id = kStage9;
    options.stage_kinds = true;
    options.files = {{kFinalBossModelFile, boss9_fixture()}};
    options.boss = true;
    test_support::StageScenario scenario(options);
    test_support::FrameRunner runner;
    auto boss = [] { return reinterpret_cast<FinalBossWork*>(g_boss_work.get()); };
    Outcome o;
    u32 last_clock = 0;
    u32 f_next = 0;
    bool past_the_end = false;  // 30 frames after the stage's end
    EXPECT_TRUE(test_support::wait_for("the boss task's end", 3000, [&] { return past_the_end || o.task_gone >= 0; }, [&] {
        const u32 f = f_next++;
        runner.run(1, [&](u32) {
            g_players[0].continues_used = continues;  // (the stage's set-up clears it)
            FinalBossWork* b = boss();
            if (!b) return;
            // Past the rise, the opening and the net: straight to the end of
            // the break.
            if (b->head.state == final_boss_rise && b->counter[0] == 5) {
                b->counter[0] = 400;
                b->head.state = final_boss_phase4;
            }
            if (o.fight >= 0 && o.dead < 0 && i32(f) == o.fight + 30) b->parts[kFbCore].hit_points = -1;
        });
        FinalBossWork* b = boss();
        if (!b) return;
        if (o.fight < 0 && b->head.state == final_boss_attack_loop) o.fight = i32(f);
        if (o.dead < 0 && b->head.state == final_boss_defeat) {
            o.dead = i32(f);
            EXPECT_EQ(g_stage_end_state, 1);
            EXPECT_EQ(g_special_boss_flag, 0);
        }
        if (o.ended < 0 && g_stage_end_state == -1) o.ended = i32(f);
        // The boss's frame step no longer runs: its task has ended (the
        // grid floor's task runs on).
        if (o.ended >= 0 && o.task_gone < 0 && b->clock == last_clock) o.task_gone = i32(f);
        last_clock = b->clock;
        past_the_end = o.ended >= 0 && i32(f) > o.ended + 30;
    }));
    g_players[0].continues_used = 0;
    return o;
}

TEST(FinalBossStage, WithFewContinuesTheStageEnds240FramesAfterTheEnd) {
    const Outcome o = play(5);
    ASSERT_GE(o.fight, 0) << "the break ends and the attack loop begins";
    ASSERT_GE(o.dead, 0);
    ASSERT_GE(o.ended, 0) << "the stage ends after the defeat";
    EXPECT_GT(o.ended - o.dead, 240);
    EXPECT_EQ(o.task_gone, -1) << "the boss stays in its end state";
}

TEST(FinalBossStage, WithSixContinuesTheGameEndsWithTheBoss) {
    const Outcome o = play(6);
    ASSERT_GE(o.dead, 0);
    ASSERT_GE(o.ended, 0);
    EXPECT_GE(o.task_gone, o.ended) << "the boss task ends with the stage";
    EXPECT_LE(o.task_gone, o.ended + 1);
}

}  // namespace
