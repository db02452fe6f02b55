/*
 * Drives a game from start-up to its closing screens, then round again. game_flow_task boots once
 * and repeats the attract screens, a new game, the mode menu, the selection, the stages and the
 * end of the game; a menu timeout leads straight back to the attract screens. The phases hand
 * results on through the global state words and g_flow. They wait by yielding in task_wait while
 * other tasks change the word under test, so they must run inside a task. selection has to fill
 * g_stage_sequence before stage_loop walks it, and the end kind that stage_loop returns decides
 * how end_of_game closes.
 */
#include "game/flow/game_flow.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/gpu_state_cache.h"
#include "game/draw2d/glyph_text.h"
#include "game/draw2d/pulse_overlay.h"
#include "game/draw2d/transition.h"
#include "game/flow/callbacks.h"
#include "game/flow/overlays.h"
#include "game/flow/pause.h"
#include "game/flow/run_summary.h"
#include "game/flow/stage_sequence.h"
#include "game/flow/stage_tasks.h"
#include "game/frontend/attract.h"
#include "game/frontend/card_dialogs.h"
#include "game/frontend/end_sequence.h"
#include "game/frontend/entry.h"
#include "game/frontend/loading_screens.h"
#include "game/frontend/mode_menu.h"
#include "game/frontend/option_mode.h"
#include "game/frontend/presentation.h"
#include "game/frontend/records.h"
#include "game/frontend/records/area_results.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/player/player.h"
#include "game/play/player/player_task.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/pads.h"
#include "game/runtime/random.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/stage_ids.h"
#include "game/runtime/task.h"
#include "game/scene/launch.h"
#include "game/stage/stage_end.h"

// Holds the special mode's list until selection points it at the list of the chosen sequence, so
// it is never null.
const u8* g_bgm_list = g_special_music;
FlowScreens g_flow_screens = {
    .card_load_dialog = card_load_dialog,
    .option_mode = option_mode,
    .card_save_dialog = card_save_dialog,
};

