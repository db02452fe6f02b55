// A fixture stage 13 played through the frame runner: the boss enters while
// the player is held, fights its first phase, is knocked down, falls to
// damage in its last phase and ends the stage after the defeat
// presentation has signalled.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/bosses/stage13/boss13.h"
#include "game/frontend/records/area_results.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/support/frame_runner.h"
#include "tests/support/stage_scenario.h"
#include "tests/support/bounded_wait.h"

namespace {

// Both stage tests build their scenario from these options, so a change here alters the models and
// stage for each of them. The two arm entries share one object count, and each beam frame is a
// single object.
test_support::ScenarioOptions boss13_options() {
    test_support::ScenarioOptions options;
    options.stage_id = kStage13;
    options.stage_kinds = true;
    options.model_entries = {{kBoss13ModelFile,
                              {{.entry = kBoss13BodyEntry, .objects = kBoss13BodyObjects},
                               {.entry = kBoss13ArmAEntry, .objects = kBoss13ArmObjects},
                               {.entry = kBoss13ArmBEntry, .objects = kBoss13ArmObjects},
                               {.entry = kBoss13BeamFrameAEntry, .objects = 1},
                               {.entry = kBoss13BeamFrameBEntry, .objects = 1}}}};
    options.boss = true;
    return options;
}

// The result is null until a boss work exists, so callers test it before reading. The cast holds
// only while the current work belongs to stage 13. The tests fetch the pointer afresh each frame
// instead of keeping it.
Boss13Work* boss() { return reinterpret_cast<Boss13Work*>(g_boss_work.get()); }

TEST(Boss13Stage, RunsFromItsEntranceThroughBothPhasesToTheEndOfTheStage) {
    // Cleared before the scenario is built, so that boss() cannot return a pointer left by an
    // earlier test during the frames before this boss appears.
    g_boss_work = nullptr;
    test_support::StageScenario scenario(boss13_options());
    test_support::FrameRunner runner;
    // The frame numbers start at -1, meaning not seen yet. That lets each check below record only
    // the first frame of its state, and makes a state that is never reached fail the order checks
    // at the end.
    struct Seen {
        i32 sweep = -1, knockdown = -1, phase2 = -1, final_pattern = -1, death = -1, end = -1, defeated = -1;
        u8 held = 0, special_in_fight = 0;
    } seen;
    u32 f_next = 0;
    ASSERT_TRUE(test_support::wait_for("the stage's end", 6000, [&] { return seen.end >= 0; }, [&] {
        const u32 f = f_next++;
        runner.run(1, [&](u32) {
            // A negative timer stays as it is, so counting begins only once other code has set it
            // to 0 or more.
            if (g_boss_timer >= 0) ++g_boss_timer;  // the count of the flow's stage loop
            Boss13Work* b = boss();
            if (!b) return;
            BossState* s = b->head.state.get();
            // Phase 1 worn down at once; the last phase's body shot through.
            if (s == boss13_state_sweep && b->timer == 20) b->life = b->threshold - 1;
            if (s == boss13_state_final_pattern && b->step == 1) {
                // Set this late because the area level also picks the boss's starting life and
                // threshold, and set before the life goes below 0 so that it is in place when the
                // defeat is handled.
                g_area_level = 3;  // the kill bonus of a route's second area
                b->life = -1;
            }
        });
        Boss13Work* b = boss();
        if (!b) return;
        BossState* s = b->head.state.get();
        // The window from t = 11 to t = 459 lies inside the hold, which is lifted at t = 470. The
        // mask is ORed in, so one held frame is enough to pass.
        if (s == boss13_state_entrance && b->timer > 10 && b->timer < 460) seen.held |= g_player_hold_mask;
        if (seen.sweep < 0 && s == boss13_state_sweep) seen.sweep = i32(f), seen.special_in_fight = g_special_boss_flag;
        if (seen.knockdown < 0 && s == boss13_state_knockdown) {
            seen.knockdown = i32(f);
            EXPECT_EQ(b->invulnerable, 1);
            // The callback had left the life one point under the threshold, so equality here shows
            // that entering the knock-down puts it back up to the threshold.
            EXPECT_EQ(b->life, b->threshold);
        }
        if (seen.phase2 < 0 && s == boss13_state_shed) {
            seen.phase2 = i32(f);
            EXPECT_EQ(boss13_pods_intact(b), 0) << "the knock-down sheds every pod";
        }
        if (seen.final_pattern < 0 && s == boss13_state_final_pattern) seen.final_pattern = i32(f);
        if (seen.death < 0 && s == boss13_state_defeat) {
            seen.death = i32(f);
            EXPECT_EQ(g_stage_end_state, 1);
            EXPECT_EQ(g_special_boss_flag, 0);
        }
        if (seen.defeated < 0 && s == boss13_state_end) seen.defeated = i32(f);
        // This needs no first-time guard, since the wait is over once seen.end is 0 or more.
        if (g_stage_end_state == -1) seen.end = i32(f);
    }));
    EXPECT_NE(seen.held, 0) << "the player is held during the entrance";
    ASSERT_GE(seen.sweep, 0);
    EXPECT_EQ(seen.special_in_fight, 1);
    // The strict chain proves both order and presence: the sweep is at 0 or later, so a later
    // state still at -1 fails its comparison.
    ASSERT_GT(seen.knockdown, seen.sweep);
    ASSERT_GT(seen.phase2, seen.knockdown);
    ASSERT_GT(seen.final_pattern, seen.phase2);
    ASSERT_GT(seen.death, seen.final_pattern);
    ASSERT_GT(seen.defeated, seen.death);
    ASSERT_GE(seen.end, 0) << "the stage ends after the defeat";
    EXPECT_EQ(seen.end - seen.defeated, 240);
    EXPECT_EQ(g_players[0].score, 500000u) << "the area bonus";
    // With a first sweep at frame 500 and a defeat at frame 1500, the expected time is 1500 + 120
    // - 500 = 1120, give or take 2 frames.
    EXPECT_NEAR(i32(g_area_results.boss_time), seen.death + 120 - seen.sweep, 2)
        << "the stage-13 boss times its fight from its first sweep to its defeat's frame 120";
    g_area_level = 0;
}

}  // namespace

