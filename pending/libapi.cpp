/*
 * Weak drawing calls that draw nothing and report 0 without waiting.
 */
#include "pending/libapi.h"

#include "pending/pending.h"

VT_PENDING void draw_ordering_table(PacketTag*) { pending_note("draw_ordering_table"); }
VT_PENDING i32 wait_drawing_done(i32) {
    pending_note("wait_drawing_done");
    return 0;
}