namespace {

// How a game ended: game over, played to its end, or ended in the special
// mode (a white screen follows).
enum EndKind : i32 { kEndGameOver = 0, kEndFinished = 1, kEndSpecial = 2 };

constexpr u8 kBlack[3] = {0, 0, 0};
constexpr u8 kWhite[3] = {255, 255, 255};

// The flow's own state between its phases.
struct FlowLocals {
    u8 after_game;  // the attract screens open on the results of the last game
    // Set to 1 by next_stage_loader_start and back to 0 once the stage's resources are loaded,
    // whether the loader task or the caller loaded them.
    u8 loader_busy;
    // The number of entries in g_bgm_list. The two change together in selection, and stage_loop
    // checks this before it reads the list.
    u32 music_length;
};
FlowLocals g_flow = {.after_game = 0, .loader_busy = 0, .music_length = kStageSequenceLength};

PlayerRecord& player1() { return g_players[0]; }
bool player1_in_play() { return player1().present && player1().active; }
bool original_mode() { return g_game_mode == kGameModeOriginal; }

void clear_colour(const u8 (&rgb)[3]) { std::copy(rgb, rgb + 3, g_clear_colour); }

// Tests first, so a condition that is already false costs no frame. The plain function pointer
// takes only lambdas without captures, which is why the conditions read globals.
void wait_while(bool (*busy)()) {
    while (busy()) task_wait(1);
}

// A route entry by level (the route has five).
i32 route_entry(i32 level) { return g_route.stages[std::clamp(level, 0, 4)]; }

// ---- Boot, attract loop, new game, menus ------------------------------------

void boot() {
    white_clut_upload();
    load_yield_set();
    g_phase = 1;
    g_stage_running = 0;
    player1().score = 0;
    g_flow.after_game = 0;
    g_game_mode = kGameModeOriginal;
    g_attract_cycle = 0;
    title_backdrop_init();
    resource_area_reset();
    // Called through the table, so a replaced row takes effect here.
    g_flow_screens.card_load_dialog();
}

void sounds_off_banks_closed() {
    se_stop_voices_1_23();
    se_banks_close_keep0();
}

void attract_loop() {
    task_kill(kTaskSelAllOthers);
    set_depth_test(0);
    g_phase = 1;
    g_stage_running = 0;
    g_ot_layer_mode = 0;
    clear_colour(kBlack);
    g_band_flag = 0;
    task_wait(2);
    sounds_off_banks_closed();
    resource_area_reset();
    pulse_overlay_reset();
    g_continue_active = 0;
    // The flag travels as the task's argument and is cleared at once, so the results open only the
    // first attract run after a game.
    task_create(kTaskAttract, g_flow.after_game, 0);
    g_flow.after_game = 0;
    // The wait comes before the test, so START is never read in the same frame in which the
    // attract task was created.
    do task_wait(1);
    while (!(g_pad_state[0].pressed & padbit::Start));
}

void new_game() {
    set_game_frame_rate(60);
    task_kill(kTaskSelAllOthers);
    bgm_stop();
    // Stays negative until end_of_game sets 1. bgm_change_task does nothing while the phase is
    // zero or more.
    g_phase = -1;
    g_ot_layer_mode = 0;
    clear_colour(kBlack);
    g_band_flag = 0;
    display_set_512();
    task_wait(2);
    // A film cut short by START leaves its blocks and models behind.
    opening_release_leftovers();
    while (g_stream_state != kStreamIdle) task_wait(1);
    sounds_off_banks_closed();
    resource_area_reset();
    // A demo value other than zero sets both random sources, so the game starts from a known
    // random state; zero leaves both as they are.
    if (g_demo_random_value != 0) {
        g_random_value = g_demo_random_value;
        library_srand(g_demo_seed);
    }
    task_wait(1);
    PlayerRecord& p = player1();
    p.present = p.continuing = p.continues_used = p.flow_flag = 0;
    p.score = 0;
    game_reset_per_credit();
    area_results_reset();
    pulse_overlay_reset();
    screen_tint_init();
    g_continue_active = 0;
    // This and the entry lock below hold through the mode menu; selection clears both.
    g_demo_play = 1;
    g_entry_lock = 1;
    task_create(-kTaskPlayerEntry, 0, 0);
    task_create(-kTaskTransition, 0, 0);
    task_wait(2);
    title_background_load();
    // Runs behind the menu until mode_menu_loop kills it on leaving.
    task_create(kTaskCallScene, fn_addr32(&title_backdrop_task), 0);
}

// The mode menu, with the option mode behind it: false on a title timeout.
bool mode_menu_loop() {
    for (;;) {
        resource_set_load(g_resource_set_title);
        // The menu's result goes straight into the mode word, which therefore holds kMenuOptions
        // while the option mode runs.
        g_game_mode = u8(mode_menu());
        task_wait(60);
        se_banks_close_keep0();
        // Only the options choice goes round again, and the title set is then loaded anew because
        // the option mode loaded its own.
        if (g_game_mode != kMenuOptions) break;
        task_wait(60);
        resource_set_load(g_resource_set_options);
        g_flow_screens.option_mode();
        task_wait(60);
        se_banks_close_keep0();
    }
    task_kill(kTaskCallScene);
    texture_pack_load(28);
    // Chooses its second pack by g_game_mode, so it has to come after the menu's choice.
    common_textures_load();
    white_clut_upload();
    return g_game_mode == kMenuOriginal || g_game_mode == kMenuSpecial;
}

void selection() {
    encroachment_reset();
    g_entry_lock = 0;
    entry_player_join(0);
    resource_set_load(g_resource_set_select);
    // Raised before the task exists; the wait below ends when the select screen clears it.
    g_select_running = 1;
    task_create(kTaskSelectScreen, 0, 0);
    while (g_select_running) task_wait(1);
    display_set_320();
    g_launch_hold = 1;
    sounds_off_banks_closed();
    clear_colour(kBlack);
    task_wait(1);
    resource_area_reset();
    g_rank = 64;
    common_textures_load();
    se_bank_load_common();
    g_stage_end_state = -1;
    camera_lights_reset();
    g_demo_play = 0;
    transition_start(0, 60, 1);

    // s ends with this function, so the stages are copied out, while of the music only the address
    // of the list is kept.
    const StageSequence s = stage_sequence_build(g_game_mode, g_route);
    std::copy(std::begin(s.stages), std::end(s.stages), g_stage_sequence);
    g_bgm_list = s.music;
    g_flow.music_length = s.music_length;
    g_ending_request = 0;
    g_interstitial_state = 0;
    g_stage_index = 0;
    run_summary_game_begun();
}

// ---- Stage begin ------------------------------------------------------------

void load_stage(i32 stage) {
    // When no task slot is free, the start call loads the stage itself and the wait below ends
    // without a frame passing.
    next_stage_loader_start(stage);
    wait_while([] { return next_stage_loader_busy() != 0; });
}

void first_stage_begin(i32 stage) {
    if (player1_in_play()) player_set_state(0, 1);
    task_wait(2);
    load_stage(stage);
    launch_cutscene_start();
    // The handshake: the cut-scene is ready (1), the flow lets it go (2), the
    // player may take over (3); a negative state means it was skipped.
    wait_while([] { return g_launch_state == 0; });
    // Only state 1 moves on to 2. Writing 2 over a negative state would wipe out the skip, and the
    // next wait would not see it.
    if (g_launch_state == 1) g_launch_state = 2;
    wait_while([] { return g_launch_state >= 0 && g_launch_state < 3; });
    stage_tasks_start(stage, u32(stage));
}

// Mended: a cut-scene skipped while the flow waits for its end (its state
// turns negative before it reaches 4) takes the skip path as well, where
// waiting for a 4 that never comes would hold the game for good.
void launch_skip_check() {
    if (g_launch_state >= 0) {
        wait_while([] { return g_launch_state >= 0 && g_launch_state != 4; });
        // At state 4 the cut-scene ran to its end, so the stage carries on with the tasks that
        // first_stage_begin started.
        if (g_launch_state >= 0) return;
    }
    // On a skip the stage is set up a second time. Its tasks stop before stage_reset clears what
    // they work on, and new ones start only once the pools, the player and the camera are ready.
    stage_tasks_stop();
    se_stop_voices_1_23();
    g_launch_hold = 0;
    task_wait(2);
    stage_reset();
    stage_pools_setup();
    if (player1_in_play()) {
        player_set_state(0, 1);
        player1().x = 0;
        player1().y = -12288;
        player1().z = 0;
    }
    camera_lights_reset();
    stage_tasks_start(g_stage_id, u32(g_stage_id));
    transition_start(0, 10, 2);
}

// Begins the stages other than kStage1. The player's weapons must have finished before the load,
// and the script tasks start last, when the resources and the camera are in place.
void stage_begin(i32 stage) {
    if (player1_in_play()) player_locks_reset(0);
    task_wait(2);
    task_wait(1);
    wait_while([] { return player_weapons_busy(); });
    if (stage <= kStage8) camera_pitch_ease_start(stage);
    const bool boss = boss_stage(stage);
    if (original_mode() && boss) area_results_textures_load(route_entry(g_area_level));
    load_stage(stage);
    player1().flow_flag = 1;
    // after_stage sets 1 when it puts up a screen; 2 follows here once the load is over.
    g_interstitial_state = 2;
    const bool area_stage = stage >= kStage2 && stage <= kStage8;
    if (original_mode() && area_stage && g_area_level != 2) wait_while([] { return area_results_done() == 0; });
    // The three cases exclude each other: stages 2 to 8 open the bands, a boss stage or stage 19
    // outside that range flashes white for 56 frames, and the rest only drop the band flag.
    if (area_stage) {
        ground_bands_open_start();
    } else if (boss || stage == kStage19) {
        white_flash_start();
        task_wait(56);
    } else {
        g_band_flag = 0;
    }
    camera_reset();
    stage_script_tasks_start(stage, u32(stage));
}

// ---- Stage loop -------------------------------------------------------------

void after_stage(i32 stage) {
    const AfterStage next = after_stage_screens(g_game_mode, stage);
    if (stage >= kStage1 && stage <= kStage6) bgm_fade_in_game(10);
    switch (next.screen) {
    case kAfterResults:
        // g_area_level still belongs to the stage just ended, as stage_loop updates it at the top
        // of the next round. At level 0 the call route_entry(-1) clamps to entry 0, so both
        // arguments are then the same.
        area_results_start(g_area_level, route_entry(g_area_level - 1), route_entry(g_area_level));
        run_summary_results_shown();
        g_interstitial_state = 1;
        break;
    case kAfterLoading:
    case kAfterGenerating:
        g_interstitial_state = 1;
        task_create(kTaskCallOverlay,
                    fn_addr32(next.screen == kAfterLoading ? &loading_screen_task : &generating_screen_task), 0);
        break;
    case kAfterNone:
        break;
    }
    if (next.closing_bands) ground_bands_close_start();
    // Gives the screen or the bands 56 frames before stage_loop clears the stage away; with
    // neither, the flow goes on at once.
    if (next.screen != kAfterNone || next.closing_bands) task_wait(56);
}

// The stage's frames until its end; false when the game ended in it, with
// the end kind in *kind.
bool play_stage(i32* kind) {
    do {
        boss_timer_tick();
        pause_menu(1);
        run_summary_play_frame();
        // With the player gone, the special mode ends the game, while the original mode offers a
        // continue. A nonzero answer there stays in the loop, and the stage goes on where it was.
        if (!player1().present) {
            transition_stop_all();
            if (!original_mode()) {
                g_end_flag = 1;
                // The other tasks stay alive until the end state turns negative, because one of
                // them has to change it; killing them first would leave the wait below without an
                // end.
                g_entry_lock = 1;
                while (g_stage_end_state >= 0) task_wait(1);
                task_kill(kTaskSelAllOthers);
                *kind = kEndSpecial;
                return false;
            }
            if (continue_screen() == 0) {
                *kind = kEndGameOver;
                return false;
            }
        }
    } while (g_stage_end_state >= 0);
    return true;
}

// The stages of the game from g_stage_index on; the end kind.
i32 stage_loop() {
    for (;; ++g_stage_index) {
        const u32 index = g_stage_index;
        // Mended: a sequence that runs out (the last stage ended without the
        // game being cleared) ends the game as played through. Going on would
        // start stage id 0, which the unused entries hold, or read past the
        // special mode's fourteen.
        if (index >= kStageSequenceLength || g_stage_sequence[index] == 0) return kEndFinished;
        g_area_level = area_level_at(index, g_game_mode);
        const i32 stage = g_stage_sequence[index];
        g_stage_id = i16(stage);
        run_summary_stage_begun(stage);
        if (g_interstitial_state == 0) se_stop_voices_1_23();
        // The common bank stays open, since selection loads it once for the whole game.
        se_banks_close_keep_common();
        stage_reset();
        if (stage == kStage1)
            first_stage_begin(stage);
        else
            stage_begin(stage);
        g_bgm_pending_row = nullptr;
        // Stages 8 and 19 get no track here. Past the end of the list track 0 is used: with a
        // length of 14, index 13 plays entry 13 and index 14 plays track 0.
        if (stage != kStage8 && stage != kStage19) bgm_play(index < g_flow.music_length ? g_bgm_list[index] : 0);
        stage_pools_setup();
        // play_stage loops while this is zero or more, so all three starting values keep the stage
        // running. It has to be set before play_stage, because a negative value left from the last
        // stage would end the new one after one round.
        g_stage_end_state = stage == kStage8 ? 1 : stage == kStage19 ? 2 : 0;
        if (stage == kStage1) launch_skip_check();
        g_stage_running = 1;
        g_pause_request = 0;
        g_ot_layer_mode = 0;
        g_ship_cutscene_flag = 0;
        g_launch_hold = 0;
        boss_timer_stop();
        if (fifty_hertz_stage(stage)) set_game_frame_rate(50);

        i32 kind = kEndGameOver;
        if (!play_stage(&kind)) return kind;

        g_stage_running = 0;
        // From here the order is the precedence: the end flag, then an ending request, then stage
        // 9 with stage 19 not allowed. Each of these ends the game, and only a stage that passes
        // all three moves on to the next index.
        if (g_end_flag > 0) return final_sequence() ? kEndFinished : kEndGameOver;
        if (g_ending_request) {
            ending_run(2);
            return original_mode() ? kEndFinished : kEndSpecial;
        }
        if (stage == kStage9 && !stage19_allowed()) {
            ending_run(1);
            return kEndFinished;
        }
        // A negative end flag skips the after-stage screens but still goes on to the next stage.
        if (g_end_flag == 0) after_stage(stage);
        task_kill(kTaskBgmChange);
        stage_tasks_kill_rest();
        clear_colour(kBlack);
    }
}

// ---- End of a game ----------------------------------------------------------

void end_of_game(i32 kind) {
    set_game_frame_rate(60);
    task_kill(kTaskBgmChange);
    player1().present = 0;
    g_phase = 1;
    g_entry_lock = 1;
    se_stop_voices_1_23();
    if (kind == kEndGameOver) {
        transition_start(5, 40, 1);
        for (int i = 0; i < 40; ++i) {
            // The tint has to be linked again in each of the transition's 40 frames, or it would
            // drop out while the picture fades.
            if (g_screen_tint_kind == kTintDark) screen_tint_link(kTintDark);
            task_wait(1);
        }
    }
    task_kill(kTaskSelAllOthers);
    clear_colour(kind == kEndSpecial ? kWhite : kBlack);
    task_wait(2);
    sounds_off_banks_closed();
    bgm_stop();
    g_ot_layer_mode = 0;
    resource_set_load(g_resource_set_results);
    task_wait(1);
    game_end_sequence(0);
    // Comes ahead of the save dialog below, so the profile already includes this game when the
    // dialog opens.
    profile_store();
    run_summary_game_ended(kind == kEndGameOver   ? GameEnd::Over
                           : kind == kEndFinished ? GameEnd::Finished
                                                  : GameEnd::Special);
    g_flow_screens.card_save_dialog();
    task_kill(kTaskSelAllOthers);
    task_wait(2);
    sounds_off_banks_closed();
    resource_area_reset();
    // Read and cleared by the next attract_loop.
    g_flow.after_game = 1;
}

// Indexed by the kind given to ending_run: 0 after the final run, 1 when stage 9 ends with stage
// 19 not allowed, 2 for an ending request.
TaskEntry* const kEndCameraSequences[3] = {end_camera_sequence_0, end_camera_sequence_1, end_camera_sequence_2};

}  // namespace

