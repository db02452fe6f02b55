#include "host/arena.h"

#include <sys/mman.h>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>
#include "host/pages.h"
#include "host/sanitizers.h"

#if defined(VT_ASAN)
#include <sanitizer/asan_interface.h>
#define VT_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define VT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define VT_POISON(p, n) ((void)(p), (void)(n))
#define VT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace host {
namespace {

// Every block starts with this header; blocks lie end to end from offset 16
// up to `top`. Sizes include the header and are multiples of 16. Headers stay
// addressable; free payloads and a guard zone of the untouched space above
// `top` are poisoned for AddressSanitizer. (Poisoning the whole reservation
// at once would cost every sanitizer process half a second.)
struct Header {
    u32 size;       // whole block
    u32 prev_size;  // size of the block just below, 0 for the first
    u32 state;      // kFree, kUsed or kShifted
    u32 link;       // kFree: offset of the next free block (0 = none);
                    // kShifted: distance back to the real payload
};
static_assert(sizeof(Header) == 16);

constexpr u32 kFree = 0x46524545u;
constexpr u32 kUsed = 0x55534544u;
constexpr u32 kShifted = 0x53484654u;
constexpr u32 kMinBlock = 32;
constexpr u32 kFirst = 16;

struct Arena {
    std::mutex lock;
    u8* base = nullptr;
    u32 top = kFirst;     // first byte never handed out
    u32 last_size = 0;    // size of the block that ends at `top`
    u32 free_head = 0;    // first free block, 0 = none
    u32 poisoned_until = 0;  // the untouched space is poisoned up to here
    // The highest `top` so far: nothing above it was ever handed out or
    // written, so it still holds the zeros the system mapped.
    u32 high_water = kFirst;
    std::size_t used = 0;
};

constexpr u32 kGuardZone = 2u << 20;

Arena& arena() {
    static Arena a;
    return a;
}

Header* at(Arena& a, u32 off) { return reinterpret_cast<Header*>(a.base + off); }
u32 off_of(Arena& a, const Header* h) { return u32(reinterpret_cast<const u8*>(h) - a.base); }

void reserve(Arena& a) {
    if (a.base) return;
    void* p = mmap(nullptr, kArenaSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED || reinterpret_cast<std::uintptr_t>(p) + kArenaSize > 0x100000000ull) {
        std::fprintf(stderr, "vanterrow: cannot reserve the low memory arena (%zu MiB below 4 GiB)\n",
                     kArenaSize >> 20);
        std::abort();
    }
    a.base = static_cast<u8*>(p);
    a.poisoned_until = 0;
}

// Keeps at least half a guard zone of poisoned untouched space above `top`.
void extend_guard(Arena& a) {
    if (a.top + kGuardZone / 2 <= a.poisoned_until || a.poisoned_until >= kArenaSize) return;
    u32 from = a.top > a.poisoned_until ? a.top : a.poisoned_until;
    u32 to = u32(from + kGuardZone < kArenaSize ? from + kGuardZone : kArenaSize);
    VT_POISON(a.base + from, to - from);
    a.poisoned_until = to;
}

void unlink_free(Arena& a, u32 off) {
    u32* link = &a.free_head;
    while (*link && *link != off) link = &at(a, *link)->link;
    if (*link) *link = at(a, off)->link;
}

void push_free(Arena& a, Header* h) {
    h->state = kFree;
    h->link = a.free_head;
    a.free_head = off_of(a, h);
    VT_POISON(h + 1, h->size - sizeof(Header));
}

Header* next_of(Arena& a, Header* h) {
    u32 n = off_of(a, h) + h->size;
    return n < a.top ? at(a, n) : nullptr;
}

// Takes `need` bytes from the free block at `off`, splitting off the rest.
Header* take(Arena& a, u32 off, u32 need) {
    unlink_free(a, off);
    Header* h = at(a, off);
    if (h->size - need >= kMinBlock) {
        bool was_last = off + h->size == a.top;
        Header* rest = at(a, off + need);
        VT_UNPOISON(rest, sizeof(Header));
        rest->size = h->size - need;
        rest->prev_size = need;
        if (Header* after = next_of(a, rest)) after->prev_size = rest->size;
        if (was_last) a.last_size = rest->size;
        h->size = need;
        push_free(a, rest);
    }
    h->state = kUsed;
    h->link = 0;
    return h;
}

Header* alloc_block(Arena& a, u32 need) {
    for (u32 off = a.free_head; off; off = at(a, off)->link)
        if (at(a, off)->size >= need) return take(a, off, need);
    if (std::size_t(a.top) + need > kArenaSize) return nullptr;
    Header* h = at(a, a.top);
    VT_UNPOISON(h, sizeof(Header));
    h->size = need;
    h->prev_size = a.last_size;
    h->state = kUsed;
    h->link = 0;
    a.top += need;
    a.last_size = need;
    extend_guard(a);
    return h;
}

}  // namespace

