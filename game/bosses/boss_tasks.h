// The boss tasks that the stage scripts start and call, and the table the
// boss stages start theirs from.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/runtime/stage_ids.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"
#include "host/types.h"

// Per stage id, the stage's boss task (installed by the game's top floor).
extern Fn32<TaskEntry> g_boss_task_table[kStageIdCount];
// Starts the stage's boss task as a function task (task 20) with the wave
// tasks' priority: the task's parameter area, or null (no boss task for the
// stage, or no task free).
void* start_scene_task(i32 stage_id);

// The stage-9 boss's vector.
void final_boss_position(LongVector* out);
// The stage-19 boss controller, run inside the stage-19 script; returns when
// the boss sequence has ended.
void boss_task_stage19();