// ---- Helpers ----------------------------------------------------------------

void common_textures_load() {
    texture_pack_load(8);
    texture_pack_load(g_game_mode == kGameModeSpecial ? 30 : 29);
}

void title_background_load() {
    // Steps one ahead of the cycle and wraps at three: cycle 0 gives picture 1, cycle 1 gives 2
    // and cycle 2 gives 0.
    const u32 k = (g_attract_cycle + 1u) % 3;
    texture_pack_load(i32(kTitlePicturePack + k));
    for (TitleBackdropSet& s : g_title_backdrop) s.left.clut = s.right.clut = kTitleBackdropClut;
}

void next_stage_loader_start(i32 stage) {
    // Raised before the task is created, as the task lowers it when done. Raising it afterwards
    // could overwrite that and leave the flow waiting for good.
    g_flow.loader_busy = 1;
    if (!task_create(kTaskNextStageLoader, u32(stage), 0)) {
        // No task slot: load here.
        stage_resources_load(stage);
        g_flow.loader_busy = 0;
    }
}

u8 next_stage_loader_busy() { return g_flow.loader_busy; }

void next_stage_loader_task(void*, u32 stage) {
    stage_resources_load(i32(stage));
    // Lowered before the task kills itself, since nothing after the kill can be relied on to run.
    g_flow.loader_busy = 0;
    task_kill(kTaskSelSelf);
    task_wait(1);
}

