// Scripted games through the root flow: the real frame body and flow with
// the sample data folder, the real mode menu, selection screen and end of
// the game played through the pad, and recording fakes of the other
// screens, the launch cut-scene and the stage scripts (each ends its stage
// after two frames).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/flow/overlays.h"
#include "game/flow/sample_data.h"
#include "game/frontend/attract.h"
#include "game/frontend/end_sequence.h"
#include "game/frontend/entry.h"
#include "game/frontend/hud.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/records/area_results.h"
#include "game/frontend/select_screen.h"
#include "game/frontend/ship_window.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/records.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"
#include "platform/display/frame_pacing.h"
#include "tests/game/flow/fakes.h"
#include "tests/support/frame_runner.h"

namespace {

using flow_test::g_fakes;
using flow_test::logged;
using flow_test::StageVisit;
using Log = std::vector<std::string>;

class FlowRun : public ::testing::Test {
protected:
    void SetUp() override {
        flow_test::reset_fakes();
        g_players[0] = g_players[1] = {};  // as a new process has them
        g_ranking_display = nullptr;       // (a block of an earlier run's heap)
        g_collision_point_sizes = {};
        saved_camera_ = g_camera_state;
        runner_ = std::make_unique<test_support::FrameRunner>();
        ASSERT_TRUE(sample_data_write(runner_->folder()));
    }
    // A game lost through the continue countdown leaves the stage flagged
    // as running (and START presses since then as a pause request) until
    // the attract loop starts again; the game's boot clears them, the other
    // suites' stand-in roots do not.
    void TearDown() override {
        runner_.reset();
        g_camera_state = saved_camera_;  // the fake scripts move it
        g_stage_running = 0;
        g_pause_request = 0;
        g_overlay_screen_on = 0;
        g_entry_lock = 0;
    }

    // Runs frames until `done` holds (false after `limit` frames). START is
    // pressed now and then while the attract screens wait for it; the mode
    // menu is answered from the fakes' answers (a timeout by waiting), the
    // map page steered to the fakes' route and the ship page confirmed.
    bool run_until(const std::function<bool()>& done, u32 limit = 8000) {
        for (u32 f = 0; f < limit; ++f) {
            if (done()) return true;
            const bool attract = g_phase == 1 && !g_players[0].present;
            const bool tick = (frame_++ % 8) == 0;
            runner_->input().set_key(host::scan::Return, press_start_ && attract && tick);
            note_attract();
            drive_screens(tick);
            if (hook_) hook_();
            runner_->run(1);
        }
        return done();
    }
    static const TaskSlot* task_slot(i32 id) {
        for (const Ptr32<TaskSlot>& s : g_task_active)
            if (s && s->task_id == id) return s.get();
        return nullptr;
    }
    // Logs "attract <arg>" when an attract task starts.
    void note_attract() {
        const TaskSlot* slot = task_slot(kTaskAttract);
        if (slot && !attract_seen_) g_fakes.log.push_back("attract " + std::to_string(slot->start_arg));
        attract_seen_ = slot != nullptr;
    }
    void drive_screens(bool tick) {
        host::ScriptedInput& in = runner_->input();
        for (const u8 k : {host::scan::Y, host::scan::Z, host::scan::Down, host::scan::Right}) in.set_key(k, false);
        if (g_end_sequence && !end_seen_) {
            end_seen_ = true;
            const bool white = g_clear_colour[0] == 255 && g_clear_colour[1] == 255 && g_clear_colour[2] == 255;
            g_fakes.log.push_back("end_sequence " + std::to_string(g_frame_pacing.rate) + (white ? " white" : " black"));
        }
        if (!g_end_sequence) end_seen_ = false;
        if (g_mode_menu.open && !menu_seen_) {
            menu_seen_ = true;
            g_fakes.log.push_back("menu " + std::to_string(g_frame_pacing.rate));
            answer_ = g_fakes.menu_answers.empty() ? kMenuOriginal : g_fakes.menu_answers.front();
            if (!g_fakes.menu_answers.empty()) g_fakes.menu_answers.erase(g_fakes.menu_answers.begin());
        }
        if (!g_mode_menu.open) menu_seen_ = false;
        if (!tick) return;
        if (g_mode_menu.open) {
            if (answer_ == kMenuTimeout) return;
            in.set_key(g_mode_menu.cursor == answer_ ? host::scan::Y : host::scan::Down, true);
            return;
        }
        if (!g_select_running) return;
        const MapSelect& m = g_select_screen.map;
        if (m.state == kMapChoosing && m.step >= 1 && m.step <= 3 && m.route[m.step] != kRouteUnset &&
            m.route[m.step] + 1 != g_fakes.route.stages[m.step]) {
            in.set_key(host::scan::Right, true);
            return;
        }
        in.set_key(host::scan::Z, true);
    }    bool run_game() { return run_until([] { return logged("card_save"); }); }

