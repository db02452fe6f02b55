#include "pending/pending.h"

#include "game/flow/game_flow.h"
#include "game/flow/pause.h"
#include "game/flow/rank.h"
#include "game/flow/stage_tasks.h"
#include "game/render/projection.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"

VT_PENDING void game_flow_task(void*, u32) { pending_note("game_flow_task"); }
VT_PENDING void stage_helper_task(void*, u32) { pending_note("stage_helper_task"); }
VT_PENDING void stage_script_task(void*, u32) { pending_note("stage_script_task"); }
VT_PENDING void stage_update_task(void*, u32) { pending_note("stage_update_task"); }
VT_PENDING void stage_grid_task(void*, u32) { pending_note("stage_grid_task"); }
VT_PENDING void stage_events_task(void*, u32) { pending_note("stage_events_task"); }
VT_PENDING void stage_events_pools_task(void*, u32) { pending_note("stage_events_pools_task"); }
VT_PENDING void stage_tiles_task(void*, u32) { pending_note("stage_tiles_task"); }
VT_PENDING void bgm_change_task(void*, u32) { pending_note("bgm_change_task"); }
VT_PENDING void next_stage_loader_task(void*, u32) { pending_note("next_stage_loader_task"); }
VT_PENDING void pause_menu_init() { pending_note("pause_menu_init"); }

VT_PENDING void vector_to_angles_playfield(const Matrix*, i16 out[2]) {
    pending_note("vector_to_angles_playfield");
    out[0] = 0;
    out[1] = 0;
}

VT_PENDING void rank_points_add(u32) { pending_note("rank_points_add"); }
VT_PENDING void rank_bias_add(i32) { pending_note("rank_bias_add"); }