void bgm_change_task(void*, u32 track) {
    if (g_phase >= 0) return;
    bgm_fade(12, 1);
    while (bgm_fading() == 1) task_wait(1);
    // Waits for the fade above to finish, so the new track does not start while the old one is
    // still going down.
    bgm_play(i32(track));
    task_kill(kTaskSelSelf);
    task_wait(1);
}

// Any negative value means stopped: boss_timer_tick leaves it alone and counts up only from zero
// or more.
void boss_timer_stop() { g_boss_timer = -1; }

void boss_timer_tick() {
    if (g_boss_timer >= 0) ++g_boss_timer;
}

bool player_weapons_busy() { return g_special_owner != 0 || player_weapons_alive(&g_players[0]) != 0; }

i32 final_sequence() {
    task_kill(kTaskBgmChange);
    stage_tasks_kill_rest();
    task_kill(kTaskCallOverlay);
    clear_colour(kBlack);
    g_stage_id = kStage9;
    run_summary_stage_begun(kStage9);
    se_stop_voices_1_23();
    se_banks_close_keep_common();
    stage_reset();
    player_release(&player1());
    g_ship_cutscene_flag = 0;
    camera_lights_reset();
    if (player1_in_play()) player_locks_reset(0);
    // From here to screen_tint_clear the white tint is linked before each wait, which hides the
    // change of stage; a frame without it would show the half-built scene.
    for (int i = 0; i < 2; ++i) {
        screen_tint_link(kTintWhite);
        task_wait(1);
    }
    g_end_flag = -1;
    next_stage_loader_start(9);
    // Polled here instead of through load_stage, because the tint must be linked in every frame of
    // the load.
    while (next_stage_loader_busy()) {
        screen_tint_link(kTintWhite);
        task_wait(1);
    }
    stage_pools_setup();
    stage_script_tasks_start(9, 9);
    // Holds the play loop below, which leaves on any other value. The ending then waits further
    // until the state is negative.
    g_stage_end_state = 0;
    for (int i = 0; i < 2; ++i) {
        screen_tint_link(kTintWhite);
        task_wait(1);
    }
    bgm_play(original_mode() ? 29 : 50);
    screen_tint_clear();
    transition_start(2, 120, 1);
    g_stage_running = 1;
    g_pause_request = 0;
    do {
        pause_menu(1);
        run_summary_play_frame();
        // Losing the player is not enough to end the run: while continuing is set the loop goes
        // on, and 0 is returned only when both are clear.
        if (!player1().present && !player1().continuing) return 0;
    } while (g_stage_end_state == 0);
    g_stage_running = 0;
    g_entry_lock = 1;
    while (g_stage_end_state >= 0) task_wait(1);
    ending_run(0);
    return 1;
}

