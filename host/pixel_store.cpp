#include "host/pixel_store.h"

#include <sys/mman.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/sanitizers.h"

namespace host {

#if defined(VT_ASAN) || defined(VT_TSAN)

u8* pixel_block_take(std::size_t bytes) { return static_cast<u8*>(std::calloc(bytes ? bytes : 1, 1)); }
void pixel_block_give(u8* block, std::size_t) { std::free(block); }
std::size_t pixel_blocks_kept_bytes() { return 0; }
void pixel_blocks_prepare() {}

#else

namespace {

constexpr std::size_t kAlign = 64;
constexpr std::size_t kChunkBytes = std::size_t(2) << 20;
constexpr std::size_t kChunksAhead = 8;

std::size_t rounded(std::size_t bytes) { return bytes ? (bytes + kAlign - 1) & ~(kAlign - 1) : kAlign; }

struct PixelStore {
    std::mutex lock;
    std::unordered_map<std::size_t, std::vector<u8*>> kept;  // by rounded size
    std::size_t kept_bytes = 0;
    u8* chunk = nullptr;  // the unused rest of the newest chunk
    std::size_t chunk_left = 0;
    // Chunks mapped and touched by the helper thread ahead of need.
    std::vector<u8*> ready;
    bool helper_started = false;
    std::condition_variable wanted;  // the helper waits here while enough are ready
};

PixelStore& store() {
    static PixelStore* s = new PixelStore;  // lives to the end of the process, as its blocks do
    return *s;
}

// Fresh zeroed memory of n bytes (a multiple of kAlign) from the system,
// aligned to its 2 MiB for a huge page where it is a whole chunk.
u8* map_fresh(std::size_t n) {
    const std::size_t size = (n + kChunkBytes - 1) & ~(kChunkBytes - 1);
    void* p = mmap(nullptr, size + kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Trim to a 2 MiB boundary; the trimmed pieces were never touched.
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t start = (at + kChunkBytes - 1) & ~std::uintptr_t(kChunkBytes - 1);
    if (start > at) munmap(p, start - at);
    const std::uintptr_t end = at + size + kChunkBytes;
    if (end > start + size) munmap(reinterpret_cast<void*>(start + size), end - (start + size));
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    return reinterpret_cast<u8*>(start);
}

// A fresh chunk with its pages touched (a whole huge page is cleared at
// its first touch), or null.
u8* touched_chunk() {
    u8* c = map_fresh(kChunkBytes);
    if (c)
        for (std::size_t at = 0; at < kChunkBytes; at += 4096) reinterpret_cast<volatile u8*>(c)[at] = 0;
    return c;
}

// The helper: keeps kChunksAhead chunks mapped and their pages touched, so
// the thread that draws seldom waits for the system to find and clear fresh
// memory: a screen's fade takes a chunk every few frames, faster than a
// slow system clears them, and the start of a stage takes five or more in
// one frame (its textures), so eight are kept ready.
void prepare_chunks(PixelStore& s) {
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(s.lock);
            s.wanted.wait(hold, [&] { return s.ready.size() < kChunksAhead; });
        }
        u8* c = touched_chunk();
        if (!c) return;  // no memory: the drawing thread maps its own
        std::lock_guard<std::mutex> hold(s.lock);
        s.ready.push_back(c);
    }
}

// Starts the helper once (the lock held).
void start_helper(PixelStore& s) {
    if (s.helper_started) return;
    s.helper_started = true;
    std::thread(prepare_chunks, std::ref(s)).detach();
}

// A new chunk for the cutting (the lock held): the prepared one where there
// is one, and the helper asked for the next.
u8* next_chunk(PixelStore& s) {
    start_helper(s);
    u8* c = nullptr;
    if (!s.ready.empty()) {
        c = s.ready.back();
        s.ready.pop_back();
    }
    s.wanted.notify_one();
    return c ? c : map_fresh(kChunkBytes);
}

}  // namespace

u8* pixel_block_take(std::size_t bytes) {
    const std::size_t n = rounded(bytes);
    PixelStore& s = store();
    std::unique_lock<std::mutex> hold(s.lock);
    auto it = s.kept.find(n);
    if (it != s.kept.end() && !it->second.empty()) {
        u8* block = it->second.back();
        it->second.pop_back();
        s.kept_bytes -= n;
        hold.unlock();
        std::memset(block, 0, n);
        return block;
    }
    if (n > kChunkBytes / 2) return map_fresh(n);  // a chunk of its own
    if (s.chunk_left < n) {
        // The rest of the old chunk stays unused: blocks of one size fill a
        // chunk but for less than one block.
        s.chunk = next_chunk(s);
        s.chunk_left = s.chunk ? kChunkBytes : 0;
        if (!s.chunk) return nullptr;
    }
    u8* block = s.chunk;  // fresh pages: already zero
    s.chunk += n;
    s.chunk_left -= n;
    return block;
}

void pixel_block_give(u8* block, std::size_t bytes) {
    if (!block) return;
    const std::size_t n = rounded(bytes);
    PixelStore& s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    s.kept[n].push_back(block);
    s.kept_bytes += n;
}

std::size_t pixel_blocks_kept_bytes() {
    PixelStore& s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.kept_bytes;
}

void pixel_blocks_prepare() {
    PixelStore& s = store();
    u8* c = touched_chunk();
    std::lock_guard<std::mutex> hold(s.lock);
    if (c) s.ready.push_back(c);
    start_helper(s);
}

#endif

}  // namespace host
