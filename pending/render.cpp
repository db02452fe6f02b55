#include "pending/render.h"

#include "pending/pending.h"

VT_PENDING void do_nothing_copy2() { pending_note("do_nothing_copy2"); }
