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

void bgm_system_init();
void cd_stream_step();
u32 bgm_stop();
void se_system_init();
void se_bank0_load();
void se_stop_all();
void se_banks_close_keep0();
void se_voice_cache_reset();
void se_pause_voices(i32 scale);
void se_resume_voices();
void resource_area_reset();
void load_yield_clear();
void texture_pack_load(i32 id);
void debug_text_init();
void debug_text_begin_frame();
void pause_menu_init();
void window_panel_set_geometry(i32 set);

// The 53 music track files by track number.
inline constexpr u32 kBgmTrackCount = 53;
extern const char* g_bgm_files[kBgmTrackCount];

// Projects a world point onto the playfield plane; 0 on a geometry error.
struct LongVector;
i32 project_to_playfield(void* out, LongVector* point, i32 mode);
