/*
 * Binds each task id to its entry function and priority class in one constant table, and copies
 * that table into the scheduler's g_task_table at start-up. The build checks that the table is
 * complete and in id order, so a missing or misplaced row never reaches the running game. The
 * classes set the order within a frame: the helper at 6 comes before the player at 9 and the waves
 * at 11, and the update at 14 after them.
 */
#include "game/flow/tables.h"

#include <iterator>
#include "game/draw2d/transition.h"
#include "game/flow/game_flow.h"
#include "game/flow/stage_tasks.h"
#include "game/frontend/attract.h"
#include "game/frontend/entry.h"
#include "game/frontend/presentation.h"
#include "game/frontend/ranking_display.h"
#include "game/frontend/select_screen.h"
#include "game/play/gauges/laser_volley.h"
#include "game/play/player/player.h"
#include "game/play/player/player_task.h"
#include "game/play/pools/waves.h"
#include "game/runtime/shared_states.h"
#include "game/runtime/task.h"
#include "game/scene/launch.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"

namespace {

// The two empty rows: the empty routine under the task entry's signature.
void do_nothing_entry(void*, u32) { do_nothing_copy2(); }

struct TaskRow {
    TaskId id;
    TaskEntry* entry;
    u32 priority_class;
};

// One row per task id, in id order (row 0 stays empty).
constexpr TaskRow kTaskRows[] = {
    {kTaskGameFlow, game_flow_task, 0},
    {kTaskAttract, attract_task, 1},
    {kTaskRankingDisplay, ranking_display_task, 3},
    {kTaskDemoInput, demo_input_task, 4},
    {kTaskPlayerEntry, player_entry_task, 5},
    {kTaskStageHelper, stage_helper_task, 6},
    {kTaskStageScript, stage_script_task, 7},
    {kTaskLaunchCutscene, launch_cutscene_task, 8},
    {kTaskPlayer, player_task, 9},
    {kTaskLaserVolley, laser_volley_task, 10},
    {kTaskWave, wave_task, 11},
    {kTaskStageUpdate, stage_update_task, 14},
    {kTaskStageGrid, stage_grid_task, 15},
    {kTaskStageEvents, stage_events_task, 16},
    {kTaskStageEventsPools, stage_events_pools_task, 16},
    {kTaskStageTiles, stage_tiles_task, 16},
    {kTaskSelectScreen, select_screen_task, 17},
    {kTaskCallScript, task_call, 18},
    {kTaskEnding, ending_presentation_task, 19},
    {kTaskCallScene, task_call, 64},
    {kTaskCallOverlay, task_call, 64},
    {kTaskBgmChange, bgm_change_task, 124},
    {kTaskTransition, transition_task, 126},
    {kTaskNextStageLoader, next_stage_loader_task, 127},
    {kTaskEmpty25, do_nothing_entry, 127},
    {kTaskEmpty26, do_nothing_entry, 127},
};

// One less than the scheduler's table, because row 0 is written on its own. The order check below
// would pass a table cut short at its end; this one catches that.
static_assert(std::size(kTaskRows) == kTaskTableRows - 1);

// Index i must hold id i + 1, so kTaskGameFlow at index 0 has to be 1. Together with the count
// this proves that ids 1 to kTaskTableRows - 1 each appear once.
consteval bool rows_in_id_order() {
    for (u32 i = 0; i < std::size(kTaskRows); ++i)
        if (u32(kTaskRows[i].id) != i + 1) return false;
    return true;
}
static_assert(rows_in_id_order(), "each task row sits at its id");

}  // namespace

void task_table_install() {
    g_task_table[kTaskNone] = {nullptr, 0};
    for (const TaskRow& row : kTaskRows) g_task_table[row.id] = {row.entry, row.priority_class};
}
