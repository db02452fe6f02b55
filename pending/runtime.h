// Placeholders of the game runtime and flow (later parts).
#pragma once
#include "host/types.h"

// Declares task entries for game flow, stages, music and loading, all with one signature, an
// untyped parameter pointer and a u32, plus a pause menu initialiser that takes nothing.
void game_flow_task(void* params, u32 arg);
void stage_helper_task(void* params, u32 arg);
void stage_script_task(void* params, u32 arg);
void stage_update_task(void* params, u32 arg);
void stage_grid_task(void* params, u32 arg);
void stage_events_task(void* params, u32 arg);
void stage_events_pools_task(void* params, u32 arg);
void stage_tiles_task(void* params, u32 arg);
void bgm_change_task(void* params, u32 arg);
void next_stage_loader_task(void* params, u32 arg);

void pause_menu_init();
