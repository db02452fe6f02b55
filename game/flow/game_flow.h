// The root game flow: boot, the attract loop, the mode menu, the selection,
// the stage sequence of both modes with its music, the after-stage screens,
// the endings and the end of a game.
#pragma once
#include "host/types.h"

// Task entries (kTaskGameFlow, kTaskBgmChange, kTaskNextStageLoader).
void game_flow_task(void* params, u32 arg);
void bgm_change_task(void* params, u32 arg);
void next_stage_loader_task(void* params, u32 arg);
