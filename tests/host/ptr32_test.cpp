/*
 * Checks that code, static data and arena blocks have addresses that fit into 32 bits, so that
 * Ptr32 and Fn32 can hold them in one word and give back a usable pointer. The arena tests then
 * cover the allocator itself: zeroed and aligned blocks, reuse of freed space, and null for
 * requests it cannot meet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/arena.h"
#include "host/ptr32.h"

namespace {

int g_static_value = 7;
int twice(int x) { return 2 * x; }

struct Link {
    Ptr32<Link> next;
    int value;
};
// Two 4-byte members; with a native 64-bit pointer in place of Ptr32 the struct would be larger.
static_assert(sizeof(Link) == 8);
Link g_static_links[2];

TEST(ThirtyTwoBitWorld, StaticCodeAndArenaAddressesFit) {
    host::arena_init();
    void* block = host::arena_alloc(4096);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(fits32(block));
    EXPECT_TRUE(host::arena_contains(block));
    EXPECT_TRUE(fits32(&g_static_value));
    EXPECT_TRUE(fits32(reinterpret_cast<const void*>(&twice)));
    host::arena_free(block);
}

TEST(ThirtyTwoBitWorld, FunctionSurvivesRoundTripThroughWord) {
    u32 word = fn_addr32(&twice);
    EXPECT_EQ(fn_from32<int(int)>(word)(21), 42);
    Fn32<int(int)> f = &twice;
    EXPECT_EQ(f.addr, word);
    EXPECT_EQ(f(5), 10);
    EXPECT_TRUE(f == &twice);
}

TEST(ThirtyTwoBitWorld, ChainOfLinksAcrossStaticAndArenaMemory) {
    auto* a = static_cast<Link*>(host::arena_alloc(sizeof(Link)));
    auto* b = static_cast<Link*>(host::arena_alloc(sizeof(Link)));
    g_static_links[0] = {Ptr32<Link>(a), 1};
    *a = {Ptr32<Link>(&g_static_links[1]), 2};
    g_static_links[1] = {Ptr32<Link>(b), 3};
    *b = {nullptr, 4};
    int seen = 0, sum = 0;
    for (Link* l = &g_static_links[0]; l; l = l->next.get()) {
        ++seen;
        // Each value is added as a decimal digit (1, 12, 123, 1234), so the sum proves the order
        // of the links as well as their number.
        sum = sum * 10 + l->value;
    }
    EXPECT_EQ(seen, 4);
    EXPECT_EQ(sum, 1234);
    host::arena_free(a);
    host::arena_free(b);
}

TEST(Arena, BlocksAreZeroedAlignedAndReused) {
    std::size_t before = host::arena_used();
    void* blocks[64];
    for (int i = 0; i < 64; ++i) {
        blocks[i] = host::arena_alloc(24 + 40 * i, i % 2 ? 16 : 256);
        ASSERT_NE(blocks[i], nullptr);
        auto* bytes = static_cast<unsigned char*>(blocks[i]);
        for (int k = 0; k < 24 + 40 * i; ++k) ASSERT_EQ(bytes[k], 0);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i]) % (i % 2 ? 16 : 256), 0u);
        // Dirties the blocks, so that the zero check on the big block below can fail if freed
        // space is handed out uncleared.
        std::memset(bytes, 0xAB, std::size_t(24 + 40 * i));
    }
    // Free every other block, then everything; the space merges back.
    for (int i = 0; i < 64; i += 2) host::arena_free(blocks[i]);
    // These blocks lie between the holes left by the first loop, so freeing them has to join free
    // space on both sides.
    for (int i = 1; i < 64; i += 2) host::arena_free(blocks[i]);
    EXPECT_EQ(host::arena_used(), before);
    // Over the old blocks' bytes and on into space never handed out: zero throughout.
    constexpr std::size_t kBig = 256 * 1024;
    void* big = host::arena_alloc(kBig);
    ASSERT_NE(big, nullptr);
    const auto* big_bytes = static_cast<const unsigned char*>(big);
    EXPECT_EQ(std::count(big_bytes, big_bytes + kBig, 0), std::ptrdiff_t(kBig));
    host::arena_free(big);
    EXPECT_EQ(host::arena_used(), before);
}

TEST(Arena, RefusesWhatCannotFit) {
    EXPECT_EQ(host::arena_alloc(host::kArenaSize), nullptr);
    EXPECT_EQ(host::arena_alloc(16, 3), nullptr);
}

}  // namespace
