/*
 * Checks that two pairs of functions have separate addresses, and that either end function returns
 * 0 and zeroes just the first word of its record.
 */
#include <gtest/gtest.h>

#include "game/runtime/heap.h"
#include "game/runtime/shared_states.h"
#include "tests/support/copies.h"

namespace {

TEST(SharedStates, CopiesHaveAddressesOfTheirOwn) {
    test_support::expect_distinct_addresses({
        {"object_end", fn_addr32(&object_end)},
        {"object_end_copy2", fn_addr32(&object_end_copy2)},
        {"do_nothing", fn_addr32(&do_nothing)},
        {"do_nothing_copy2", fn_addr32(&do_nothing_copy2)},
    });
}

TEST(SharedStates, BothEndStatesClearTheStateWordOnly) {
    for (auto* end : {&object_end, &object_end_copy2}) {
        // The neighbours start nonzero so that a clear running past the first word would show.
        u32 record[3] = {0x1234, 5, 6};
        EXPECT_EQ(end(record), 0);
        EXPECT_EQ(record[0], 0u);
        EXPECT_EQ(record[1], 5u);
        EXPECT_EQ(record[2], 6u);
    }
}

}  // namespace
