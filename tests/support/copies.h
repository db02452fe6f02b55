// Checks of the per-copy pattern (host/copies.h): entries that the game
// tells apart by address must have addresses of their own, in every build
// (an optimiser may fold functions whose code is the same).
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include "host/ptr32.h"

namespace test_support {

// Each named entry's 32-bit address differs from every other's.
inline void expect_distinct_addresses(std::initializer_list<std::pair<const char*, u32>> entries) {
    for (auto a = entries.begin(); a != entries.end(); ++a)
        for (auto b = a + 1; b != entries.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " and " << b->first << " share an address";
}

}  // namespace test_support
