// Pages ahead of use.
//
// Fresh memory gets its pages on first touch: each first write to a page
// stops the thread while the system finds it one (microseconds each, and
// many more in a virtual machine), so the frame that first clears video
// memory or first fills a stretch of the resource area pays for hundreds of
// them. At start-up, before the first frame, the program backs the memory
// that its frames are certain to touch: its static data, the front of the
// low arena (host/arena.h: arena_populate) and a reserve of the heap that
// the heap then keeps. Only when pages come changes; what memory holds,
// and every address, stays as it was.
#pragma once
#include <cstddef>

namespace host {

// Backs every whole page of [p, p + bytes) now and writes to each, leaving
// its contents as they are (a virtual machine's host may back a page only
// at its first write, after the system has mapped it). Pages the system
// cannot back keep coming on first touch.
void pages_populate(void* p, std::size_t bytes);

// Backs the program's static data, initialised and zeroed (its pools,
// video memory, ordering tables, the rasterizer's tables).
void pages_populate_static();

// Makes the heap keep the memory freed to it for its next use instead of
// handing it back to the system (and taking it again, page by page, at the
// next load), serves blocks of up to `bytes` from it, and backs `bytes` of it
// now.
void heap_keep(std::size_t bytes);

}  // namespace host
