// Golden frames of the in-play front end drawn by the real game frame
// headless, over fixture images of the HUD's cells (tests/support/
// hud_images.h) and the runner's font pack: the HUD in play with a bonus
// pop-up, the ship window of a player joining with the ticker running, and
// the area results screen in its tally.
#include <gtest/gtest.h>

#include <string>
#include "game/draw2d/sprite_pair.h"
#include "game/frontend/area_results_screen.h"
#include "game/frontend/records/area_results.h"
#include "game/frontend/ship_window.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/runtime/data_files.h"
#include "tests/game/frontend/play_screen_fixture.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/golden_frame.h"
#include "tests/support/hud_images.h"
#include "tools/resource_writer.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {
namespace {

std::string golden(const char* name) {
    return std::string(VT_SOURCE_DIR) + "/tests/game/frontend/golden/" + name + ".png";
}

class PlayScreenFrames : public PlayScreenTest {};

// Player 1 in play with ship type 1: a score, three lives, eight lock marks
// of which five are free, the special gauge two-thirds full, the gauge at
// 47.1234 % (tier 1); a laser volley's bonus has flown in.
void hud_in_play_figures() {
    PlayerRecord& p = g_players[0];
    p.present = p.active = 1;
    p.ship_type = 1;
    p.score = 1234567;
    p.lives = 3;
    p.lock_limit = 8;
    p.lock_count = 3;
    p.special_gauge = 0xAAAAA;
    g_encroachment_tier = 1;
    g_encroachment = 47 * kGaugeOnePercent + 8088;  // .1234 of a percent
    g_encroachment_percent = 47;
    g_special_score = 52300;
    hud_init();
    for (i32 f = 0;; ++f) {
        if (f == 60) hud_popup_volley_bonus(0);
        hud_draw();
        task_wait(1);
    }
}

void hud_in_play() {
    display_set_320();
    test_support::hud_images_upload();
    hud_in_play_figures();
}

TEST_F(PlayScreenFrames, HudInPlay) {
    ScreenRunner r(hud_in_play);
    r.frames(100);
    EXPECT_EQ(g_hud_popup.level, 4);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("hud_in_play")));
}

// The same on the sample data's font pack, as a game loads it: the HUD's
// cells hold the project's own pictures there (tools/hud_pictures.h).
// The body over the sample folder's font pack, loaded as a game loads it.
template <void (*kBody)()>
void on_the_sample_font_pack() {
    display_set_320();
    texture_pack_load(tools::data_layout::kFontPackFile);
    kBody();
}
void add_font_pack(ScreenRunner& r) {
    ASSERT_TRUE(tools::write_resource_files(r.folder(), {tools::data_layout::kFontPackFile}));
}

TEST_F(PlayScreenFrames, HudInPlayOnTheSampleFontPack) {
    ScreenRunner r(on_the_sample_font_pack<hud_in_play_figures>);
    add_font_pack(r);
    r.frames(100);
    EXPECT_EQ(g_hud_popup.level, 4);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("hud_in_play_sample")));
}

// A player joins during a stage: the entry task asks for a ship in the
// ticker and opens the ship window; the player moves to the second ship
// and picks its second colour. The gauge stands at 91.5 %: the warning's
// colours.
void ship_window_joining_body() {
    g_phase = -1;
    g_encroachment = 91 * kGaugeOnePercent + kGaugeOnePercent / 2;
    g_encroachment_percent = 91;
    task_create(-kTaskPlayerEntry, 0, 0);
    task_wait(4);
    entry_player_join(0);
    for (;;) task_wait(1);
}

// The second ship in its second colour, chosen by the player.
void ship_window_choose(ScreenRunner& r) {
    r.frames(120);  // the window has flown in and typed its text
    ASSERT_EQ(g_players[0].present, 1);
    r.press(key::Right);
    r.frames(120);
    r.press(key::R1);
    r.frames(4);
    EXPECT_EQ(g_entry_blocks[0].ship_cursor, 1);
    EXPECT_EQ(g_entry_blocks[0].variant_cursor, 1);
    EXPECT_EQ(g_players[0].active, 0);  // still choosing
    EXPECT_NE(g_hud_message.state, kMessageIdle);
}

TEST_F(PlayScreenFrames, ShipWindowWhileJoining) {
    ScreenRunner r([] {
        display_set_320();
        test_support::hud_images_upload();
        ship_window_joining_body();
    });
    ship_window_choose(r);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("ship_window")));
}

// The same over the sample font pack: the window's frame and its bar, the
// ship's picture, its name clear of the large font and the sight that share
// its page, and its weapon text.
TEST_F(PlayScreenFrames, ShipWindowOnTheSampleFontPack) {
    ScreenRunner r(on_the_sample_font_pack<ship_window_joining_body>);
    add_font_pack(r);
    ship_window_choose(r);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("ship_window_sample")));
}

