// Placeholders of the game runtime and flow (later parts): task entries, and
// the five game callbacks that the process entry hands to the application
// frame.
#pragma once
#include "host/types.h"
#include "host/window.h"

void game_flow_task(void* params, u32 arg);
void stage_helper_task(void* params, u32 arg);
void stage_script_task(void* params, u32 arg);
void stage_update_task(void* params, u32 arg);
void stage_grid_task(void* params, u32 arg);
void stage_events_task(void* params, u32 arg);
void stage_events_pools_task(void* params, u32 arg);
void stage_tiles_task(void* params, u32 arg);
void bgm_change_task(void* params, u32 arg);
void transition_task(void* params, u32 arg);
void next_stage_loader_task(void* params, u32 arg);

u32 pc_init_callback();
u32 pc_create_display_callback();
u32 pc_frame_callback();
u32 pc_exit_callback();
// Window-message hook: non-zero would mean handled (the game never does).
u32 pc_message_hook(host::WindowHandle window, u32 message, u32 wparam, i64 lparam);
