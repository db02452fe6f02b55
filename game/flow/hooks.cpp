/*
 * Fills the tables through which other subsystems call functions that they do not name themselves.
 * game_tables_install runs the four installers for tasks, objects, hooks and bosses, and has to
 * run before anything calls through one of those tables. Installing the hooks only stores
 * addresses; debug_play_start and the small lambdas do their work later, when a subsystem calls
 * its hook.
 */
#include "game/flow/tables.h"

#include "game/bosses/boss_framework.h"
#include "game/bosses/boss_tasks.h"
#include "game/bosses/final/final_boss.h"
#include "game/bosses/stage12/boss12.h"
#include "game/bosses/stage13/boss13.h"
#include "game/bosses/stage14/boss14.h"
#include "game/bosses/stage15/boss15.h"
#include "game/draw2d/trail.h"
#include "game/flow/game_flow.h"
#include "game/flow/stage_tasks.h"
#include "game/frontend/attract.h"
#include "game/frontend/entry.h"
#include "game/frontend/hud.h"
#include "game/frontend/presentation/ending_sprite_screen.h"
#include "game/frontend/presentation/startup_screen.h"
#include "game/frontend/records.h"
#include "game/frontend/records/area_results.h"
#include "game/frontend/screens/debug_screens.h"
#include "game/frontend/screens/gallery.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/play_hooks.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/scene/launch.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_script.h"
#include "game/stage/stage_scripts.h"

namespace {

// The object test mode's start of play: the stage as a new stage of a game.
void debug_play_start(i32 stage) {
    common_textures_load();
    // Loads directly instead of through the loader task, so the resources are in place when the
    // next step runs. The stage tasks start last, as they work on the pools and the camera set up
    // before them.
    stage_resources_load(stage);
    stage_reset();
    stage_pools_setup();
    camera_reset();
    stage_tasks_start(stage, u32(stage));
}

}  // namespace

void game_hooks_install() {
    // Sets a single member and leaves the others of its struct alone, unlike the whole-struct
    // assignments further down.
    g_camera_hooks.follow_player1 = camera_follow_player1;
    g_trail_hooks.segment_hits_player = segment_hits_player_near;
    g_launch_hooks.area_results_phase_clear = area_results_phase_clear;
    g_launch_hooks.entry_waiting = entry_waiting;
    g_launch_hooks.ship_palette_load = ship_palette_load;
    g_launch_hooks.startup_task = startup_task;
    // Replaces the whole struct. A member not named here falls back to its default, which is null
    // for a plain function pointer, so a new hook has to be added to this list too.
    g_play_hooks = {.hud_popup_chain_bonus = hud_popup_chain_bonus,
                    .profile_count_launch = profile_count_launch,
                    .profile_note_best_score = profile_note_best_score,
                    .ship_model_draw = ship_model_draw,
                    .hud_popup_volley_bonus = hud_popup_volley_bonus,
                    .boss_position = boss_position_ptr,
                    .enemy_record_freed = line_record_freed_checks};
    g_gallery_hooks.title_background_load = title_background_load;
    g_debug_hooks.play_start = debug_play_start;
    // These are the same functions that the game flow uses to set up and stop a stage, so a change
    // to one of them reaches the attract screens as well.
    g_attract_hooks = {.stage_resources_load = stage_resources_load,
                       .game_reset_per_credit = game_reset_per_credit,
                       .stage_reset = stage_reset,
                       .stage_pools_setup = stage_pools_setup,
                       .stage_tasks_start = stage_tasks_start,
                       .stage_tasks_stop = stage_tasks_stop,
                       .common_textures_load = common_textures_load};
    // The scene's script runs as the stage-script task and returns after
    // its set-up, leaving its objects to task 15.
    g_sprite_screen_hooks = {.scene_start = [] { task_create(kTaskStageScript, kStage10, 0); },
                             .scene_track = [](u32 slot) { return stage_track(StageTrackSlot(slot)); },
                             .clut_store = clut_set_store,
                             .clut_restore = clut_set_restore};
}

void boss_table_install() {
    struct Row {
        StageId stage;
        TaskEntry* task;
    };
    // Each row carries its own stage, so the order does not matter and stage 9 can stand last.
    static constexpr Row kBossRows[] = {
        {kStage12, boss_task_stage12},
        {kStage13, boss_task_stage13},
        {kStage14, boss_task_stage14},
        {kStage15, boss_task_stage15},
        {kStage16, boss_task_stage16},
        {kStage9, boss_task_stage9},
    };
    // The stage id is the index, so the table must reach the highest id in the rows. Entries of
    // stages without a row keep what they held.
    for (const Row& row : kBossRows) g_boss_task_table[row.stage] = row.task;
}

void game_tables_install() {
    // task_create is given a task id and no function, so this table must be filled before the
    // first task is created.
    task_table_install();
    object_tables_install();
    game_hooks_install();
    boss_table_install();
}
