// The per-stage tasks of the flow and the resets around them.
//
// While a stage is played three tasks carry the per-frame work that no
// single object owns: the stage helper (kTaskStageHelper) empties the
// collision shape buffer, applies the screen shake and steps player 1's
// ship; the stage update (kTaskStageUpdate) runs the object pools, the
// lock-on weapons, the collision pass and the rank in a fixed order; the
// stage grid (kTaskStageGrid) draws the wire-grid floor during the first
// frames of a stage and the score pop-ups. By their priority classes the
// helper runs before the player and wave tasks, which register collision
// shapes, and the update after them, so the pass tests the shapes of the
// same frame.
//
// Tasks 6, 9 and 12 start with the first stage of a game and run until the
// stage tasks are stopped; the script, its object task and the grid are
// started again with every stage.
#pragma once
#include <array>
#include "host/types.h"

// Task entries (kTaskStageHelper, kTaskStageUpdate, kTaskStageGrid).
void stage_helper_task(void* params, u32 arg);
void stage_update_task(void* params, u32 arg);
void stage_grid_task(void* params, u32 arg);

// The steps of the helper and of the update, in their order: one row each,
// run once a frame. (Tests may replace rows; save and restore them.)
enum StageHelperStep : u32 {
    kHelperShapeBuffer,    // empty the collision shape buffer
    kHelperShakeApply,     // displace the frame's drawing while a shake runs
    kHelperPlayerControl,  // player 1's control step
    kStageHelperSteps,
};
enum StageUpdateStep : u32 {
    kUpdateWarnings,       // original mode outside stages 9 and 19, while no stage end runs
    kUpdateClutPulse,
    kUpdateEnemies,
    kUpdateEnemyGroups,
    kUpdateEncroachment,
    kUpdateLockMarkers,
    kUpdateLockWeapons,
    kUpdateSpecialHooks,
    kUpdateShots,
    kUpdateEffects,
    kUpdateChargeSound,
    kUpdateVibration,
    kUpdateItems,
    kUpdateCollision,
    kUpdateHomingRetarget,
    kUpdateBeam,           // while player 1 is in play with ship type 1
    kUpdateRank,
    kUpdateParticleOverlay,  // while the encroachment gauge has ended the game
    kUpdateShakeRestore,
    kStageUpdateSteps,
};
struct StageStep {
    u32 id;
    void (*run)();
};
extern std::array<StageStep, kStageHelperSteps> g_stage_helper_steps;
extern std::array<StageStep, kStageUpdateSteps> g_stage_update_steps;

// Frames of the wire-grid floor at the start of a stage (0: none).
u16 stage_grid_duration(i32 stage);

// Task 7 with the argument, the stage's object task (task 16 for stage ids
// from 11 but 15, else task 14), then task 13.
void stage_script_tasks_start(i32 stage, u32 arg);
// The script's tasks, then tasks 6, 9 and 12.
void stage_tasks_start(i32 stage, u32 arg);
// Kills tasks 6, 8, 9, 12 and 22, then the rest.
void stage_tasks_stop();
// Kills the stage's own tasks: 7, 13, 10, 11, 14, 16, 20 and 18.
void stage_tasks_kill_rest();
// Suspend and resume tasks 6..14, 16, 20, 18 and 22.
void stage_tasks_suspend();
void stage_tasks_resume();

// The stage's resource set of the current game mode (nothing for a stage
// id without one).
void stage_resources_load(i32 stage);
// The stage's pools after its resources are loaded: enemies, shots, effects.
void stage_pools_setup();
// Per new game (and demo play): the ship models (read once), player 1, the
// special attack's hooks, the particle overlay and the collision point
// sizes.
void game_reset_per_credit();
// Per stage: the random seed, the resets the type rows' lines bring, the
// pools, the feedback services, the rank and the special attack's
// per-stage state.
void stage_reset();
