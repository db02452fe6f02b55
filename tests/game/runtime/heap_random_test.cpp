#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "host/arena.h"
#include "game/runtime/shared_states.h"
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "platform/heap_listed.h"

namespace {

struct Area {
    explicit Area(u32 n) : size(n), p(static_cast<u8*>(host::arena_alloc(n))) {}
    ~Area() { host::arena_free(p); }
    u32 size;
    u8* p;
};

TEST(Heap, CapacityOfOneKilobyte) {
    Area a(1024);
    heap_init(a.p, 1024);
    EXPECT_EQ(heap_alloc(989, a.p), nullptr);
    void* d = heap_alloc(988, a.p);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d, a.p + 24);  // root header, then the block's own header
    EXPECT_EQ(heap_alloc(0, a.p), nullptr);
    heap_free(d);
    EXPECT_EQ(heap_alloc(988, a.p), d);
}

TEST(Heap, FreeMergesIntoPreviousGapAndIsReused) {
    Area a(256);
    heap_init_zeroed(a.p, 256);
    u8* b1 = static_cast<u8*>(heap_alloc(10, a.p));  // 12 + 12
    u8* b2 = static_cast<u8*>(heap_alloc(20, a.p));  // 20 + 12
    u8* b3 = static_cast<u8*>(heap_alloc(4, a.p));
    ASSERT_TRUE(b1 && b2 && b3);
    EXPECT_EQ(b2, b1 + 24);
    EXPECT_EQ(b3, b2 + 32);
    heap_free(b2);
    // b2's block and gap joined b1's gap.
    const HeapBlockHeader* h1 = reinterpret_cast<HeapBlockHeader*>(b1 - 12);
    EXPECT_EQ(h1->free, 32u);
    EXPECT_EQ(reinterpret_cast<HeapBlockHeader*>(b3 - 12)->previous, addr32(h1));
    EXPECT_EQ(heap_alloc(20, a.p), b2);
    heap_free(b1);
    heap_free(b2);
    // Everything from the root's gap up to b3 is one gap again.
    // The gap holds 56 bytes: 48 + 12 goes past it to the space after b3,
    // 44 + 12 fits exactly.
    u8* b4 = static_cast<u8*>(heap_alloc(48, a.p));
    EXPECT_EQ(b4, b3 + 16);
    EXPECT_EQ(heap_alloc(44, a.p), b1);
    // Iteration sees the live blocks in address order.
    std::vector<void*> seen;
    for (void* d = heap_first(a.p); d < heap_end(a.p); d = heap_next(d)) seen.push_back(d);
    EXPECT_EQ(seen, (std::vector<void*>{b1, b3, b4}));
    EXPECT_EQ(heap_end(a.p), a.p + 256);
}

TEST(Heap, HugeAndTinyRequestsFailCleanly) {
    Area a(64);
    heap_init(a.p, 64);
    EXPECT_EQ(heap_alloc(0xFFFFFFFFu, a.p), nullptr);
    EXPECT_EQ(heap_alloc(0xFFFFFFF4u, a.p), nullptr);
    heap_init(a.p, 20);  // no room for root and sentinel
    EXPECT_EQ(heap_alloc(0, a.p), nullptr);
}

TEST(Heap, ObjectFinishStoresTheEndState) {
    u32 object[4] = {0x1234, 1, 2, 3};
    EXPECT_EQ(object_set_state_finish(object), 0);
    EXPECT_EQ(object[0], fn_addr32(&object_end_copy2));
}

TEST(Allocator, WordCountsThatWouldWrapFail) {
    EXPECT_EQ(mem_alloc_words(0x40000000u), nullptr);  // n * 4 would wrap
}

TEST(Scratch, BumpsByWholeWords) {
    scratch_reset();
    u8* start = scratch_area();
    EXPECT_EQ(scratch_alloc(5), start);
    EXPECT_EQ(scratch_alloc(4), start + 8);
    EXPECT_EQ(g_scratch_ptr.get(), start + 12);
    scratch_set(start + 4);
    EXPECT_EQ(scratch_alloc(0), start + 4);
}

#ifndef NDEBUG
TEST(ScratchDeathTest, OverrunAssertsInDebugBuilds) {
    scratch_reset();
    EXPECT_DEATH(scratch_alloc(kScratchSize + 1), "scratch area overrun");
}
#endif

TEST(Random, GameGenerator) {
    rand_seed(0);
    EXPECT_EQ(rand_next(), 0xC374);
    rand_seed(0x12340000u);  // only the low 16 bits count
    EXPECT_EQ(g_rand_state, 0);
    // The recipe, step by step, over a few thousand values.
    rand_seed(777);
    u16 s = 777;
    for (int i = 0; i < 5000; ++i) {
        u16 t = u16((s ^ 0x9630) - 0x6553);
        s = u16((t << 2) | (t >> 14));
        ASSERT_EQ(rand_next(), s);
    }
}

TEST(Random, LibraryGenerator) {
    library_srand(1);
    EXPECT_EQ(library_rand(), 41);
    EXPECT_EQ(library_rand(), 18467);
    EXPECT_EQ(library_rand(), 6334);
    library_srand(739);
    u32 st = 739;
    for (int i = 0; i < 1000; ++i) {
        st = st * 214013u + 2531011u;
        ASSERT_EQ(library_rand(), i32((st >> 16) & 0x7FFF));
    }
}

}  // namespace
