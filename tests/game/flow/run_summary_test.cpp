#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include "game/bosses/boss_framework.h"
#include "game/bosses/giant/giant_object.h"
#include "game/flow/run_summary.h"
#include "game/frontend/records.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"

namespace {

class RunSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_run_summary = {};
        g_players[0].score = 0;
        g_players[0].continues_used = 0;
        g_players[0].present = 0;
        g_enemy_tallies = {};
        g_record_keeping = {};
        ranking_places_clear();
    }
    void TearDown() override {
        g_run_summary = {};
        g_players[0].present = 0;
    }
};

TEST_F(RunSummaryTest, NoGameSaysSo) { EXPECT_EQ(run_summary_line(), "vanterrow: games=0"); }

TEST_F(RunSummaryTest, AGameInProgressShowsItsFiguresOfTheMoment) {
    g_game_mode = kGameModeOriginal;
    run_summary_game_begun();
    run_summary_stage_begun(1);
    run_summary_stage_begun(2);
    g_players[0].ship_type = 1;
    g_players[0].score = 1230;
    g_enemy_tallies.appeared = 9;
    g_enemy_tallies.destroyed = 7;
    std::memcpy(g_record_keeping.profile.name, "ACE", 3);
    EXPECT_EQ(run_summary_line(),
              "vanterrow: games=1 end=playing mode=original ship=2 stages=2 last_stage=2 score=1230 kills=7 "
              "enemies=9 continues=0 bosses=- boss_class=0 results=0 ending=- place=- name=ACE");
}

// Bosses shot down count for the stage last entered, as they fall; one that
// fell before the game began (an attract demo's) does not count.
TEST_F(RunSummaryTest, BossesShotDownAreListedByStage) {
    ++g_bosses_shot_down;
    run_summary_game_begun();
    run_summary_stage_begun(2);
    run_summary_stage_begun(12);
    ++g_bosses_shot_down;
    EXPECT_NE(run_summary_line().find(" bosses=12 "), std::string::npos) << run_summary_line();
    run_summary_results_shown();
    run_summary_stage_begun(4);
    run_summary_stage_begun(14);
    run_summary_stage_begun(5);
    run_summary_stage_begun(16);
    ++g_bosses_shot_down;
    run_summary_game_ended(GameEnd::Over);
    ++g_bosses_shot_down;  // after the end: not this game's
    EXPECT_NE(run_summary_line().find(" bosses=12,16 boss_class=0 results=1 "), std::string::npos)
        << run_summary_line();
}

TEST_F(RunSummaryTest, AnEndedGameKeepsTheFiguresOfItsEnd) {
    g_game_mode = kGameModeSpecial;
    run_summary_game_begun();
    run_summary_stage_begun(1);
    g_players[0].ship_type = 0;
    g_players[0].score = 25001;
    g_players[0].continues_used = 0;  // a continue that ran out clears it
    g_players[0].present = 1;
    run_summary_play_frame();
    g_enemy_tallies.appeared = 52;
    g_enemy_tallies.destroyed = 40;
    g_players[0].present = 0;  // the last life goes
    run_summary_play_frame();
    g_players[0].present = 1;  // a continue
    run_summary_play_frame();
    g_record_keeping.ranking_place[0] = 6;
    g_record_keeping.ranking_place[3] = 3;
    const u8 name[3] = {'A', 0x01, 'C'};  // a letter no font has shows as "_"
    std::memcpy(g_record_keeping.profile.name, name, 3);
    run_summary_game_ended(GameEnd::Over);
    // What the attract loop's demo changes afterwards is not the game's.
    g_players[0].score = 99;
    g_enemy_tallies.destroyed = 0;
    g_game_mode = kGameModeOriginal;
    run_summary_game_ended(GameEnd::Finished);  // a second end changes nothing
    EXPECT_EQ(run_summary_line(),
              "vanterrow: games=1 end=over mode=special ship=1 stages=1 last_stage=1 score=25001 kills=40 "
              "enemies=52 continues=1 bosses=- boss_class=0 results=0 ending=- place=4 name=A_C");
    // The next game starts afresh and counts on.
    run_summary_game_begun();
    EXPECT_EQ(run_summary_line().rfind("vanterrow: games=2 end=playing mode=original ship=1 stages=0 last_stage=0 "
                                       "score=99 ",
                                       0),
              0u)
        << run_summary_line();
}

// Continues count wherever they are taken (the continue screen between
// stages, the prompt of the final run): each return of player 1 to play.
// The special mode clears the score when the last life goes; the game's
// score is the one it had in play.
TEST_F(RunSummaryTest, ContinuesAndTheScoreAreThoseOfPlay) {
    g_game_mode = kGameModeSpecial;
    run_summary_game_begun();
    run_summary_stage_begun(1);
    auto frame = [](u8 present, u32 score) {
        g_players[0].present = present;
        g_players[0].score = score;
        run_summary_play_frame();
    };
    frame(1, 5000);
    frame(1, 5000);  // no continue while the player stays
    frame(0, 4200);
    frame(1, 4201);  // a continue
    frame(0, 3000);
    frame(0, 3000);
    frame(1, 3001);  // another
    frame(1, 550);   // the full gauge drains the score
    frame(0, 0);     // the last life goes: the special mode clears it
    run_summary_game_ended(GameEnd::Special);
    const std::string line = run_summary_line();
    EXPECT_NE(line.find(" score=550 "), std::string::npos) << line;
    EXPECT_NE(line.find(" continues=2 "), std::string::npos) << line;
    frame(1, 0);  // after the end: not this game's
    EXPECT_EQ(run_summary_line(), line);
}

// The boss-class enemies destroyed in the game (not one of a demo before
// it or after its end), and its ending presentation: whole, or cut short
// by a button.
TEST_F(RunSummaryTest, BossClassKillsAndTheEndingAreTheGames) {
    g_game_mode = kGameModeOriginal;
    ++g_boss_class_shot_down;
    run_summary_game_begun();
    run_summary_stage_begun(3);
    EXPECT_NE(run_summary_line().find(" boss_class=0 results=0 ending=- "), std::string::npos) << run_summary_line();
    g_boss_class_shot_down += 2;
    run_summary_ending_shown(2, true);
    EXPECT_NE(run_summary_line().find(" boss_class=2 results=0 ending=sprites "), std::string::npos)
        << run_summary_line();
    run_summary_game_ended(GameEnd::Finished);
    ++g_boss_class_shot_down;
    run_summary_ending_shown(0, true);  // after the end: not this game's
    EXPECT_NE(run_summary_line().find(" boss_class=2 results=0 ending=sprites "), std::string::npos)
        << run_summary_line();
    for (const auto& [kind, whole, text] : {std::tuple{0, true, " ending=final "},
                                            std::tuple{1, true, " ending=slideshow "},
                                            std::tuple{1, false, " ending=slideshow-skipped "}}) {
        run_summary_game_begun();
        run_summary_ending_shown(kind, whole);
        EXPECT_NE(run_summary_line().find(text), std::string::npos) << run_summary_line();
    }
}

}  // namespace
