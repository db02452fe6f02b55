#include "pending/platform.h"

#include "pending/pending.h"

VT_PENDING void* heap_alloc_listed(u32) {
    pending_note("heap_alloc_listed");
    return nullptr;
}
VT_PENDING void heap_free_listed(void*) { pending_note("heap_free_listed"); }
VT_PENDING u32 read_pads() {
    pending_note("read_pads");
    return 0;
}
VT_PENDING u32 input_reinit() {
    pending_note("input_reinit");
    return 0;
}
VT_PENDING void memcard_create_folders() { pending_note("memcard_create_folders"); }
VT_PENDING u32 pad_state_stub(u32) {
    pending_note("pad_state_stub");
    return 0;
}
VT_PENDING u32 pad_info_query(u32, u32, u32) {
    pending_note("pad_info_query");
    return 0;
}
VT_PENDING void pad_set_buffers(void*, void*) { pending_note("pad_set_buffers"); }
