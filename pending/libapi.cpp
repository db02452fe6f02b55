#include "pending/libapi.h"

#include "pending/pending.h"

VT_PENDING void get_screen_offset(i32* x, i32* y) {
    pending_note("get_screen_offset");
    *x = 0;
    *y = 0;
}

VT_PENDING void texture_cache_flush() { pending_note("texture_cache_flush"); }
