// Heaps, the general allocator and the scratch area.
//
// A block heap is laid over any memory area: a root header at its start,
// blocks in address order, an end sentinel in the last 12 bytes. Every header
// is three 32-bit words, so every address in it is a 32-bit word and the
// area must lie in 32-bit-addressable memory (the low arena or static data).
#pragma once
#include "host/ptr32.h"
#include "host/types.h"

struct HeapBlockHeader {
    u32 previous;  // previous block's header; in the root: the heap's end
    u32 used;      // bytes of this block including the header
    u32 free;      // free bytes after the used part, up to the next header
};
static_assert(sizeof(HeapBlockHeader) == 12);

void heap_init(void* area, u32 size);
// Clears floor(size / 4) words first (when size > 3), then heap_init.
void heap_init_zeroed(void* area, u32 size);
// First fit: the data address of a new block, or null when no gap holds
// size (rounded up to 4) + 12 bytes.
void* heap_alloc(u32 size, void* heap);
void heap_free(void* data);
// Iteration over the allocated blocks: heap_first .. heap_next while below
// heap_end.
void* heap_first(void* heap);
void* heap_end(void* heap);
void* heap_next(void* data);

// A state function that makes the object end at its next run.
i32 object_set_state_finish(void* object);

// The general allocator over the platform's listed heap (zeroed blocks).
void* mem_alloc_words(u32 n);
void* mem_alloc(u32 n);
i32 mem_free(void* p);

// The scratch area: a bump allocator over a fixed region that also holds the
// model drawers' draw context at its start.
inline constexpr u32 kScratchSize = 256 * 1024;
extern Ptr32<u8> g_scratch_ptr;
u8* scratch_area();
void scratch_reset();
void* scratch_alloc(u32 n);
void scratch_set(void* p);

// Copies n 32-bit words from source to destination (nothing for n <= 0).
void copy_words(void* destination, const void* source, i32 n);
