#include "pending/render.h"

#include "pending/pending.h"

VT_PENDING void do_nothing_copy2() { pending_note("do_nothing_copy2"); }
VT_PENDING void vertex_morph_add(ShortVector*, ShortVector*, i32, i32) { pending_note("vertex_morph_add"); }
VT_PENDING void vertex_morph_blend(ShortVector*, ShortVector*, ShortVector*, i32, i32) {
    pending_note("vertex_morph_blend");
}
