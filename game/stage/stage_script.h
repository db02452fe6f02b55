// The stage script system: the script of the stage being played, its clock
// and its camera.
#pragma once
#include "host/types.h"

// Task entry (kTaskStageScript).
void stage_script_task(void* params, u32 arg);
