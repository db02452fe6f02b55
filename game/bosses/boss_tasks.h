// The boss tasks that the stage scripts start and call.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// Starts the boss task of the stage id (the boss task table) as task 20
// with the priority class of the wave task; its parameter area, or null.
void* start_scene_task(i32 stage);
// The stage-9 boss's vector.
void final_boss_position(LongVector* out);
// The stage-19 boss controller, run inside the stage-19 script; returns when
// the boss sequence has ended.
void boss_task_stage19();
