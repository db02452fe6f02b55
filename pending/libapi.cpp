#include "pending/libapi.h"

#include "pending/pending.h"

VT_PENDING void texture_cache_flush() { pending_note("texture_cache_flush"); }

VT_PENDING void sort_model_stub() { pending_note("sort_model_stub"); }
