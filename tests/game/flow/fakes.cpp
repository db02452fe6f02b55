#include "tests/game/flow/fakes.h"

#include <algorithm>
#include "game/frontend/attract.h"
#include "game/frontend/card_dialogs.h"
#include "game/frontend/end_sequence.h"
#include "game/frontend/entry.h"
#include "game/frontend/loading_screens.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/option_mode.h"
#include "game/frontend/records/area_results.h"
#include "game/frontend/select_screen.h"
#include "game/play/player.h"
#include "game/runtime/display.h"
#include "game/runtime/music.h"
#include "game/runtime/task.h"
#include "game/scene/launch.h"
#include "game/scene/particle_overlay.h"
#include "game/stage/stage_end.h"
#include "game/stage/stage_script.h"
#include "platform/display/frame_pacing.h"

namespace flow_test {

Fakes g_fakes;

void reset_fakes() { g_fakes = Fakes{}; }

bool logged(const std::string& entry) {
    return std::find(g_fakes.log.begin(), g_fakes.log.end(), entry) != g_fakes.log.end();
}

}  // namespace flow_test

using flow_test::g_fakes;

namespace {
void note(const std::string& s) { g_fakes.log.push_back(s); }
}  // namespace

// ---- Front end ----------------------------------------------------------------

void card_load_dialog() { note("card_load"); }
void card_save_dialog() { note("card_save"); }
void attract_task(void*, u32 arg) { note("attract " + std::to_string(arg)); }

i32 mode_menu() {
    note("menu " + std::to_string(g_frame_pacing.rate));
    if (g_fakes.menu_answers.empty()) return kMenuOriginal;
    const i32 answer = g_fakes.menu_answers.front();
    g_fakes.menu_answers.erase(g_fakes.menu_answers.begin());
    return answer;
}

void option_mode() { note("options"); }

void select_screen_task(void*, u32) {
    note("select");
    task_wait(1);
    g_route = g_fakes.route;
    g_players[0].active = 1;
    g_players[0].ship_type = i16(g_fakes.ship_type);
    g_select_running = 0;
}

void entry_player_join(i32 n) {
    note("join " + std::to_string(n));
    g_players[n].present = 1;
    g_players[n].continuing = 1;
}

i8 entry_ship_choice(i32) { return -1; }
i8 entry_ship_variant(i32) { return 2; }
void entry_apply_ship_choice(i32 n, i32 choice, i32 variant) {
    note("apply " + std::to_string(n) + " " + std::to_string(choice) + " " + std::to_string(variant));
    g_players[n].active = 1;
}

PlayerStanding player1_standing() {
    PlayerStanding s = {};
    s.continues_used = g_fakes.continues_used;
    return s;
}

void area_results_textures_load(i32 entry) { note("results_textures " + std::to_string(entry)); }

void area_results_task(void* params, u32) {
    const i32* words = static_cast<const i32*>(params);
    note("results " + std::to_string(words[0]) + " " + std::to_string(words[1]) + " " + std::to_string(words[2]));
    g_area_results.phase = 2;
    g_area_results.done = 1;
}

namespace {
// An interstitial screen: shown until the next stage has begun.
void interstitial(const char* name) {
    note(std::string(name) + " " + std::to_string(g_stage_id));
    while (g_interstitial_state != 2) task_wait(1);
    g_interstitial_state = 0;
}
}  // namespace

void loading_screen_task(void*, u32) { interstitial("loading"); }
void generating_screen_task(void*, u32) { interstitial("generating"); }

void game_end_sequence(i32) {
    const bool white = g_clear_colour[0] == 255 && g_clear_colour[1] == 255 && g_clear_colour[2] == 255;
    note("end_sequence " + std::to_string(g_frame_pacing.rate) + (white ? " white" : " black"));
}

// ---- Stage end and ending -----------------------------------------------------

namespace {
void end_camera(i32 kind) {
    note("end_camera " + std::to_string(kind));
    task_wait(1);
    g_ending_done = 1;
}
}  // namespace

void end_camera_sequence_0(void*, u32) { end_camera(0); }
void end_camera_sequence_1(void*, u32) { end_camera(1); }
void end_camera_sequence_2(void*, u32) { end_camera(2); }
void ending_start(i32 kind) { note("ending " + std::to_string(kind)); }

// ---- Stage update neighbours -------------------------------------------------

void beam_draw_ship1() { ++g_fakes.beam_draws; }
void particle_overlay_step() { ++g_fakes.particle_steps; }

// ---- Launch cut-scene and stage script ----------------------------------------

void launch_cutscene_start() {
    g_launch_state = 0;
    task_create(kTaskLaunchCutscene, u32(-1), 0);
}

void launch_cutscene_task(void*, u32) {
    task_wait(1);
    if (g_fakes.launch_skipped) {
        note("launch skipped");
        g_launch_state = -1;
        return;
    }
    g_launch_state = 1;
    while (g_launch_state != 2) task_wait(1);
    note("launch");
    task_wait(1);
    g_launch_state = 3;
    task_wait(1);
    g_launch_state = 4;
}

void stage_script_task(void*, u32) {
    const bool ends = g_fakes.on_stage ? g_fakes.on_stage() : true;
    const flow_test::StageVisit visit = {g_stage_id, g_stage_index, g_area_level, g_frame_pacing.rate,
                                         g_bgm_pending_row ? i32(g_bgm_record.track_word >> 24) : -1};
    if (g_fakes.visits.empty() || g_fakes.visits.back().stage != visit.stage ||
        g_fakes.visits.back().index != visit.index)
        g_fakes.visits.push_back(visit);
    task_wait(g_fakes.stage_frames);
    if (ends) g_stage_end_state = -1;
    for (;;) task_wait(1);
}
