#include "pending/libapi.h"

#include "pending/pending.h"

VT_PENDING void texture_cache_flush() { pending_note("texture_cache_flush"); }
VT_PENDING void renderer_reset_states() { pending_note("renderer_reset_states"); }
VT_PENDING void set_cull_mode(u32) { pending_note("set_cull_mode"); }
VT_PENDING void draw_ordering_table(PacketTag*) { pending_note("draw_ordering_table"); }
VT_PENDING i32 wait_drawing_done(i32) {
    pending_note("wait_drawing_done");
    return 0;
}
