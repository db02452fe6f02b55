#include "pending/platform.h"

#include "pending/pending.h"

VT_PENDING u32 read_pads() {
    pending_note("read_pads");
    return 0;
}
VT_PENDING u32 input_reinit() {
    pending_note("input_reinit");
    return 0;
}

VT_PENDING u32 g_frame_skip = 0;

VT_PENDING bool present_back_buffer_paced() {
    pending_note("present_back_buffer_paced");
    return false;
}

VT_PENDING void frame_pacing_step(float) { pending_note("frame_pacing_step"); }
VT_PENDING void pacing_save_correction() { pending_note("pacing_save_correction"); }
VT_PENDING void pacing_restore_correction() { pending_note("pacing_restore_correction"); }

VT_PENDING bool display_restore_surfaces() {
    pending_note("display_restore_surfaces");
    return false;
}

VT_PENDING void display_device_release() { pending_note("display_device_release"); }
