#include "pending/platform.h"

#include "pending/pending.h"

VT_PENDING u32 g_frame_skip = 0;
VT_PENDING void frame_pacing_select_preset(u32) { pending_note("frame_pacing_select_preset"); }
VT_PENDING void frame_pacing_set_rate(u32) { pending_note("frame_pacing_set_rate"); }
VT_PENDING void frame_pacing_step(float) { pending_note("frame_pacing_step"); }
VT_PENDING void pacing_save_correction() { pending_note("pacing_save_correction"); }
VT_PENDING void pacing_restore_correction() { pending_note("pacing_restore_correction"); }
VT_PENDING bool present_back_buffer() {
    pending_note("present_back_buffer");
    return false;
}
VT_PENDING bool present_back_buffer_paced() {
    pending_note("present_back_buffer_paced");
    return false;
}
VT_PENDING void draw_fps_overlay() { pending_note("draw_fps_overlay"); }

VT_PENDING bool display_restore_surfaces() {
    pending_note("display_restore_surfaces");
    return false;
}
VT_PENDING u32 display_select_mode_row(u32) {
    pending_note("display_select_mode_row");
    return 0;
}
VT_PENDING bool display_device_start() {
    pending_note("display_device_start");
    return false;
}
VT_PENDING void display_device_release() { pending_note("display_device_release"); }
VT_PENDING bool begin_scene() {
    pending_note("begin_scene");
    return false;
}
VT_PENDING bool end_scene() {
    pending_note("end_scene");
    return false;
}
VT_PENDING bool clear_frame(u32) {
    pending_note("clear_frame");
    return false;
}
VT_PENDING bool display_update_frame(u32) {
    pending_note("display_update_frame");
    return false;
}
// Nothing to calibrate yet: done at once, so the game frames run.
VT_PENDING u32 uv_calibration_step() {
    pending_note("uv_calibration_step");
    return 1;
}

