// Placeholders of the platform layer.
#pragma once
#include "host/types.h"

// The listed heap: zero-filled blocks, remembered for freeing by address.
void* heap_alloc_listed(u32 size);
void heap_free_listed(void* block);

// Input (pad words and devices).
u32 read_pads();
u32 input_reinit();
// Memory-card folders "A" and "B".
void memcard_create_folders();
// Console pad service stubs.
u32 pad_state_stub(u32 port);
u32 pad_info_query(u32 port, u32 kind, u32 index);
void pad_set_buffers(void* port1, void* port2);
