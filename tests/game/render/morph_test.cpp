/*
 * Checks the morph vertex buffers through one life cycle: allocate a pair, blend into the first,
 * overwrite both by copy, then free them and see both pointers nulled. A second case forces an
 * allocation failure.
 */
#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/render/morph.h"
#include "tests/game/render/render_fixture.h"

namespace {

TEST(MorphBuffers, ListedBlendedCopiedFreed) {
    ShortVector* a = nullptr;
    ShortVector* b = nullptr;
    ASSERT_EQ(morph_buffers_alloc(&a, 4, &b, 2), 0);
    // morph_apply blends from vector `start` on: out = base + delta.
    ShortVector base[4] = {{1, 1, 1, 0}, {10, 20, 30, 0}, {11, 21, 31, 0}, {12, 22, 32, 0}};
    ShortVector deltas[3] = {{1, -1, 2, 0}, {4, 4, 4, 0}, {-8, 0, 8, 0}};
    // The 7s show which fields a later call writes.
    for (int i = 0; i < 4; ++i) a[i] = {7, 7, 7, 7};
    morph_apply(a, base, deltas, 0, 1, 4096);  // nothing for count 0
    EXPECT_EQ(a[1], (ShortVector{7, 7, 7, 7}));
    morph_apply(a, base, deltas, 3, 1, 4096);
    EXPECT_EQ(a[0], (ShortVector{7, 7, 7, 7}));
    // Output and base are indexed from start, deltas from 0: a[1] = base[1] + deltas[0] = {10+1,
    // 20-1, 30+2}. The pad keeps its 7.
    EXPECT_EQ(a[1], (ShortVector{11, 19, 32, 7}));
    EXPECT_EQ(a[2], (ShortVector{15, 25, 35, 7}));
    EXPECT_EQ(a[3], (ShortVector{4, 22, 40, 7}));
    // morph_buffers_copy fills both buffers from their sources.
    morph_buffers_copy(a, base, 4, b, deltas, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], base[i]);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(b[i], deltas[i]);
    morph_buffers_free(&a, &b);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

TEST(MorphBuffers, AFailedAllocationKeepsNothing) {
    ShortVector* a = nullptr;
    ShortVector* b = nullptr;
    render_test::g_alloc_failures = 1;
    EXPECT_EQ(morph_buffers_alloc(&a, 4, &b, 2), 1);
    EXPECT_EQ(a, nullptr);
    // The counter is a global, so it is cleared before other tests allocate.
    render_test::g_alloc_failures = 0;
}

}  // namespace
