#include "pending/pending.h"

#include "game/flow/game_flow.h"
#include "game/flow/pause.h"
#include "game/flow/stage_tasks.h"
#include "game/render/projection.h"

VT_PENDING void game_flow_task(void*, u32) { pending_note("game_flow_task"); }
VT_PENDING void stage_helper_task(void*, u32) { pending_note("stage_helper_task"); }
VT_PENDING void stage_update_task(void*, u32) { pending_note("stage_update_task"); }
VT_PENDING void stage_grid_task(void*, u32) { pending_note("stage_grid_task"); }
VT_PENDING void bgm_change_task(void*, u32) { pending_note("bgm_change_task"); }
VT_PENDING void next_stage_loader_task(void*, u32) { pending_note("next_stage_loader_task"); }
VT_PENDING void pause_menu_init() { pending_note("pause_menu_init"); }

VT_PENDING void vector_to_angles_playfield(const Matrix*, i16 out[2]) {
    pending_note("vector_to_angles_playfield");
    out[0] = 0;
    out[1] = 0;
}
