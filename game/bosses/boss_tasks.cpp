/*
 * Looks up a stage's boss task and starts it; an unknown stage or empty entry gives null.
 */
#include "game/bosses/boss_tasks.h"

Fn32<TaskEntry> g_boss_task_table[kStageIdCount] = {};

void* start_scene_task(i32 stage_id) {
    if (stage_id < 0 || stage_id >= kStageIdCount || !g_boss_task_table[stage_id]) return nullptr;
    return task_create(kTaskCallScene, g_boss_task_table[stage_id].addr, g_task_table[kTaskWave].priority_class);
}
