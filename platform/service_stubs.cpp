/*
 * Answers console service calls with constants or with values picked from the arguments; the only
 * state is a pair of buffer pointers, overwritten at each hand-over.
 */
#include "platform/service_stubs.h"

namespace {
void* g_pad_buffers[2] = {nullptr, nullptr};
}  // namespace

i32 stub_return_zero() { return 0; }
i32 stub_return_one() { return 1; }
u32 pad_state_stub(u32) { return 6; }

u32 pad_info_query(u32, u32 kind, u32 index) {
    switch (kind) {
        case 1:
        case 2: return 4;
        case 4: return index == 0 ? 4 : index == 1 ? 7 : 0;
        default: return 0;
    }
}

void pad_set_buffers(void* buffer_a, void* buffer_b) {
    g_pad_buffers[0] = buffer_a;
    g_pad_buffers[1] = buffer_b;
}
