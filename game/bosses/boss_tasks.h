// The boss tasks that the stage scripts start and call.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/effects/effects.h"
#include "host/types.h"

// (start_scene_task, which starts a stage's boss task from
// g_boss_task_table, is in game/play/effects/effects.h.)
// The stage-9 boss's vector.
void final_boss_position(LongVector* out);
// The stage-19 boss controller, run inside the stage-19 script; returns when
// the boss sequence has ended.
void boss_task_stage19();
