// Memory for the pixels of device surfaces. Surfaces come and go while the
// game plays (the texture cache makes a 256 x 256 texture for every palette
// step of a screen's fade and releases it some 120 frames later), and the
// system's ways of giving such blocks are dear at that rate: fresh pages cost
// a fault each on first touch, and giving a block back unmaps it, which
// stops every thread of the process to flush its address translations (a
// millisecond or more in a virtual machine).
//
// So a block given back is kept, by size, for the next surface of that size
// and handed out cleared; new blocks are cut from 2 MiB chunks that the
// system may back by huge pages, and nothing goes back to the system before
// the process ends: the memory kept is the most the surfaces ever held at
// once, and four chunks more: a helper thread, started at start-up by
// pixel_blocks_prepare (or else with the first chunk), keeps four chunks
// mapped and touched ahead of need, so the thread that draws seldom waits
// for fresh pages to be found and cleared. Under the address and thread
// sanitizers every block is its own calloc and free, so they keep watching
// each one.
//
// Any thread; blocks are 64-byte aligned.
#pragma once
#include <cstddef>

#include "host/types.h"

namespace host {

// A zeroed block of at least `bytes` bytes, or null when there is no memory.
u8* pixel_block_take(std::size_t bytes);
// Gives back a block of pixel_block_take (`bytes` as asked); null is ignored.
void pixel_block_give(u8* block, std::size_t bytes);

// For tests: bytes held in blocks given back and not yet taken again.
std::size_t pixel_blocks_kept_bytes();

// Start-up: touches the first chunk on the calling thread, ready for the
// first block, and starts the helper on the next.
void pixel_blocks_prepare();

}  // namespace host