namespace {

// Untouched, the first phase goes round its whole cycle: sweeps, the dive
// with its drones, the climb, the return with the web, the web sweep, the
// retreat and the descent into a new sweep.
TEST(Boss13Stage, TheFirstPhaseGoesRoundItsCycle) {
    g_boss_work = nullptr;
    test_support::StageScenario scenario(boss13_options());
    test_support::FrameRunner runner;
    std::vector<BossState*> order;
    u8 shield_seen = 0, web_charged = 0;
    bool back_to_the_sweep = false;
    ASSERT_TRUE(test_support::wait_for("the sweep after the descent", 5000, [&] { return back_to_the_sweep; }, [&] {
        runner.run(1);
        Boss13Work* b = boss();
        if (!b) return;
        BossState* s = b->head.state.get();
        // Only changes of state are stored, so a state held for many frames takes one entry and
        // the last entry is the current state.
        if (order.empty() || order.back() != s) order.push_back(s);
        shield_seen |= b->web.shield_up;
        web_charged |= b->web.charged;
        // A sweep that follows a sweep turn belongs to the same bout, so it does not count as a
        // new cycle. With the order ending in descend, sweep, the entry before the last is descend
        // and the test passes; ending in sweep turn, sweep, it does not. The size check comes
        // first and keeps the index in range.
        back_to_the_sweep = order.size() > 3 && s == boss13_state_sweep &&
                            order[order.size() - 2] != boss13_state_sweep_turn &&
                            std::find(order.begin(), order.end(), boss13_state_descend) != order.end();
    }));
    const std::vector<BossState*> expected = {boss13_state_dive, boss13_state_climb, boss13_state_return,
                                              boss13_state_web_sweep, boss13_state_retreat, boss13_state_descend};
    auto at = order.begin();
    for (BossState* s : expected) {
        // Each search starts where the previous one ended, so other states may lie between the
        // expected ones but their order must hold.
        at = std::find(at, order.end(), s);
        ASSERT_NE(at, order.end()) << "a state of the cycle is missed";
    }
    EXPECT_EQ(shield_seen, 1);
    EXPECT_EQ(web_charged, 1);
    EXPECT_EQ(boss()->head.state.get(), boss13_state_sweep) << "a new cycle";
}

}  // namespace
