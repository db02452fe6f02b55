#include "pending/libapi.h"

#include "pending/pending.h"

VT_PENDING void texture_cache_flush() { pending_note("texture_cache_flush"); }
