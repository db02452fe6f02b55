/*
 * Runs a stage as a set of tasks and gathers the resets that prepare one. Two of the tasks walk
 * fixed step tables once per pass, one draws the opening floor and the score popups, and the
 * script tasks bring in the stage's content. These loops have no exit, so a stage ends only when
 * its tasks are killed by id. Starting, stopping and suspending all go by the same task ids, and
 * the lists of them have to agree.
 */
#include "game/flow/stage_tasks.h"
#include "game/play/weapons/ship2_weapons.h"

#include <iterator>
#include "game/flow/tables.h"
#include "game/play/effects/score_popups.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/rank.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_markers.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/player/player_control.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/play/weapons/large_effects.h"
#include "game/render/wire_grid_floor.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/stage_ids.h"
#include "game/runtime/task.h"
#include "game/scene/particle_overlay.h"

namespace {

constexpr i32 kGridFadeFrames = 120;

void warnings_step() {
    if (g_game_mode == kGameModeOriginal && g_stage_id != kStage9 && g_stage_id != kStage19 && g_stage_end_state == 0)
        warning_spawner_update();
}

void beam_step() {
    PlayerRecord& p = g_players[0];
    // ship_type counts from 0, so 1 is the ship the run summary prints as ship=2.
    if (p.active && p.ship_type == 1) beam_draw_ship1(&p);
}

void particle_overlay_step_while_ended() {
    if (g_end_flag > 0) particle_overlay_step();
}

template <std::size_t N>
consteval bool steps_in_order(const std::array<StageStep, N>& steps) {
    // Runs at build time. Array order is execution order, so a row moved without renumbering its
    // id fails the assertion below.
    for (u32 i = 0; i < N; ++i)
        if (steps[i].id != i) return false;
    return true;
}

constexpr std::array<StageStep, kStageHelperSteps> kHelperRows = {{
    {kHelperShapeBuffer, shape_buffer_reset},
    {kHelperShakeApply, screen_shake_apply},
    {kHelperPlayerControl, player_control_frame},
}};

// Collision comes after the enemy, shot, effect and item pools, so it works on what they left this
// frame. The shake restore stays last, paired with screen_shake_apply in the helper table.
constexpr std::array<StageStep, kStageUpdateSteps> kUpdateRows = {{
    {kUpdateWarnings, warnings_step},
    {kUpdateClutPulse, clut_pulse_update},
    {kUpdateEnemies, enemy_pool_run},
    {kUpdateEnemyGroups, enemy_groups_update},
    {kUpdateEncroachment, encroachment_update},
    {kUpdateLockMarkers, draw_lock_markers},
    {kUpdateLockWeapons, lock_weapons_frame},
    {kUpdateSpecialHooks, special_hook_run},
    {kUpdateShots, shot_pool_run},
    {kUpdateEffects, effect_pool_run},
    {kUpdateChargeSound, charge_sound_update},
    {kUpdateVibration, vibration_update},
    {kUpdateItems, item_pool_run},
    {kUpdateCollision, collision_run},
    {kUpdateHomingRetarget, homing_retarget},
    {kUpdateBeam, beam_step},
    {kUpdateRank, rank_update},
    {kUpdateParticleOverlay, particle_overlay_step_while_ended},
    {kUpdateShakeRestore, screen_shake_restore},
}};

static_assert(steps_in_order(kHelperRows) && steps_in_order(kUpdateRows), "each step row sits at its id");

}  // namespace

// These are writable copies, and the tasks read them on every pass, so a replaced step takes
// effect without restarting a task. The build-time order check covers only the constant rows they
// start from.
std::array<StageStep, kStageHelperSteps> g_stage_helper_steps = kHelperRows;
std::array<StageStep, kStageUpdateSteps> g_stage_update_steps = kUpdateRows;

u16 stage_grid_duration(i32 stage) {
    if (stage == kStage1) return 2040;
    if (stage >= kStage2 && stage <= kStage6) return 300;
    if (stage == kStage8) return 240;
    return 0;
}

void stage_helper_task(void*, u32) {
    for (;;) {
        for (const StageStep& step : g_stage_helper_steps) step.run();
        // Ends the pass until the next frame; without it the endless loop would never give up
        // control.
        task_wait(1);
    }
}

void stage_update_task(void*, u32) {
    for (;;) {
        for (const StageStep& step : g_stage_update_steps) step.run();
        task_wait(1);
    }
}

