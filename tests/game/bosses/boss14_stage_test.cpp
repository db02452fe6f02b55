// A fixture stage 14 played through the frame runner: the boss flies in
// while the player is held, fights, falls to scripted damage and ends the
// stage after its defeat presentation. A boss whose models cannot be built
// ends the stage; one short of memory for them tries again.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "game/bosses/stage14/boss14.h"
#include "game/frontend/records/area_results.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/support/boss_cannot_start.h"
#include "tests/support/frame_runner.h"
#include "tests/support/kind_models.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/boss_task_parts.h"
#include "tests/support/stage_scenario.h"
#include "tests/support/bounded_wait.h"

namespace {

using test_support::boss4_fixture;

test_support::ScenarioOptions options_with(std::vector<std::pair<i32, std::vector<u8>>> files) {
    test_support::ScenarioOptions options;
    options.stage_id = kStage14;
    options.stage_kinds = true;
    options.files = std::move(files);
    options.boss = true;
    return options;
}

TEST(Boss14Stage, RunsFromItsEntryToTheEndOfTheStage) {
    g_boss_work = nullptr;
    test_support::StageScenario scenario(options_with({{kBoss14ModelFile, boss4_fixture()}}));
    test_support::FrameRunner runner;
    auto boss = [] { return reinterpret_cast<Boss14Work*>(g_boss_work.get()); };
    i32 fight = -1, dead = -1, end = -1;
    u8 held = 0, special = 0;
    bool entry_ending = true;  // the stage counts as ending while the boss flies in
    u32 f_next = 0;
    ASSERT_TRUE(test_support::wait_for("the stage's end", 3000, [&] { return end >= 0; }, [&] {
        const u32 f = f_next++;
        runner.run(1, [&](u32) {
            if (g_boss_timer >= 0) ++g_boss_timer;  // the count of the flow's stage loop
            Boss14Work* b = boss();
            if (b && fight >= 0 && dead < 0 && i32(f) == fight + 40) {
                g_area_level = 3;  // the kill bonus of a route's second area
                b->target.damage = b->hit_points + 1;
            }
        });
        Boss14Work* b = boss();
        if (!b) return;
        if (b->head.state == boss14_entry && b->step > 1) {
            held |= g_player_hold_mask;
            entry_ending &= g_stage_end_state == 1;
        }
        if (fight < 0 && (b->flags & kB14Phase2)) {
            fight = i32(f), special = g_special_boss_flag;
            EXPECT_EQ(g_stage_end_state, 0) << "the stage runs again once the entry is over";
        }
        if (dead < 0 && (b->flags & kB14Dead)) {
            dead = i32(f);
            EXPECT_EQ(g_stage_end_state, 1);
        }
        if (dead >= 0 && i32(f) == dead + 1) {
            EXPECT_EQ(g_special_boss_flag, 0) << "from the defeat on";
        }
        if (g_stage_end_state == -1) end = i32(f);
    }));
    ASSERT_GE(fight, 0) << "the entry ends and the fight begins";
    EXPECT_NE(held, 0) << "the player is held during the entry";
    EXPECT_TRUE(entry_ending);
    EXPECT_EQ(special, 1);
    ASSERT_GE(dead, 0);
    ASSERT_GE(end, 0) << "the stage ends after the defeat";
    EXPECT_GT(end - dead, 240);
    EXPECT_EQ(g_players[0].score, 500000u) << "the kill bonus of area level 3";
    EXPECT_NEAR(i32(g_area_results.boss_time), dead - fight, 2)
        << "the stage-14 boss times its fight from the end of its entry to its death";
    g_area_level = 0;
}

// A boss file without its models, or whose models cannot be built (a
// texture pack in their place, one object short), ends the stage instead
// of waiting for a fight that never comes; so does a record that finds no
// memory.
TEST(Boss14Stage, ThatCannotStartEndsItsStage) {
    const std::vector<u8> plain_pack = test_support::plain_texture_pack();
    const std::vector<u8> fewer = test_support::kind_model_bytes(kBoss14Instances - 1);
    std::vector<u8> pack_at_entry(12, 0), short_of_one(12, 0);
    pack_at_entry.insert(pack_at_entry.end(), plain_pack.begin(), plain_pack.end());
    short_of_one.insert(short_of_one.end(), fewer.begin(), fewer.end());
    const test_support::CannotStartCase cases[] = {
        {"no file", {}, "BOSS CANNOT START FILE: (NONE)"},
        {"a short file", {{kBoss14ModelFile, std::vector<u8>(8, 0xFF)}}, "FILE CUT SHORT FILE: R14/BOSS4.BIN"},
        {"a texture pack in its place", {{kBoss14ModelFile, pack_at_entry}}, "MODEL DATA ERROR FILE: R14/BOSS4.BIN"},
        {"a model one object short", {{kBoss14ModelFile, short_of_one}}, "MODEL DATA ERROR FILE: R14/BOSS4.BIN"},
        {"no memory for the record", {{kBoss14ModelFile, boss4_fixture()}}, "BOSS CANNOT START FILE: (NONE)", true},
    };
    for (const test_support::CannotStartCase& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::expect_boss_cannot_start(options_with(c.files), c.shown, c.no_memory);
    }
}

// Memory short while the 40 instances are built: what was built is freed,
// and the task tries again on the next frame until the boss is whole.
TEST(Boss14Stage, ShortOfMemoryForItsModelsTriesAgainNextFrame) {
    struct Seen {
        i32 published = -1, built = -1;
        int blocks = 0;  // blocks allocated in between, once built
    };
    // fail_at: the frame whose allocations go short (-1: none).
    auto play = [](i32 fail_at) {
        g_boss_work = nullptr;
        test_support::StageScenario scenario(options_with({{kBoss14ModelFile, boss4_fixture()}}));
        test_support::FrameRunner runner;
        Seen seen;
        int live = 0;
        i32 f_next = 0;
        EXPECT_TRUE(test_support::wait_for("the built boss", 60, [&] { return seen.built >= 0; }, [&] {
            const i32 f = f_next++;
            // The record and four instances, then the fifth fails.
            if (f == fail_at) test_support::g_alloc_successes = 5, test_support::g_alloc_failures = 1;
            if (seen.published < 0) live = test_support::g_alloc_live;
            runner.run(1);
            auto* b = reinterpret_cast<Boss14Work*>(g_boss_work.get());
            if (b && seen.published < 0) seen.published = f;
            if (b && b->instances[kBoss14Instances - 1].packets) {
                seen.built = f;
                seen.blocks = test_support::g_alloc_live - live;
            }
        }));
        test_support::g_alloc_failures = 0;
        EXPECT_GE(g_stage_end_state, 0) << "the stage goes on";
        return seen;
    };
    const Seen whole = play(-1);
    ASSERT_GE(whole.built, 0);
    EXPECT_EQ(whole.built, whole.published);
    EXPECT_EQ(whole.blocks, 1 + kBoss14Instances);
    const Seen retried = play(whole.published);
    ASSERT_GE(retried.built, 0) << "the boss comes all the same";
    EXPECT_EQ(retried.published, whole.published);
    EXPECT_EQ(retried.built, whole.built + 1) << "one frame later";
    EXPECT_EQ(retried.blocks, whole.blocks) << "the four built before the failure were freed";
}

}  // namespace
