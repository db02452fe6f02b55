// Golden frames of the end of a game (the PLAY RESULT screen, the final
// results' intro and tallies) and of a ranking page, drawn by the real game
// frame headless through the frame runner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#include "host/png.h"
#include <functional>
#include <string>
#include "game/frontend/end_sequence.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/records/area_results.h"
#include "game/play/gauges/encroachment.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/resource_sets.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tools/resource_writer.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/frontend/golden/" + name + ".png";
}

void end_body() {
    resource_set_load(g_resource_set_results);
    game_end_sequence(0);
}

class EndScreenFrames : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        saved_results_ = g_area_results;
        saved_gauge_ = g_encroachment;
        saved_tallies_ = g_enemy_tallies;
        library_srand(1);
        g_ranking_display = nullptr;  // a block of an earlier frame runner's heap
    }
    void TearDown() override {
        g_area_results = saved_results_;
        g_encroachment = saved_gauge_;
        g_enemy_tallies = saved_tallies_;
        g_ending_request = 0;
        // The runner's end left these pointing into its heap.
        g_ranking_display = nullptr;
        g_end_sequence = nullptr;
        RecordsTest::TearDown();
    }
    // The runner with the results and ranking sets' files beside the
    // screens' own.
    static void add_files(ScreenRunner& r) {
        EXPECT_TRUE(tools::write_resource_files(r.folder(), {55, 225, 54, 223}));
    }
    // A game of two areas with ship 1: a new best that enters the ranking.
    void original_game() {
        ProfileRecord& p = select_profile(0, "ACE");
        p.launches = 12;
        p.routes_flown[0] = 0x05;
        profile_load();
        g_record_keeping.profile.last_route = 9;
        g_record_keeping.top_ship = 1;
        player1.game_best = 2345670;
        player1.score = 2345670;
        g_record_keeping.profile.best_by_mode[0][1] = 2345670;
        g_area_results.area_index = 1;
        g_area_results.encroachment[0] = 23 * kGaugeOnePercent;
        g_area_results.encroachment[1] = 41 * kGaugeOnePercent;
        g_area_results.encroachment_average = 32 * kGaugeOnePercent;
        g_encroachment = 41 * kGaugeOnePercent + kGaugeOnePercent / 4;
        g_enemy_tallies.appeared = 400;
        g_enemy_tallies.destroyed_by_locks = 290;
        g_game_mode = kGameModeOriginal;
    }
    // Frames until `done` (a failure after 2,000).
    static ::testing::AssertionResult until(ScreenRunner& r, const std::function<bool()>& done) {
        return test_support::wait_for("the awaited frame", 2000, done, [&] { r.frames(1); });
    }
    AreaResultsBlock saved_results_{};
    i32 saved_gauge_ = 0;
    EnemyTallies saved_tallies_{};
};

// PLAY RESULT once every value has opened: the boxes with their curtains,
// the grades of two areas and the mark of the third, the ticker running.
TEST_F(EndScreenFrames, PlayResult) {
    original_game();
    ScreenRunner r(end_body);
    add_files(r);
    ASSERT_TRUE(until(r, [] { return g_end_sequence && g_end_sequence->frame == 150; }));
    EXPECT_EQ(g_end_sequence->message, kMessageNewBest);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("play_result")));
    // The next frame, from the other display buffer's packets and tables.
    r.frames(1);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("play_result_next_frame")));
}

// A game that ended in its first area: that area's grade and the mark of
// the two others, and beside them the overall grade, which is the first
// area's.
TEST_F(EndScreenFrames, PlayResultAfterOneArea) {
    original_game();
    g_area_results.area_index = 0;
    g_area_results.encroachment_average = g_area_results.encroachment[0];
    ScreenRunner r(end_body);
    add_files(r);
    ASSERT_TRUE(until(r, [] { return g_end_sequence && g_end_sequence->frame == 150; }));
    EXPECT_TRUE(test_support::matches_golden_frame(golden("play_result_one_area")));
}

// A new best after an earlier game that beat no best: the YOUR BEST box
// holds the NEW RECORD! picture alone, none of the earlier game's number.
TEST_F(EndScreenFrames, PlayResultOfANewBestAfterAGameWithoutOne) {
    {
        original_game();
        g_record_keeping.profile.best_by_mode[0][1] = 9876540;
        ScreenRunner r(end_body);
        add_files(r);
        ASSERT_TRUE(until(r, [] { return g_end_sequence && g_end_sequence->frame == 150; }));
        // Without a new best, YOUR BEST holds the best beside the score.
        EXPECT_TRUE(test_support::matches_golden_frame(golden("play_result_old_best")));
    }
    g_ranking_display = nullptr;
    g_end_sequence = nullptr;
    original_game();
    ScreenRunner r(end_body);
    add_files(r);
    ASSERT_TRUE(until(r, [] { return g_end_sequence && g_end_sequence->frame == 150; }));
    EXPECT_TRUE(test_support::matches_golden_frame(golden("play_result")));
}

