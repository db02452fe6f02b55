// The listed heap: zero-filled blocks for the game's allocators, each
// remembered in a list (newest first) so that single blocks can be freed by
// address and all of them at once at game exit. Blocks and list nodes come
// from the low arena, so block addresses fit the game's 32-bit words.
// Main thread only.
#pragma once
#include "host/types.h"

struct HeapListNode {
    void* block;
    HeapListNode* next;
};

extern HeapListNode* g_heap_list;

// A zero-filled block of `size` bytes (0 gives a valid, listed block), or
// null when the arena is exhausted.
void* heap_alloc_listed(u32 size);
// Frees a listed block; a block that is not in the list is ignored.
void heap_free_listed(void* block);
void heap_free_all_listed();
// Frees the blocks of the fixed block table; nothing fills it, so it frees
// nothing.
void heap_free_block_table();