void ending_run(i32 kind) {
    // Cleared before the camera task is created, since the wait below relies on it being set
    // afterwards.
    g_ending_done = 0;
    if (task_create(kTaskCallScene, fn_addr32(kEndCameraSequences[std::clamp(kind, 0, 2)]), 0) == nullptr)
        g_ending_done = 1;  // no task slot: no camera sequence
    while (!g_ending_done) task_wait(1);
    stage_tasks_stop();
    task_kill(kTaskCallOverlay);
    task_kill(kTaskPlayerEntry);
    task_wait(2);
    sounds_off_banks_closed();
    bgm_stop();
    PlayerRecord& p = player1();
    // A player who is present but not active has no ship in play, so the entry choice is applied
    // now. Negative values count as 0: a choice of -1 becomes ship 0.
    if (p.present && !p.active)
        entry_apply_ship_choice(0, std::max<i32>(entry_ship_choice(0), 0), std::max<i32>(entry_ship_variant(0), 0));
    stage_reset();
    if (original_mode()) {
        set_game_frame_rate(60);
        run_summary_ending_shown(kind, ending_start(kind));
        set_depth_test(0);
        profile_note_best_score();
    }
    p.present = 0;
}

void game_flow_task(void*, u32) {
    boot();
    for (;;) {
        attract_loop();
        new_game();
        // A timeout starts no game, so end_of_game is passed over and the attract screens open
        // without results.
        if (!mode_menu_loop()) continue;
        selection();
        // The argument is evaluated first, so the stages are played to their end before
        // end_of_game begins.
        end_of_game(stage_loop());
    }
}
