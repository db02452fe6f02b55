/*
 * Provides a first-fit heap inside a caller's area, and a scratch area that only moves a pointer.
 * Heap blocks lie in address order, each header recording its own size and the gap behind it;
 * heap_alloc carves a block from such a gap and heap_free gives it back to the block before. Links
 * are 32-bit addresses.
 */
#include "game/runtime/heap.h"

#include <cassert>
#include <cstring>
#include "host/arena.h"
#include "game/runtime/shared_states.h"
#include "platform/heap_listed.h"

namespace {

// Headers are reached through this unaligned view: a heap of a size that is
// not a multiple of 4 has its end sentinel off the word grid.
struct __attribute__((packed)) Header {
    // Address of the header before; in the root, that of the end sentinel.
    u32 previous;
    // Includes this 12-byte header.
    u32 used;
    u32 free;
};
static_assert(sizeof(Header) == 12);

Header* hdr(u32 addr) { return from32<Header>(addr); }
Header* hdr(void* p) { return static_cast<Header*>(p); }
u32 next_of(const Header* h) { return addr32(h) + h->used + h->free; }

}  // namespace

void heap_init(void* area, u32 size) {
    Header* root = hdr(area);
    if (size < 2 * sizeof(Header)) {
        // Too small for the root and the sentinel: an empty heap whose end
        // is its root, so every allocation fails.
        if (size >= sizeof(Header)) *root = {addr32(area), 12, 0};
        return;
    }
    *root = {addr32(area) + size, 12, size - 24};
    // With size 1000 the root's gap is 976 bytes and the sentinel sits at offset 988.
    Header* end = hdr(static_cast<u8*>(area) + size - 12);
    *end = {addr32(area), 12, 0};
}

void heap_init_zeroed(void* area, u32 size) {
    if (size > 3) std::memset(area, 0, (size / 4) * 4);
    heap_init(area, size);
}

void* heap_alloc(u32 size, void* heap) {
    // Rounding cannot overflow: a request this large never fits anyway.
    if (size > 0xFFFFFFFFu - 15) return nullptr;
    // A request for 10 bytes needs 24: 12 after rounding and 12 for the header.
    u32 need = ((size + 3) & ~3u) + 12;
    Header* root = hdr(heap);
    u32 end = root->previous;
    if (addr32(root) >= end) return nullptr;
    Header* h = root;
    while (h->free < need) {
        u32 next = next_of(h);
        if (next >= end) return nullptr;
        h = hdr(next);
    }
    Header* block = hdr(addr32(h) + h->used);
    // Must be found before h->free is zeroed, since next_of adds it.
    Header* following = hdr(next_of(h));
    *block = {addr32(h), need, h->free - need};
    following->previous = addr32(block);
    h->free = 0;
    return reinterpret_cast<u8*>(block) + 12;
}

void heap_free(void* data) {
    Header* h = hdr(static_cast<u8*>(data) - 12);
    hdr(next_of(h))->previous = h->previous;
    Header* prev = hdr(h->previous);
    // Adjacent gaps merge here: freeing a block with 24 used and 40 free adds 64.
    prev->free += h->used + h->free;
}

void* heap_first(void* heap) { return from32<u8>(next_of(hdr(heap)) + 12); }
void* heap_end(void* heap) { return from32<void>(hdr(heap)->previous); }
void* heap_next(void* data) {
    return from32<u8>(next_of(hdr(static_cast<u8*>(data) - 12)) + 12);
}

i32 object_set_state_finish(void* object) {
    u32 state = fn_addr32(&object_end_copy2);
    std::memcpy(object, &state, 4);
    return 0;
}

void* mem_alloc_words(u32 n) {
    // Without this, 0x40000000 words would wrap to 0 bytes.
    if (n > 0xFFFFFFFFu / 4) return nullptr;
    return heap_alloc_listed(n * 4);
}
void* mem_alloc(u32 n) { return heap_alloc_listed(n); }
i32 mem_free(void* p) {
    heap_free_listed(p);
    return 1;
}

Ptr32<u8> g_scratch_ptr;

u8* scratch_area() {
    static u8* area = static_cast<u8*>(host::arena_alloc(kScratchSize, 16));
    return area;
}

void scratch_reset() { g_scratch_ptr = scratch_area(); }

void* scratch_alloc(u32 n) {
    u8* p = g_scratch_ptr.get();
    // Rounded in 64 bits so that a huge n cannot wrap; 5 becomes 8.
    u64 step = (u64(n) + 3) & ~u64(3);
    assert(p >= scratch_area() && p + step <= scratch_area() + kScratchSize &&
           "scratch area overrun");
    g_scratch_ptr = p + step;
    return p;
}

// Passing a pointer from scratch_alloc releases that piece and those after it.
void scratch_set(void* p) { g_scratch_ptr = static_cast<u8*>(p); }

void copy_words(void* destination, const void* source, i32 n) {
    // The areas may overlap; a negative count would otherwise become a huge size.
    if (n > 0) std::memmove(destination, source, std::size_t(n) * 4);
}
