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

// Display framework words read by the model renderer (weak definitions until
// the display framework is built; same names and types as there).
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
extern u32 g_packet_buffer_index;
extern PacketTag* g_current_ot;
extern u8 g_scene_freeze;

// Projects a world point onto the playfield plane; 0 on a geometry error.
struct LongVector;
i32 project_to_playfield(void* out, LongVector* point, i32 mode);
