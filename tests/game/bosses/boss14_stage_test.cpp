// A fixture stage 14 played through the frame runner: the boss flies in
// while the player is held, fights, falls to scripted damage and ends the
// stage after its defeat presentation. A boss file without its models ends
// the stage instead of waiting for a fight that never comes.
#include <gtest/gtest.h>

#include <vector>
#include "game/bosses/stage14/boss14.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "host/debug.h"
#include "tests/support/frame_runner.h"
#include "tests/support/kind_models.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/stage_scenario.h"

namespace {

std::vector<u8> boss4_fixture() {
    std::vector<u8> file(12, 0);
    const std::vector<u8> model = test_support::kind_model_bytes(kBoss14Instances);
    file.insert(file.end(), model.begin(), model.end());
    return file;
}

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
    for (u32 f = 0; f < 3000 && end < 0; ++f) {
        runner.run(1, [&](u32) {
            Boss14Work* b = boss();
            if (b && fight >= 0 && dead < 0 && i32(f) == fight + 40) {
                g_area_level = 3;  // the kill bonus of a route's second area
                b->target.damage = b->hit_points + 1;
            }
        });
        Boss14Work* b = boss();
        if (!b) continue;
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
    }
    ASSERT_GE(fight, 0) << "the entry ends and the fight begins";
    EXPECT_NE(held, 0) << "the player is held during the entry";
    EXPECT_TRUE(entry_ending);
    EXPECT_EQ(special, 1);
    ASSERT_GE(dead, 0);
    ASSERT_GE(end, 0) << "the stage ends after the defeat";
    EXPECT_GT(end - dead, 240);
    EXPECT_EQ(g_players[0].score, 500000u) << "the kill bonus of area level 3";
    g_area_level = 0;
}

TEST(Boss14Stage, WithoutItsModelsEndsItsStage) {
    g_boss_work = nullptr;
    test_support::StageScenario scenario(options_with({}));
    test_support::FrameRunner runner;
    host::DebugCapture log;
    i32 start = -1, end = -1;
    for (i32 f = 0; f < 60 && end < 0; ++f) {
        runner.run(1);
        if (start < 0 && g_stage_end_state == 0) start = f;
        if (start >= 0 && g_stage_end_state == -1) end = f;
    }
    ASSERT_GE(start, 0);
    EXPECT_GE(end, 0) << "the stage ends";
    EXPECT_EQ(log.count("the boss cannot start"), 1) << log.text();
}

}  // namespace
