/*
 * Drives whole games frame by frame for tests. Each step sets the pad keys from the current game
 * state, lets the test's hook run and then runs one frame; the waiting methods repeat this until
 * their condition holds or the frame limit is reached. Set-up copies the globals a game changes
 * and tear-down puts them back, so one test's game does not leak into the next.
 */
#include "tests/game/flow/flow_game.h"

#include <algorithm>
#include <cstring>
#include "game/flow/overlays.h"
#include "game/flow/sample_data.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/select_screen.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "host/ptr32.h"
#include "tests/game/flow/fakes.h"
#include "tests/support/bounded_wait.h"

namespace flow_test {

void FlowGame::SetUp() {
    reset_fakes();
    g_players[0] = g_players[1] = {};  // as a new process has them
    g_ranking_display = nullptr;       // (a block of an earlier run's heap)
    g_collision_point_sizes = {};
    saved_camera_ = g_camera_state;
    saved_settings_ = g_settings;
    std::memcpy(saved_profiles_, g_profiles, sizeof g_profiles);
    std::memcpy(saved_rankings_, g_ranking_tables, sizeof g_ranking_tables);
    std::copy(std::begin(g_enemy_type_lists), std::end(g_enemy_type_lists), saved_lists_);
    // Built after the copies above are taken, since the runner already runs start-up frames that
    // may change those globals.
    runner_ = std::make_unique<test_support::FrameRunner>();
    ASSERT_TRUE(sample_data_write(runner_->folder()));
}

// A game lost through the continue countdown leaves the stage flagged as
// running (and START presses since then as a pause request) until the
// attract loop starts again; the game's boot clears them, the other suites'
// stand-in roots do not.
void FlowGame::TearDown() {
    // Goes before the restores, so that nothing of the running game is left to write over them.
    runner_.reset();
    g_camera_state = saved_camera_;  // the fake scripts move it
    g_settings = saved_settings_;
    std::memcpy(g_profiles, saved_profiles_, sizeof g_profiles);
    std::memcpy(g_ranking_tables, saved_rankings_, sizeof g_ranking_tables);
    std::copy(std::begin(saved_lists_), std::end(saved_lists_), g_enemy_type_lists);
    g_stage_running = 0;
    g_pause_request = 0;
    g_overlay_screen_on = 0;
    g_entry_lock = 0;
}

::testing::AssertionResult FlowGame::play_until(const char* what, const std::function<bool()>& done, u32 limit) {
    return test_support::wait_for(what, limit, done, [this] { step(); });
}

::testing::AssertionResult FlowGame::play_game(u32 limit) {
    return play_until("the end of the game", [] { return logged("card_save"); }, limit);
}

const TaskSlot* FlowGame::task_slot(i32 id) {
    // Empty slots are skipped; the result points into the live table, so look it up again after
    // running frames.
    for (const Ptr32<TaskSlot>& s : g_task_active)
        if (s && s->task_id == id) return s.get();
    return nullptr;
}

void FlowGame::step() {
    const bool attract = g_phase == 1 && !g_players[0].present;
    // True on frames 0, 8, 16 and so on: a key is down for one frame and up for seven, so each
    // tick counts as a new press.
    const bool tick = (frame_++ % 8) == 0;
    input().set_key(host::scan::Return, press_start && attract && tick);
    drive_screens(tick);
    if (each_frame) each_frame();
    runner_->run(1);
}

void FlowGame::drive_screens(bool tick) {
    host::ScriptedInput& in = input();
    for (const u8 k : {host::scan::Y, host::scan::Z, host::scan::Down, host::scan::Right}) in.set_key(k, false);
    // The latch takes one answer per opening, although this runs every frame. With {kMenuOptions,
    // kMenuTimeout} the first opening gets the options, the second waits, and a third falls back
    // to the original mode.
    if (g_mode_menu.open && !menu_seen_) {
        menu_seen_ = true;
        answer_ = g_fakes.menu_answers.empty() ? kMenuOriginal : g_fakes.menu_answers.front();
        if (!g_fakes.menu_answers.empty()) g_fakes.menu_answers.erase(g_fakes.menu_answers.begin());
    }
    if (!g_mode_menu.open) menu_seen_ = false;
    // The menu tracking above must run on every frame, or a close and reopen between ticks would
    // go unnoticed.
    if (!tick) return;
    if (g_mode_menu.open) {
        if (answer_ != kMenuTimeout) in.set_key(g_mode_menu.cursor == answer_ ? host::scan::Y : host::scan::Down, true);
        return;
    }
    if (!g_select_running) return;
    const MapSelect& m = g_select_screen.map;
    // The map's route values are one below the stage numbers: for a wanted stage 4, a value of 2
    // presses Right and a value of 3 lets Z confirm. The step check comes first because it guards
    // the indexing.
    const bool off_route = m.state == kMapChoosing && m.step >= 1 && m.step <= 3 && m.route[m.step] != kRouteUnset &&
                           m.route[m.step] + 1 != g_fakes.route.stages[m.step];
    in.set_key(off_route ? host::scan::Right : host::scan::Z, true);
}

}  // namespace flow_test
