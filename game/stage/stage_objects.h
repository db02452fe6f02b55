// Stage objects: the event and tile tracks of a stage.
#pragma once
#include "host/types.h"

// Task entries (kTaskStageEvents, kTaskStageEventsPools, kTaskStageTiles).
void stage_events_task(void* params, u32 arg);
void stage_events_pools_task(void* params, u32 arg);
void stage_tiles_task(void* params, u32 arg);
