#include "pending/pending.h"

#include "game/render/projection.h"
#include "game/runtime/game_state.h"
#include "game/stage/stage_end.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_script.h"

VT_PENDING void stage_script_task(void*, u32) { pending_note("stage_script_task"); }
VT_PENDING void stage_events_task(void*, u32) { pending_note("stage_events_task"); }
VT_PENDING void stage_events_pools_task(void*, u32) { pending_note("stage_events_pools_task"); }
VT_PENDING void stage_tiles_task(void*, u32) { pending_note("stage_tiles_task"); }

// No camera sequence yet: each reports itself done at once.
VT_PENDING void end_camera_sequence_0(void*, u32) {
    pending_note("end_camera_sequence_0");
    g_ending_done = 1;
}
VT_PENDING void end_camera_sequence_1(void*, u32) {
    pending_note("end_camera_sequence_1");
    g_ending_done = 1;
}
VT_PENDING void end_camera_sequence_2(void*, u32) {
    pending_note("end_camera_sequence_2");
    g_ending_done = 1;
}
VT_PENDING void ending_start(i32) { pending_note("ending_start"); }

VT_PENDING void vector_to_angles_playfield(const Matrix*, i16 out[2]) {
    pending_note("vector_to_angles_playfield");
    out[0] = 0;
    out[1] = 0;
}

