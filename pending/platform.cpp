#include "pending/platform.h"

#include "pending/pending.h"

VT_PENDING void* heap_alloc_listed(u32) {
    pending_note("heap_alloc_listed");
    return nullptr;
}
VT_PENDING void heap_free_listed(void*) { pending_note("heap_free_listed"); }