void arena_init() {
    Arena& a = arena();
    std::lock_guard<std::mutex> g(a.lock);
    reserve(a);
    extend_guard(a);
}

void arena_populate(std::size_t bytes) {
    Arena& a = arena();
    std::lock_guard<std::mutex> g(a.lock);
    reserve(a);
    // The pages come zeroed, as untouched ones would: the high water stays.
    pages_populate(a.base, std::min(bytes, kArenaSize));
}

void* arena_alloc(std::size_t size, std::size_t align) {
    Arena& a = arena();
    std::lock_guard<std::mutex> g(a.lock);
    reserve(a);
    if (align == 0 || align > 4096 || (align & (align - 1))) return nullptr;
    if (align < 16) align = 16;
    if (size > kArenaSize) return nullptr;
    std::size_t extra = align > 16 ? align : 0;
    std::size_t need64 = ((size + 15) & ~std::size_t(15)) + sizeof(Header) + extra;
    if (need64 < kMinBlock) need64 = kMinBlock;
    if (need64 > kArenaSize) return nullptr;

    const u32 zero_from = a.high_water;
    Header* h = alloc_block(a, u32(need64));
    if (!h) return nullptr;
    a.high_water = std::max(a.high_water, a.top);
    a.used += h->size;
    u8* payload = reinterpret_cast<u8*>(h + 1);
    u8* p = payload;
    if (extra) {
        // Over-aligned: leave a small marker header just below the returned
        // address that leads back to the real one.
        std::uintptr_t u = reinterpret_cast<std::uintptr_t>(payload) + sizeof(Header);
        u = (u + align - 1) & ~(std::uintptr_t(align) - 1);
        p = reinterpret_cast<u8*>(u);
        Header* s = reinterpret_cast<Header*>(p) - 1;
        VT_UNPOISON(s, sizeof(Header));
        *s = Header{0, 0, kShifted, u32(p - payload)};
    }
    VT_UNPOISON(p, size);
    // Only what lay below the high water can hold old bytes; clearing the
    // rest would only make the system find pages for it now.
    const std::size_t at = std::size_t(p - a.base);
    if (at < zero_from) std::memset(p, 0, std::min<std::size_t>(size, zero_from - at));
    return p;
}

void arena_free(void* ptr) {
    if (!ptr) return;
    Arena& a = arena();
    std::lock_guard<std::mutex> g(a.lock);
    Header* h = static_cast<Header*>(ptr) - 1;
    if (!arena_contains(ptr)) {
        std::fprintf(stderr, "vanterrow: arena_free of an address outside the arena (%p)\n", ptr);
        std::abort();
    }
    VT_UNPOISON(h, sizeof(Header));
    if (h->state == kShifted) h = reinterpret_cast<Header*>(static_cast<u8*>(ptr) - h->link) - 1;
    if (h->state != kUsed) {
        std::fprintf(stderr, "vanterrow: arena_free of a block that is not allocated (%p)\n", ptr);
        std::abort();
    }
    a.used -= h->size;
    VT_UNPOISON(h, h->size);

    if (Header* n = next_of(a, h); n && n->state == kFree) {
        unlink_free(a, off_of(a, n));
        h->size += n->size;
    }
    if (h->prev_size) {
        Header* p = at(a, off_of(a, h) - h->prev_size);
        if (p->state == kFree) {
            unlink_free(a, off_of(a, p));
            p->size += h->size;
            h = p;
        }
    }
    u32 off = off_of(a, h);
    if (off + h->size == a.top) {
        // The topmost block goes back to the untouched space.
        a.top = off;
        a.last_size = h->prev_size;
        VT_POISON(h, h->size);
        return;
    }
    next_of(a, h)->prev_size = h->size;
    push_free(a, h);
}

bool arena_contains(const void* p) {
    Arena& a = arena();
    const u8* b = static_cast<const u8*>(p);
    return a.base && b >= a.base && b < a.base + kArenaSize;
}

std::size_t arena_used() {
    Arena& a = arena();
    std::lock_guard<std::mutex> g(a.lock);
    return a.used;
}

}  // namespace host
