#include "pending/runtime.h"

#include "pending/pending.h"

VT_PENDING void game_flow_task(void*, u32) { pending_note("game_flow_task"); }
VT_PENDING void stage_helper_task(void*, u32) { pending_note("stage_helper_task"); }
VT_PENDING void stage_script_task(void*, u32) { pending_note("stage_script_task"); }
VT_PENDING void stage_update_task(void*, u32) { pending_note("stage_update_task"); }
VT_PENDING void stage_grid_task(void*, u32) { pending_note("stage_grid_task"); }
VT_PENDING void stage_events_task(void*, u32) { pending_note("stage_events_task"); }
VT_PENDING void stage_events_pools_task(void*, u32) { pending_note("stage_events_pools_task"); }
VT_PENDING void stage_tiles_task(void*, u32) { pending_note("stage_tiles_task"); }
VT_PENDING void bgm_change_task(void*, u32) { pending_note("bgm_change_task"); }
VT_PENDING void transition_task(void*, u32) { pending_note("transition_task"); }
VT_PENDING void next_stage_loader_task(void*, u32) { pending_note("next_stage_loader_task"); }
VT_PENDING void bgm_system_init() { pending_note("bgm_system_init"); }
VT_PENDING void cd_stream_step() { pending_note("cd_stream_step"); }
VT_PENDING u32 bgm_stop() {
    pending_note("bgm_stop");
    return 1;
}
VT_PENDING void se_system_init() { pending_note("se_system_init"); }
VT_PENDING void se_bank0_load() { pending_note("se_bank0_load"); }
VT_PENDING void se_stop_all() { pending_note("se_stop_all"); }
VT_PENDING void se_banks_close_keep0() { pending_note("se_banks_close_keep0"); }
VT_PENDING void se_voice_cache_reset() { pending_note("se_voice_cache_reset"); }
VT_PENDING void se_pause_voices(i32) { pending_note("se_pause_voices"); }
VT_PENDING void se_resume_voices() { pending_note("se_resume_voices"); }
VT_PENDING void resource_area_reset() { pending_note("resource_area_reset"); }
VT_PENDING void load_yield_clear() { pending_note("load_yield_clear"); }
VT_PENDING void texture_pack_load(i32) { pending_note("texture_pack_load"); }
VT_PENDING void debug_text_init() { pending_note("debug_text_init"); }
VT_PENDING void debug_text_begin_frame() { pending_note("debug_text_begin_frame"); }
VT_PENDING void pause_menu_init() { pending_note("pause_menu_init"); }
VT_PENDING void window_panel_set_geometry(i32) { pending_note("window_panel_set_geometry"); }
VT_PENDING const char* g_bgm_files[kBgmTrackCount];
VT_PENDING i32 project_to_playfield(void*, LongVector*, i32) {
    pending_note("project_to_playfield");
    return 0;
}
