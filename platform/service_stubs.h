// Console services that have nothing to do on this platform. Each
// signature is its own function (never call one through another's type);
// add an overload when a caller needs another signature.
#pragma once
#include "host/types.h"

// Set-up the port does not need (the root counters, among others).
i32 stub_return_zero();
// A console pad, card or sound call that must report success.
i32 stub_return_one();
// The pad state: 6, the console's pad-ready state.
u32 pad_state_stub(u32 port);
// The controller-information query (kind 1, 2: 4; kind 4: index 0 → 4,
// index 1 → 7; all else 0).
u32 pad_info_query(u32 port, u32 kind, u32 index);
// Keeps the two pad receive buffers the game hands over; nothing reads them.
void pad_set_buffers(void* buffer_a, void* buffer_b);
