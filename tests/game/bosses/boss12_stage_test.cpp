// A fixture stage 12 played through the frame runner: the boss task starts,
// enters, fights, loses its core and its second form to scripted hit
// points, hands over to the defeat presentation and ends the stage when
// the presentation has signalled. A boss whose data is missing or damaged
// cannot start, and its stage ends instead of waiting for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "game/bosses/stage12/boss12.h"
#include "game/frontend/records/area_results.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/stage/stage_script.h"
#include "tests/support/boss2_fixture.h"
#include "tests/support/boss_cannot_start.h"
#include "tests/support/frame_runner.h"
#include "tests/support/stage_scenario.h"
#include "tests/support/bounded_wait.h"

namespace {

TEST(Boss12Stage, RunsFromItsEntryToTheEndOfTheStage) {
    g_boss_work = nullptr;
    test_support::ScenarioOptions options;
    options.stage_id = kStage12;
    options.stage_kinds = true;
    options.files = {{kBoss12ModelFile, test_support::boss2_fixture(kBoss12Models)}};
    options.boss = true;
    test_support::StageScenario scenario(options);
    test_support::FrameRunner runner;
    auto boss = [] { return reinterpret_cast<Boss12Work*>(g_boss_work.get()); };
    struct Seen {
        i32 appeared = -1, fight = -1, second_form = -1, defeat = -1, end = -1;
        u8 special_flag_in_fight = 0;
        size_t draws_before = 0, draws_after = 0;
    } seen;
    u32 f_next = 0;
    ASSERT_TRUE(test_support::wait_for("the stage's end", 4000, [&] { return seen.end >= 0; }, [&] {
        const u32 f = f_next++;
        runner.run(1, [&](u32) {
            if (g_boss_timer >= 0) ++g_boss_timer;  // the count of the flow's stage loop
            Boss12Work* b = boss();
            if (!b) return;
            Boss12Part& core = b->parts[kBoss12Core];
            if (b->attack_kind == kBoss12KindA && b->timer == 30) {
                g_area_level = 3;
                seen.special_flag_in_fight = g_special_boss_flag;
                core.hit_points = -1;  // the core breaks in the first attack
            }
            if (b->attack_kind == kBoss12KindSecondForm && b->timer == 30) core.hit_points = -1;
        });
        Boss12Work* b = boss();
        if (!b) return;
        const size_t draws = runner.frames().back().draws.size();
        if (seen.appeared < 0 && b->body_drawn && b->work[0]) seen.appeared = i32(f), seen.draws_after = draws;
        if (seen.appeared < 0) seen.draws_before = draws;
        if (seen.fight < 0 && b->attack_kind == kBoss12KindA) seen.fight = i32(f);
        if (seen.second_form < 0 && b->attack_kind == kBoss12KindSecondForm) seen.second_form = i32(f);
        if (seen.defeat < 0 && b->attack_kind == kBoss12KindDefeat) {
            seen.defeat = i32(f);
            EXPECT_EQ(g_stage_end_state, 1);
            EXPECT_EQ(g_special_boss_flag, 0);
        }
        if (g_stage_end_state == -1) seen.end = i32(f);
    }));
    ASSERT_GE(seen.appeared, 0);
    EXPECT_GT(seen.draws_after, seen.draws_before) << "the body is drawn from its appearance on";
    EXPECT_EQ(seen.fight - seen.appeared, 271) << "the entry lasts 511 frames, the boss appears at 240";
    EXPECT_EQ(seen.special_flag_in_fight, 1);
    EXPECT_EQ(seen.second_form - seen.fight, 30);
    EXPECT_EQ(seen.defeat - seen.second_form, 30);
    EXPECT_EQ(seen.end - seen.defeat, 120 + 183 + 240) << "the presentation signals on its frame 182";
    EXPECT_EQ(g_players[0].score, 500000u) << "the kill bonus of area level 3";
    EXPECT_NEAR(i32(g_area_results.boss_time), seen.defeat - seen.fight, 1)
        << "the stage-12 boss times its fight from its first attack to its defeat";
}

// Damaged or missing boss data: the boss's models cannot be built, so its
// task ends at once and the stage with it; so does a boss whose record
// finds no memory.
TEST(Boss12Stage, ThatCannotStartEndsItsStage) {
    const std::vector<u8> plain_pack = test_support::plain_texture_pack();
    ASSERT_EQ(plain_pack.size(), 56u);
    const test_support::CannotStartCase cases[] = {
        {"a texture pack in its place", {{kBoss12ModelFile, plain_pack}}, "MODEL DATA ERROR FILE: COM/BOSS2.BIN"},
        {"a short file", {{kBoss12ModelFile, std::vector<u8>(8, 0xFF)}}, "FILE CUT SHORT FILE: COM/BOSS2.BIN"},
        {"no file (placed as no load would)", {}, "BOSS CANNOT START FILE: (NONE)"},
        {"no memory for the record", {{kBoss12ModelFile, test_support::boss2_fixture(kBoss12Models)}},
         "BOSS CANNOT START FILE: (NONE)", true},
    };
    for (const test_support::CannotStartCase& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::ScenarioOptions options;
        options.stage_id = kStage12;
        options.stage_kinds = true;
        options.files = c.files;
        options.boss = true;
        test_support::expect_boss_cannot_start(options, c.shown, c.no_memory);
    }
}

}  // namespace
