// The low arena: all memory whose address game code stores in a 32-bit word.
//
// Reserved once, below 2 GiB (mmap with MAP_32BIT), at first use. Game code
// never uses new/malloc for heaps, pools, packet buffers, task stacks, the
// scratch or resource areas: it takes them from here. The allocator is a
// plain first-fit list with coalescing; it is thread safe.
#pragma once
#include "host/types.h"

namespace host {

// Size of the reservation. Pages are only backed when touched.
inline constexpr std::size_t kArenaSize = std::size_t(512) << 20;

// Reserves the arena; idempotent. Aborts with a message if the system cannot
// give an address range below 4 GiB.
void arena_init();

// Backs the first `bytes` of the arena now (start-up: the blocks that every
// run takes first lie there, and their pages would otherwise come one by
// one in the frames that first touch them). Contents stay zero.
void arena_populate(std::size_t bytes);

// Zero-filled block of `size` bytes aligned to `align` (a power of two, at
// most 4096), or null when the arena is exhausted.
void* arena_alloc(std::size_t size, std::size_t align = 16);
// Frees a block from arena_alloc; null is ignored.
void arena_free(void* p);

// True when p lies inside the arena reservation.
bool arena_contains(const void* p);
// Bytes currently handed out (block sizes, headers included).
std::size_t arena_used();

}  // namespace host
