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

// Start-up succeeds, so the window opens and the loop runs.
VT_PENDING u32 pc_init_callback() {
    pending_note("pc_init_callback");
    return 1;
}

VT_PENDING u32 pc_create_display_callback() {
    pending_note("pc_create_display_callback");
    return 0;
}

VT_PENDING u32 pc_frame_callback() {
    pending_note("pc_frame_callback");
    return 0;
}

VT_PENDING u32 pc_exit_callback() {
    pending_note("pc_exit_callback");
    return 0;
}

VT_PENDING u32 pc_message_hook(host::WindowHandle, u32, u32, i64) {
    pending_note("pc_message_hook");
    return 0;
}

VT_PENDING u32 g_packet_buffer_index = 0;
VT_PENDING PacketTag* g_current_ot = nullptr;
VT_PENDING u8 g_scene_freeze = 0;

VT_PENDING i32 project_to_playfield(void*, LongVector*, i32) {
    pending_note("project_to_playfield");
    return 0;
}