// The bar below the ship window blinks while the player chooses: drawn 40
// frames of every 61. Once the ship is taken it shows in every frame as the
// window closes, its colour table changing every two frames.
TEST_F(PlayScreenFrames, ShipWindowBarBlinks) {
    ScreenRunner r([] {
        display_set_320();
        test_support::hud_images_upload();
        ship_window_joining_body();
    });
    r.frames(120);
    ASSERT_EQ(g_players[0].present, 1);
    // Whether the frame linked the bar (it sets the bar's place when it does).
    const auto bar_drawn = [&] {
        for (WindowPair& bar : g_ship_window.bar) bar.sprite.xy = {-999, -999};
        r.frames(1);
        return g_ship_window.bar[0].sprite.xy.x != -999 || g_ship_window.bar[1].sprite.xy.x != -999;
    };
    i32 drawn = 0;
    for (i32 f = 0; f < 61; ++f) drawn += bar_drawn();
    EXPECT_EQ(drawn, 40) << "frames of 61 with the bar";

    // The choice is read in the frames when the window is not busy.
    ASSERT_TRUE(test_support::wait_for("the ship taken", 30, [] { return g_ship_window.closing != 0; },
                                       [&] { r.press(key::Cross); }));
    std::string tables;
    for (i32 f = 0; f < 8 && g_ship_window.closing; ++f) {
        EXPECT_TRUE(bar_drawn()) << "closing, frame " << f;
        const u32 b = g_ship_window.bar[1].sprite.xy.x != -999 ? 1 : 0;
        tables += std::to_string(g_ship_window.bar[b].sprite.clut == kShipWindowBarBlinkCluts[1]);
    }
    EXPECT_EQ(tables.size(), 8u) << "the window closes";
    EXPECT_TRUE(tables == "01100110" || tables == "11001100" || tables == "10011001" || tables == "00110011")
        << tables;
}

// The window opened, shown until it rests and closed, twice over: the
// second round (the next continue) runs as the first did.
i32 g_window_frames[2][2];  // [round][until it rests, until it has closed]
void ship_window_twice_body() {
    display_set_320();
    test_support::hud_images_upload();
    PlayerRecord* p = &g_players[0];
    for (i32 round = 0; round < 2; ++round) {
        ship_window_open(p, 1);
        i32& rest = g_window_frames[round][0];
        for (rest = 1; rest < 600 && ship_window_step(p, 1, 0); ++rest) task_wait(1);
        task_wait(1);  // one step of the window a frame
        i32& closed = g_window_frames[round][1];
        for (closed = 1; closed < 600 && ship_window_close(p); ++closed) task_wait(1);
        task_wait(1);
    }
    for (;;) task_wait(1);
}

TEST_F(PlayScreenFrames, ShipWindowOpensAndClosesAgain) {
    ScreenRunner r(ship_window_twice_body);
    r.frames(1500);
    EXPECT_LT(g_window_frames[0][0], 600) << "the window comes to rest";
    // Its text is typed over and it flies off for 16 frames, however
    // windows of earlier tests closed.
    EXPECT_GT(g_window_frames[0][1], 16) << "the window's close is played";
    EXPECT_LT(g_window_frames[0][1], 600) << "the window closes";
    EXPECT_EQ(g_window_frames[1][0], g_window_frames[0][0]) << "the second round comes to rest as the first";
    EXPECT_EQ(g_window_frames[1][1], g_window_frames[0][1]) << "the second round closes as the first";
}

// The results of the second area: the gauge came down from 35.25 % by the
// boss bonus; the tally shows the grade and its points, the areas'
// percentages beside the map and the rank.
void results_tally_set_up() {
    g_game_mode = kGameModeOriginal;
    g_players[0].present = g_players[0].active = 1;
    g_area_results.encroachment[0] = 52 * kGaugeOnePercent;
    g_encroachment = g_encroachment_target = 35 * kGaugeOnePercent + kGaugeOnePercent / 4;
    g_encroachment_percent = 35;
    g_area_results.boss_time = 30 * 60 + 10 * 60;
    g_interstitial_state = 1;
    area_results_start(3, 4, 6);
    for (;;) task_wait(1);
}

void results_tally() {
    display_set_320();
    test_support::hud_images_upload(test_support::HudImages::Numbers);
    results_tally_set_up();
}

// The same over the sample font pack's pictures and tables, as play has
// them: the boss time and bonus show their digits too.
void results_tally_sample() {
    display_set_320();
    texture_pack_load(tools::data_layout::kFontPackFile);
    results_tally_set_up();
}

TEST_F(PlayScreenFrames, AreaResultsTally) {
    const AreaResultsBlock saved = g_area_results;
    struct Case {
        void (*body)();
        const char* name;
    };
    for (const Case& c : {Case{results_tally, "area_results_tally"},
                          Case{results_tally_sample, "area_results_tally_sample"}}) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        area_results_reset();
        g_interstitial_state = 0;
        auto& screen = *static_cast<AreaResultsScreen*>(screen_work_area());
        screen.frame = 0;  // nothing of an earlier screen counts
        ScreenRunner r(c.body);
        ASSERT_TRUE(tools::write_resource_files(r.folder(), {11, 228, 229, 230, 231, 232, 233,
                                                             tools::data_layout::kFontPackFile}));
        ASSERT_TRUE(test_support::wait_for("the interstitial's frame 290", 500,
                                           [&] { return g_interstitial_state == 1 && screen.frame >= 290; },
                                           [&] { r.frames(1); }));
        ASSERT_EQ(screen.frame, 290);
        EXPECT_GT(screen.rank_clock, kResultsPointsClock);
        EXPECT_TRUE(test_support::matches_golden_frame(golden(name)));
    }
    g_area_results = saved;
    g_interstitial_state = 0;
}

}  // namespace
}  // namespace frontend_test