// The same screen after the ending of a final run, whose pictures stay in
// video memory: they lie clear of the fonts, so the title and the name above
// the map and the ticker below it are drawn as without them.
TEST_F(EndScreenFrames, PlayResultAfterTheFinalRunsEndingKeepsItsLetters) {
    original_game();
    ScreenRunner r([] {
        resource_set_load(g_resource_set_ending1);
        end_body();
    });
    add_files(r);
    EXPECT_TRUE(tools::write_resource_files(r.folder(), {52, 10, 31, 261, 262}));  // the whole set, without a data error
    ASSERT_TRUE(until(r, [] { return g_end_sequence && g_end_sequence->frame == 150; }));
    int width = 0, height = 0, gw = 0, gh = 0;
    std::vector<u8> drawn, want;
    ASSERT_TRUE(test_support::back_buffer_rgb(width, height, drawn));
    ASSERT_TRUE(host::png_read_rgb(golden("play_result"), gw, gh, want));
    ASSERT_EQ(std::make_pair(width, height), std::make_pair(gw, gh));
    for (const auto& [first, last] : {std::pair{0, 75}, std::pair{190, height}}) {
        const std::size_t from = std::size_t(3 * width * first), to = std::size_t(3 * width * last);
        EXPECT_TRUE(std::equal(drawn.begin() + from, drawn.begin() + to, want.begin() + from))
            << "rows " << first << " to " << last - 1;
    }
}

// A completed special-mode game: the intro's crosses under the band with the
// curtains half closed, then the tallies with every row shown.
TEST_F(EndScreenFrames, FinalResultsIntroAndTallies) {
    g_game_mode = kGameModeSpecial;
    g_ending_request = 1;
    player1.active = 1;
    player1.ship_type = 0;
    player1.lives = 2;
    player1.full_lock_count = 321;
    player1.score = 45678900;
    g_encroachment = 12 * kGaugeOnePercent + kGaugeOnePercent / 2;
    ScreenRunner r(end_body);
    add_files(r);
    ASSERT_TRUE(until(r, [] { return g_end_sequence && g_end_sequence->frame == 90; }));
    EXPECT_TRUE(test_support::matches_golden_frame(golden("final_results_intro")));
    // The tallies count their frames from 0 again.
    ASSERT_TRUE(until(r, [] { return g_end_sequence && g_end_sequence->frame == 300; }));
    ASSERT_TRUE(until(r, [] { return g_end_sequence && g_end_sequence->frame == 200; }));
    EXPECT_EQ(player1.score, 45678900u + 8750000 + 3210000 + 3000000);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("final_results_tallies")));
}

// Player 1's ninth place with ship 2, set once the game has started up.
void ranking_body() {
    std::memset(g_record_keeping.ranking_place, kNoPlace, sizeof g_record_keeping.ranking_place);
    g_record_keeping.ranking_place[2] = 8;
    std::memcpy(g_ranking_tables[0][2][8].name, "ACE", 3);
    g_ranking_tables[0][2][13].score = 0;
    display_set_320();
    resource_set_load(g_resource_set_ranking);
    task_create(kTaskRankingDisplay, 1, 0);
    while (!g_ranking_display_done) task_wait(1);
}

// Right after a game in which player 1 took place 9 with ship 2: table 2,
// page 1, the ninth row lit.
TEST_F(EndScreenFrames, RankingPageOfANewPlace) {
    g_game_mode = kGameModeOriginal;
    ScreenRunner r(ranking_body);
    add_files(r);
    r.frames(200);
    ASSERT_NE(g_ranking_display, nullptr);
    EXPECT_EQ(g_ranking_display->table, 2);
    EXPECT_EQ(g_ranking_display->page, 1);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("ranking_new_place")));
    // A press turns to table 3, page 0: the rows fade out with their old
    // texts and come back with the new ones.
    r.press(key::Cross);
    EXPECT_EQ(g_ranking_display->table, 3);
    EXPECT_EQ(g_ranking_display->rows[0].table, 2);
    r.frames(60);
    for (const RankingElement& e : g_ranking_display->rows) {
        EXPECT_EQ(e.table, 3);
        EXPECT_EQ(e.page, 0);
    }
}

// The intro of a game that was not completed: the curtains have covered the
// white screen on frame 130 of the intro (the last curtain starts on frame
// 103 and moves for 28), and the clear colour turns black then, not before.
TEST_F(EndScreenFrames, FinalResultsCurtainsCloseThenTheClearColourTurnsBlack) {
    g_game_mode = kGameModeSpecial;
    g_ending_request = 0;
    ScreenRunner r(end_body);
    add_files(r);
    auto intro_frame = [&](i32 f) { return until(r, [f] { return g_end_sequence && g_end_sequence->frame == f; }); };
    ASSERT_TRUE(intro_frame(129));
    EXPECT_EQ(g_end_sequence->curtains_done, 0);
    EXPECT_EQ(g_clear_colour[0], 255);
    ASSERT_TRUE(intro_frame(130));
    EXPECT_EQ(g_end_sequence->curtains_done, 1);
    EXPECT_EQ(g_clear_colour[0], 0);
    EXPECT_EQ(g_end_sequence->no_bonus, 1);
}

// Once the curtains have gone, the picture that says how the game ended
// stands on the black screen over the crosses: GAME OVER by the red band of
// a game that was not completed, ALL CLEAR by the green band of a completed
// one.
TEST_F(EndScreenFrames, FinalResultsIntroShowsHowTheGameEnded) {
    for (const auto& [completed, name] : {std::pair{0, "final_results_intro_not_completed"},
                                          std::pair{1, "final_results_intro_completed"}}) {
        SCOPED_TRACE(name);
        g_ranking_display = nullptr;
        g_end_sequence = nullptr;
        g_game_mode = kGameModeSpecial;
        g_ending_request = u8(completed);
        ScreenRunner r(end_body);
        add_files(r);
        ASSERT_TRUE(until(r, [] { return g_end_sequence && g_end_sequence->frame == 250; }));
        EXPECT_TRUE(test_support::matches_golden_frame(golden(name)));
    }
}

}  // namespace
}  // namespace frontend_test
