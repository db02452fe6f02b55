// A fixture stage 15 played through the frame runner: the boss task starts,
// flies in, fights its rounds and ends the stage after the defeat
// presentation has signalled. At area level 2 the core worn below a quarter
// in phase A defeats it with the bonus.
#include <gtest/gtest.h>

#include <vector>
#include "game/bosses/stage15/boss15.h"
#include "game/frontend/records/area_results.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "game/stage/stage_script.h"
#include "tests/support/frame_runner.h"
#include "tests/support/stage_scenario.h"
#include "tests/support/bounded_wait.h"

namespace {

test_support::ScenarioOptions boss15_options() {
    test_support::ScenarioOptions options;
    options.stage_id = kStage15;
    options.stage_kinds = true;
    options.model_entries = {{kBoss15ModelFile,
                              {{.entry = kBoss15DroneEntry, .objects = 1},
                               {.entry = kBoss15ModelEntry, .objects = 10},
                               {.entry = kBoss15MissileEntry, .objects = 1}}}};
    options.boss = true;
    return options;
}

Boss15Work* boss() { return reinterpret_cast<Boss15Work*>(g_boss_work.get()); }

TEST(Boss15Stage, AtAreaLevelTwoAWornCorePaysTheBonusAndThreeRoundsDoNotElsewhereDAndEFollow) {
    struct Case {
        const char* what;
        u8 area_level;
        bool wear;
        u8 no_bonus;
        u16 rounds;
    };
    // The first runs on to the end of the stage and the bonus; the others
    // stop at the defeat, whose no-bonus flag is set by then: after three
    // rounds at area level 2, and elsewhere not (phases D and E follow, and
    // the core broken in E still pays).
    for (const Case& c : {Case{"core worn in phase A", 2, true, 0, 0}, Case{"three rounds", 2, false, 1, 3},
                          Case{"three rounds elsewhere", 1, false, 0, 3}}) {
        SCOPED_TRACE(c.what);
        g_boss_work = nullptr;
        test_support::StageScenario scenario(boss15_options());
        test_support::FrameRunner runner;
        struct Seen {
            i32 phase_a = -1, defeat = -1, end = -1;
            u8 special_flag_in_fight = 0;
            size_t draws_in_fight = 0;
            std::vector<BossState*> phases;  // A, B and C as each begins
            std::vector<i32> c_start_y;      // where each phase C begins
        } seen;
        u32 f_next = 0;
        bool seen_enough = false;  // the defeat, where the rest is not the case's
        ASSERT_TRUE(test_support::wait_for("the stage's end", 4000, [&] { return seen_enough || seen.end >= 0; }, [&] {
            const u32 f = f_next++;
            runner.run(1, [&](u32) {
                if (g_boss_timer >= 0) ++g_boss_timer;  // the count of the flow's stage loop
                Boss15Work* b = boss();
                if (!b) return;
                BossState* s = b->head.state.get();
                if (s == boss15_phase_a && b->phase_timer == 40) {
                    seen.special_flag_in_fight = g_special_boss_flag;
                    g_area_level = c.area_level;
                    if (c.wear) b->parts[kBoss15Hull].hit_points = 76799 / 4 - 1;
                    else b->phase_timer = 551, b->cycle_timer = 270;  // the run ends, the leap follows
                }
                // The rounds shortened: no drones (the leap's frame 120,
                // skipped, would clear the summon's flag), no volley.
                if (s == boss15_leap && b->phase_timer == 1) b->phase_timer = 200, b->summon_done = 0;
                if (s == boss15_phase_b) b->summon_done = 1;
                if (s == boss15_phase_c && b->phase_timer < 390) b->phase_timer = 390;
                if (s == boss15_phase_e && b->phase_timer == 10) b->parts[kBoss15Hull].hit_points = -1;
            });
            Boss15Work* b = boss();
            if (!b) return;
            if (seen.phase_a < 0 && b->head.state == boss15_phase_a) {
                seen.phase_a = i32(f);
                seen.draws_in_fight = runner.frames().back().draws.size();
            }
            BossState* now = b->head.state.get();
            if ((now == boss15_phase_a || now == boss15_phase_b || now == boss15_phase_c) &&
                (seen.phases.empty() || seen.phases.back() != now)) {
                seen.phases.push_back(now);
                if (now == boss15_phase_c) seen.c_start_y.push_back(b->head.position[1]);
            }
            if (seen.defeat < 0 && b->head.state == boss15_defeat) {
                seen.defeat = i32(f);
                EXPECT_EQ(g_stage_end_state, 1);
                EXPECT_EQ(g_special_boss_flag, 0);
                EXPECT_EQ(b->round_count, c.rounds);
                EXPECT_EQ(b->no_bonus, c.no_bonus);
                if (c.no_bonus || c.area_level != 2) {
                    seen_enough = true;
                    return;
                }
            }
            if (g_stage_end_state == -1) seen.end = i32(f);
        }));
        ASSERT_GE(seen.phase_a, 0) << "the intro ends";
        EXPECT_GT(seen.draws_in_fight, 0u) << "the body is drawn";
        EXPECT_EQ(seen.special_flag_in_fight, 1);
        ASSERT_GE(seen.defeat, 0);
        if (c.rounds) {
            // Each round: phase A, then B, then C from the top of the view.
            std::vector<BossState*> rounds;
            for (u16 r = 0; r < c.rounds; ++r) rounds.insert(rounds.end(), {boss15_phase_a, boss15_phase_b, boss15_phase_c});
            EXPECT_EQ(seen.phases, rounds);
            for (i32 y : seen.c_start_y) EXPECT_NEAR(y, 49152, 1024);
        }
        if (!c.no_bonus && c.area_level == 2) {
            EXPECT_GE(seen.end, 0);
            EXPECT_EQ(g_players[0].score, 300000u) << "the kill bonus of area level 2";
            EXPECT_NEAR(i32(g_area_results.boss_time), seen.defeat - seen.phase_a, 2)
                << "the stage-15 boss times its fight from its first phase A to its defeat";
        }
        g_area_level = 1;
    }
}

// Elsewhere the worn core only ends the rounds: phases D and E follow, and
// a core broken in phase E ends the fight with the bonus.
TEST(Boss15Stage, ElsewhereTheWornCoreLeadsToPhasesDAndE) {
    g_boss_work = nullptr;
    test_support::StageScenario scenario(boss15_options());
    test_support::FrameRunner runner;
    bool phase_d = false, phase_e = false, defeat = false;
    ASSERT_TRUE(test_support::wait_for("the defeat", 2000, [&] { return defeat; }, [&] {
        runner.run(1, [&](u32) {
            Boss15Work* b = boss();
            if (!b) return;
            g_area_level = 1;
            if (b->head.state == boss15_phase_a && b->phase_timer == 40)
                b->parts[kBoss15Hull].hit_points = 76799 / 4 - 1;
            if (b->head.state == boss15_phase_e && b->phase_timer == 10) b->parts[kBoss15Hull].hit_points = -1;
        });
        Boss15Work* b = boss();
        if (!b) return;
        phase_d = phase_d || b->head.state == boss15_phase_d;
        phase_e = phase_e || b->head.state == boss15_phase_e;
        if (b->head.state == boss15_defeat) {
            defeat = true;
            EXPECT_EQ(b->no_bonus, 0);
            EXPECT_EQ(b->round_count, 0);
        }
    }));
    EXPECT_TRUE(phase_d);
    EXPECT_TRUE(phase_e);
    EXPECT_TRUE(defeat);
}

}  // namespace