    // The log entries that start with one of the prefixes.
    static Log entries(std::initializer_list<const char*> prefixes) {
        Log out;
        for (const std::string& e : g_fakes.log)
            for (const char* p : prefixes)
                if (e.rfind(p, 0) == 0) out.push_back(e);
        return out;
    }

    std::unique_ptr<test_support::FrameRunner> runner_;
    CameraState saved_camera_{};
    std::function<void()> hook_;
    u32 frame_ = 0;
    bool end_seen_ = false, menu_seen_ = false, attract_seen_ = false;
    bool press_start_ = true;  // START now and then while the attract screens run
    i32 answer_ = kMenuOriginal;
};

// The stage script's view of the end of the game.
bool end_stage_19_cleared() {
    if (g_stage_id == 19) g_ending_request = 1;
    return true;
}

TEST_F(FlowRun, OriginalModeRouteThroughEveryStage) {
    bool entry_held = false;
    i8 launch_state = 0;
    g_fakes.on_stage = [&] {
        entry_held |= g_demo_play != 0;  // the entry controller runs freely in a game
        if (g_stage_id == 1) launch_state = g_launch_state;
        return end_stage_19_cleared();
    };
    ASSERT_TRUE(run_game());
    EXPECT_FALSE(entry_held);
    // The first stage's tasks start once the cut-scene has handed over, and
    // only once.
    EXPECT_EQ(launch_state, 3);
    EXPECT_EQ(std::count(g_fakes.log.begin(), g_fakes.log.end(), "script 1"), 1);
    const std::vector<StageVisit> expected = {
        {1, 0, 1, 60, 35},  {2, 1, 2, 60, 5},   {12, 2, 2, 60, 6},  {4, 3, 3, 60, 7},  {14, 4, 3, 60, 8},
        {6, 5, 4, 60, 9},   {16, 6, 4, 60, 10}, {8, 7, 5, 60, -1},  {9, 8, 5, 50, 29}, {19, 9, 5, 50, -1},
    };
    EXPECT_EQ(g_fakes.visits, expected);
    // How each stage began: the next stage has begun for the after-stage
    // screens (which a finished results screen has already let go) and
    // player 1 has entered it; an area's first stage opens with the ground
    // bands once the results are done, a boss stage and the last stage with
    // the white flash.
    EXPECT_EQ(entries({"begin"}), (Log{"begin 1 0 1 0 -", "begin 2 2 1 0 bands", "begin 12 2 1 0 flash",
                                       "begin 4 0 1 1 bands", "begin 14 2 1 1 flash", "begin 6 0 1 1 bands",
                                       "begin 16 2 1 1 flash", "begin 8 0 1 1 bands", "begin 9 2 1 1 -",
                                       "begin 19 2 1 1 flash"}));
    // The frames from a stage's end to the next one's script: the 56 of the
    // after-stage screens, the begin's three, and the white flash's 56.
    const Log gaps = entries({"gap"});
    ASSERT_EQ(gaps.size(), expected.size());
    for (std::size_t i = 1; i < gaps.size(); ++i) {
        const i16 stage = expected[i].stage;
        const i32 least = 56 + 3 + ((stage >= 12 && stage <= 16) || stage == 19 ? 56 : 0);
        EXPECT_GE(std::stoi(gaps[i].substr(4)), least) << gaps[i] << " before stage " << stage;
    }
    EXPECT_EQ(g_collision_point_sizes.coarse, 128);
    EXPECT_EQ(g_collision_point_sizes.fine, 16);
    // The after-stage screens, each still closing when the next stage's
    // script first runs; an area's first stage waits for the results screen.
    EXPECT_EQ(entries({"stage", "loading", "generating", "results", "launch", "end_camera", "ending"}),
              (Log{"launch",        "stage 1",      "loading 1",    "stage 2",      "generating 2",
                   "stage 12",      "results 2 2 4", "stage 4",     "generating 4", "stage 14",
                   "results 3 4 6", "stage 6",      "generating 6", "stage 16",     "results 4 6 9",
                   "stage 8",       "generating 8", "stage 9",      "generating 9", "stage 19",
                   "end_camera 2",  "ending 2"}));
    EXPECT_EQ(g_area_results.area_index, 2);
    EXPECT_EQ(g_area_results.done, 1);
    // The end of the game runs at 60 again; the attract screens come back
    // with the game's results.
    EXPECT_TRUE(logged("end_sequence 60 black"));
    // No START from here until the ranking shows: the flow takes the first
    // one after the attract task starts as a new game, so a press falling in
    // those frames would skip the ranking.
    press_start_ = false;
    ASSERT_TRUE(run_until([] { return logged("attract 1"); }, 10));
    EXPECT_EQ(g_phase, 1);

    // The attract loop opens with the ranking display on the table of the
    // game just played; START then goes to the mode menu.
    ASSERT_TRUE(run_until([] { return task_slot(kTaskRankingDisplay) != nullptr; }, 100));
    run_until([] { return false; }, 200);
    EXPECT_EQ(task_slot(kTaskRankingDisplay)->start_arg, 1u);
    const PlayerRecord& p = g_players[0];
    EXPECT_EQ(g_ranking_display->table, p.ship_set * 3 + p.ship_type);
    for (i32 row = 0; row < kRankingRowsPerPage; ++row)
        EXPECT_EQ(ranking_row_highlighted(*g_ranking_display, row),
                  g_ranking_display->place >= 0 && g_ranking_display->place % kRankingRowsPerPage == row);
    EXPECT_EQ(g_attract.screen, kAttractRanking);
    press_start_ = true;
    ASSERT_TRUE(run_until([] { return std::count(g_fakes.log.begin(), g_fakes.log.end(), "menu 60") == 2; }, 100));
    EXPECT_FALSE(attract_seen_);
    EXPECT_EQ(task_slot(kTaskRankingDisplay), nullptr);
}

// The last stage ends without the game being cleared: the sequence has
// run out, and the game ends as played through, with no game-over fade.
TEST_F(FlowRun, TheSequenceRunningOutEndsTheGame) {
    bool dark = false;
    hook_ = [&dark] { dark |= g_phase == 1 && g_screen_tint_kind == kTintDark; };
    ASSERT_TRUE(run_game());
    ASSERT_EQ(g_fakes.visits.size(), 10u);
    EXPECT_EQ(g_fakes.visits.back().stage, 19);
    EXPECT_EQ(entries({"end_camera", "ending", "end_sequence", "card_save"}),
              (Log{"end_sequence 60 black", "card_save"}));
    EXPECT_FALSE(dark);
}

TEST_F(FlowRun, SpecialModeAreaLevelsAndScreens) {
    g_fakes.menu_answers = {kMenuSpecial};
    g_fakes.on_stage = end_stage_19_cleared;
    ASSERT_TRUE(run_game());

    const std::vector<i16> stages = {1, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 8, 9, 19};
    const std::vector<i16> levels = {1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 7};
    const std::vector<i32> tracks = {39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, -1, 50, -1};
    ASSERT_EQ(g_fakes.visits.size(), stages.size());
    for (std::size_t i = 0; i < stages.size(); ++i) {
        const StageVisit& v = g_fakes.visits[i];
        EXPECT_EQ(v.stage, stages[i]) << i;
        EXPECT_EQ(v.index, i) << i;
        EXPECT_EQ(v.level, levels[i]) << i;
        EXPECT_EQ(v.track, tracks[i]) << i;
        EXPECT_EQ(v.rate, stages[i] % 10 == 9 ? 50u : 60u) << i;
        EXPECT_TRUE(v.resources && v.pools && v.cleared) << i;
    }
    // No area results in the special mode; no ending presentation either,
    // and the end of the game is white.
    EXPECT_EQ(entries({"loading", "generating", "results", "end_camera", "ending"}),
              (Log{"loading 1", "generating 2", "loading 12", "generating 3", "loading 13", "generating 4",
                   "loading 14", "generating 5", "loading 15", "generating 6", "loading 16", "generating 8",
                   "generating 9", "end_camera 2"}));
    EXPECT_TRUE(logged("end_sequence 60 white"));
}

TEST_F(FlowRun, StageNineWithoutTheLastStageEndsWithTheFirstEnding) {
    g_fakes.on_stage = [] {
        g_players[0].continues_used = 6;
        return true;
    };
    ASSERT_TRUE(run_game());
    ASSERT_EQ(g_fakes.visits.back().stage, 9);
    EXPECT_EQ(g_fakes.visits.size(), 9u);
    EXPECT_EQ(entries({"end_camera", "ending", "end_sequence", "card_save", "menu"}),
              (Log{"menu 60", "end_camera 1", "ending 1", "end_sequence 60 black", "card_save"}));
}

TEST_F(FlowRun, AFullGaugeJumpsToTheFinalRunOfStageNine) {
    g_fakes.on_stage = [] {
        if (g_stage_id == 4) g_end_flag = 1;
        return true;
    };
    u32 final_track = 0;
    hook_ = [&final_track] {
        if (g_stage_id == 9 && g_stage_running) final_track = g_bgm_record.track_word >> 24;
    };
    ASSERT_TRUE(run_game());
    const std::vector<i16> stages = {1, 2, 12, 4, 9};
    ASSERT_EQ(g_fakes.visits.size(), stages.size());
    for (std::size_t i = 0; i < stages.size(); ++i) EXPECT_EQ(g_fakes.visits[i].stage, stages[i]);
    // The final run keeps the stage index and plays the final music.
    const StageVisit& final_run = g_fakes.visits.back();
    EXPECT_EQ(final_run.index, 3);
    EXPECT_EQ(final_run.level, 3);
    EXPECT_TRUE(final_run.resources && final_run.pools && final_run.cleared);
    EXPECT_EQ(final_track, 29u);
    EXPECT_EQ(g_end_flag, -1);
    EXPECT_EQ(entries({"generating 4", "end_camera", "ending"}), (Log{"end_camera 0", "ending 0"}));
}

// The ship is lost with its last life in the final run of stage 9: the
// entry controller's countdown runs, and only its end ends the game, as a
// game over without the ending.
TEST_F(FlowRun, ALostFinalRunEndsWhenItsCountdownRunsOut) {
    g_fakes.on_stage = [] {
        if (g_stage_id == 4) g_end_flag = 1;
        return g_stage_id != 9;  // the final run goes on until the game ends
    };
    PlayerRecord& p = g_players[0];
    bool killed = false;
    i32 lowest_count = 1000;
    hook_ = [&] {
        if (g_end_flag != -1 || !g_stage_running) return;
        if (!killed && p.body_hit && p.state) {
            g_special_owner = 0;  // (the fake script marks it at its start)
            p.lives = 0;
            p.hit_flags = 1;  // hit with no life left
        }
        killed |= p.lives < 0;
        const EntryBlock& b = g_entry_blocks[0];
        if (b.state == entry_state_continue_timer) lowest_count = std::min<i32>(lowest_count, b.timer);
    };
    ASSERT_TRUE(run_game()) << ::testing::PrintToString(g_fakes.log);
    EXPECT_TRUE(killed);
    EXPECT_EQ(lowest_count, 0) << "the whole countdown";
    EXPECT_EQ(entries({"end_camera", "ending", "end_sequence"}), (Log{"end_sequence 60 black"}));
}

TEST_F(FlowRun, ASkippedLaunchRestartsTheFirstStageFromItsStartPosition) {
    g_fakes.launch_skipped = true;
    i32 start_y = 0;
    g_fakes.on_stage = [&start_y] {
        if (g_stage_id == 1) start_y = g_players[0].y;
        return g_stage_id != 2;
    };
    ASSERT_TRUE(run_until([] { return g_fakes.visits.size() == 2; }));
    EXPECT_TRUE(logged("launch skipped"));
    EXPECT_FALSE(logged("launch"));
    EXPECT_EQ(start_y, -12288);
    EXPECT_EQ(g_launch_hold, 0);
}

TEST_F(FlowRun, OptionModeThenTitleTimeoutBackToTheAttractScreens) {
    g_fakes.menu_answers = {kMenuOptions, kMenuTimeout};
    ASSERT_TRUE(run_until([] { return std::count(g_fakes.log.begin(), g_fakes.log.end(), "attract 0") == 2; }))
        << ::testing::PrintToString(g_fakes.log);
    EXPECT_EQ(g_fakes.log, (Log{"card_load", "attract 0", "menu 60", "options", "menu 60", "attract 0"}));
    EXPECT_EQ(g_phase, 1);
    EXPECT_FALSE(g_players[0].present);
}

TEST_F(FlowRun, LostLastLifeInTheOriginalModeRunsTheContinueCountdown) {
    g_fakes.on_stage = [] {
        if (g_stage_id != 2) return true;
        g_players[0].present = 0;  // the last life is lost in this stage
        return false;
    };
    bool countdown_seen = false, dark = false;
    hook_ = [&] {
        countdown_seen |= g_continue_active != 0;
        dark |= g_phase == 1 && g_screen_tint_kind == kTintDark;
        // Cross again and again speeds the count once it has stepped.
        if (g_continue_active) runner_->input().set_key(host::scan::Z, (frame_ & 1) != 0);
    };
    ASSERT_TRUE(run_game()) << ::testing::PrintToString(g_fakes.log) << g_continue_count;
    EXPECT_TRUE(countdown_seen);
    EXPECT_EQ(g_fakes.visits.size(), 2u);
    EXPECT_TRUE(logged("end_sequence 60 black"));
    EXPECT_TRUE(dark) << "the game-over fade";
}

// The HUD through a game: it shows player 1's score in the first stage; the
// ship dies with its last life in the second, the ticker asks for a
// continue while the countdown runs, START takes the continue, the ship
// window opens and the choice is confirmed, the stage goes on and the boss
// stage ends the area with its results screen.
TEST_F(FlowRun, AContinueAfterTheLastLifeLeadsOnToTheAreaResults) {
    PlayerRecord& p = g_players[0];
    bool killed = false, absent = false, hud_score = false, prompt = false, window = false, resumed = false;
    u32 continue_steps_seen = 0;
    g_fakes.on_stage = [] { return g_stage_id != 2; };
    hook_ = [&] {
        host::ScriptedInput& in = runner_->input();
        if (g_stage_id == 1 && g_stage_running && p.active && g_hud.gauge_visible)
            hud_score |= g_hud.last_score == p.score && !is_end_tag(g_front_ot[kHudEntry]);
        if (g_stage_id != 2 || !g_stage_running) return;
        if (!killed && p.body_hit && p.state) {
            p.lives = 0;
            p.hit_flags = 1;  // hit with no life left
        }
        killed |= p.lives < 0;
        absent |= killed && !p.present;
        if (g_continue_active && !p.present) {
            prompt |= g_entry_blocks[0].message_kind == 2 && g_hud_message.state != kMessageIdle &&
                      std::string(g_hud_message.text).find("TO CONTINUE") != std::string::npos;
            continue_steps_seen = std::max<u32>(continue_steps_seen, u32(kContinueCount - g_continue_count));
            // START once the count has stepped twice.
            in.set_key(host::scan::Return, g_continue_count <= kContinueCount - 2 && (frame_ & 1));
        }
        if (p.present && !p.active) {
            window |= g_ship_window.state == 3;
            in.set_key(host::scan::Return, g_ship_window.state == 3 && (frame_ & 1));
        }
        if (absent && p.present && p.active && !g_continue_active && !resumed) {
            resumed = true;
            g_stage_end_state = -1;  // the ship is back: the stage ends as scripted
        }
    };
    ASSERT_TRUE(run_until([] { return logged("stage 4"); })) << ::testing::PrintToString(g_fakes.log);
    EXPECT_TRUE(hud_score);
    EXPECT_TRUE(killed);
    EXPECT_TRUE(prompt);
    EXPECT_GE(continue_steps_seen, 2u);
    EXPECT_TRUE(window);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(p.continues_used, 1);
    EXPECT_EQ(p.score % 10, 1u);  // the score's last digit counts the continue
    EXPECT_EQ(p.lives, g_settings.lives - 1);
    EXPECT_EQ(entries({"stage", "results"}), (Log{"stage 1", "stage 2", "stage 12", "results 2 2 4", "stage 4"}));
    EXPECT_EQ(g_area_results.area_index, 0);
}

TEST_F(FlowRun, LostLastLifeInTheSpecialModeEndsAtTheStageEndWithoutCountdown) {
    g_fakes.menu_answers = {kMenuSpecial};
    g_fakes.on_stage = [] {
        if (g_stage_id == 2) g_players[0].present = 0;
        return true;
    };
    bool countdown_seen = false;
    hook_ = [&] { countdown_seen |= g_continue_active != 0; };
    ASSERT_TRUE(run_game()) << ::testing::PrintToString(g_fakes.log) << g_stage_end_state;
    EXPECT_FALSE(countdown_seen);
    EXPECT_EQ(g_fakes.visits.size(), 2u);
    EXPECT_EQ(g_end_flag, 1);
    EXPECT_TRUE(logged("end_sequence 60 white"));
}

}  // namespace