void stage_grid_task(void*, u32) {
    score_popups_clear();
    i32 frames = 0;
    // With the end flag set, the floor is not initialised and frames stays 0, so the loop below
    // only updates the popups.
    if (g_end_flag == 0) {
        wire_grid_init();
        frames = stage_grid_duration(g_stage_id);
    }
    // For a 300-frame floor, n from 0 to 180 draws form 0 and n from 181 to 299 draws form 3.
    // After that the task lives on for the popups.
    for (i32 n = 0;; ++n) {
        score_popups_update();
        // The fading form over the floor's last 119 frames.
        if (n < frames) wire_grid_draw(n > frames - kGridFadeFrames ? 3 : 0);
        task_wait(1);
    }
}

// Just one of the tile and event tasks is started: stage 12 gets tiles, stages 9 and 15 get
// events.
void stage_script_tasks_start(i32 stage, u32 arg) {
    task_create(kTaskStageScript, arg, 0);
    // The rows from 11 on (but stage 15) place their objects by tile map.
    task_create(stage >= kStageNone11 && stage != kStage15 ? kTaskStageTiles : kTaskStageEvents, 0, 0);
    task_create(kTaskStageGrid, 0, 0);
}

void stage_tasks_start(i32 stage, u32 arg) {
    stage_script_tasks_start(stage, arg);
    task_create(kTaskStageHelper, 0, 0);
    task_create(kTaskPlayer, 0, 0);
    task_create(kTaskStageUpdate, 0, 0);
}

void stage_tasks_kill_rest() {
    // Both the tile and the event task are listed, so the caller need not know which one the stage
    // started.
    for (TaskId id : {kTaskStageScript, kTaskStageGrid, kTaskLaserVolley, kTaskWave, kTaskStageEvents,
                      kTaskStageTiles, kTaskCallScene, kTaskCallScript})
        task_kill(id);
}

void stage_tasks_stop() {
    for (TaskId id : {kTaskStageHelper, kTaskLaunchCutscene, kTaskPlayer, kTaskStageUpdate, kTaskBgmChange})
        task_kill(id);
    stage_tasks_kill_rest();
}

namespace {
// Holds the same thirteen ids that stage_tasks_stop kills, its own five and the eight of
// stage_tasks_kill_rest. A new stage task belongs in both places, or it would keep running through
// a suspension or outlive the stage.
constexpr TaskId kSuspendedStageTasks[] = {
    kTaskStageHelper, kTaskStageScript, kTaskLaunchCutscene, kTaskPlayer,  kTaskLaserVolley,
    kTaskWave,        kTaskStageUpdate, kTaskStageGrid,      kTaskStageEvents, kTaskStageTiles,
    kTaskCallScene,   kTaskCallScript,  kTaskBgmChange,
};
}  // namespace

void stage_tasks_suspend() {
    for (TaskId id : kSuspendedStageTasks) task_suspend(id);
}

void stage_tasks_resume() {
    for (TaskId id : kSuspendedStageTasks) task_resume(id);
}

void stage_resources_load(i32 stage) {
    // The range check guards the table index below. A stage in range may still have a null set,
    // and then nothing is loaded.
    if (stage < 0 || stage >= i32(kStageSetIds)) return;
    const u16* set = g_stage_resource_sets[g_game_mode == kGameModeSpecial ? 1 : 0][stage];
    if (set) resource_set_load(set);
}

void stage_pools_setup() {
    enemy_pool_stage_init();
    shot_pool_clear();
    effect_pool_stage_init();
}

void game_reset_per_credit() {
    ship_models_load();
    player_game_reset();
    special_hooks_init();
    particle_overlay_init();
    collision_set_point_sizes(128, 16);
}

void stage_reset() {
    // The random sequence of a stage follows from the frame counter at this moment, so the same
    // counter value gives the same sequence.
    rand_seed(g_frame_counter);
    g_lock_dummy_mode = 0;
    g_special_owner = 0;
    g_players_targetable = 0;
    g_chain2_counter = 0;
    line_stage_resets_run();
    enemy_pool_init_empty();
    enemy_groups_reset();
    effect_pool_init_empty();
    item_pool_init();
    shot_pool_init_empty();
    // Matches warnings_step, which updates the spawner in the original mode only.
    if (g_game_mode == kGameModeOriginal) warning_spawner_reset();
    charge_sound_reset();
    clut_pulse_reset();
    vibration_reset();
    rank_stage_init();
    screen_shake_reset();
    special_hooks_clear();
    special_volley_reset();
    particle_overlay_reset();
    large_effects_clear();
}
