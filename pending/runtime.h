// Placeholders of the game runtime and flow (later parts).
#pragma once
#include "host/types.h"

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

void debug_text_init();
void debug_text_begin_frame();
void pause_menu_init();
void window_panel_set_geometry(i32 set);

// Projects a world point onto the playfield plane; 0 on a geometry error.
struct LongVector;
i32 project_to_playfield(void* out, LongVector* point, i32 mode);

// The debug-text printer of the 2D services: the pen and the printing of
// upper-case text as 8 x 8 sprites.
extern i16 g_debug_text_x;
extern i16 g_debug_text_y;
void debug_text_set_colour(i32 index);
void debug_text(const char* text);
