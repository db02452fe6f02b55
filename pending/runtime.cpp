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
VT_PENDING void debug_text_init() { pending_note("debug_text_init"); }
VT_PENDING void debug_text_begin_frame() { pending_note("debug_text_begin_frame"); }
VT_PENDING void pause_menu_init() { pending_note("pause_menu_init"); }
VT_PENDING void window_panel_set_geometry(i32) { pending_note("window_panel_set_geometry"); }
VT_PENDING i32 project_to_playfield(void*, LongVector*, i32) {
    pending_note("project_to_playfield");
    return 0;
}

VT_PENDING i16 g_debug_text_x = 0;
VT_PENDING i16 g_debug_text_y = 0;
VT_PENDING void debug_text_set_colour(i32) { pending_note("debug_text_set_colour"); }
VT_PENDING void debug_text(const char*) { pending_note("debug_text"); }
