// Placeholders of the platform layer.
#pragma once
#include "host/types.h"

// The listed heap: zero-filled blocks, remembered for freeing by address.
void* heap_alloc_listed(u32 size);
void heap_free_listed(void* block);
