// The per-stage tasks of the flow: the stage helper, the stage update (object
// runs and the collision pass) and the stage-start grid with the score
// pop-ups.
#pragma once
#include "host/types.h"

// Task entries (kTaskStageHelper, kTaskStageUpdate, kTaskStageGrid).
void stage_helper_task(void* params, u32 arg);
void stage_update_task(void* params, u32 arg);
void stage_grid_task(void* params, u32 arg);
