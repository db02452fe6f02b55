// Checks of the per-copy pattern (host/copies.h): entries that the game
// tells apart by address must have addresses of their own, in every build
// (an optimiser may fold functions whose code is the same).
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/pools/object_pool.h"
#include "host/ptr32.h"

namespace test_support {

// Each named entry's 32-bit address differs from every other's.
inline void expect_distinct_addresses(std::initializer_list<std::pair<const char*, u32>> entries) {
    for (auto a = entries.begin(); a != entries.end(); ++a)
        for (auto b = a + 1; b != entries.end(); ++b)
            EXPECT_NE(a->second, b->second) << a->first << " and " << b->first << " share an address";
}

// Named copy tables, of kinds (their EnemyKindRows: each copy's entry and
// generator entry) or of stage shot or effect lists (ObjectTypeEntry rows).
struct KindCopies {
    const char* kind;
    std::span<const EnemyKindRows> rows;
};
struct RowCopies {
    const char* name;
    std::span<const ObjectTypeEntry> rows;
};

namespace copies_detail {
inline void expect_distinct(const std::vector<std::pair<std::string, u32>>& entries) {
    for (size_t a = 0; a < entries.size(); ++a)
        for (size_t b = a + 1; b < entries.size(); ++b)
            EXPECT_NE(entries[a].second, entries[b].second)
                << entries[a].first << " and " << entries[b].first << " share an address";
}
}  // namespace copies_detail

// Every entry of every copy of the kinds differs from every other's (the
// copies of one kind, and the kinds from one another).
inline void expect_distinct_addresses(std::initializer_list<KindCopies> kinds) {
    std::vector<std::pair<std::string, u32>> entries;
    for (const KindCopies& k : kinds)
        for (const EnemyKindRows& r : k.rows) {
            const std::string copy = std::string(k.kind) + " (stage " + std::to_string(r.stage) + ")";
            entries.emplace_back(copy + " entry", fn_addr32(r.entry));
            if (r.generator) entries.emplace_back(copy + " generator", fn_addr32(r.generator));
        }
    copies_detail::expect_distinct(entries);
}

// Row n of each copy's list differs from row n of every other copy's.
inline void expect_distinct_addresses(std::initializer_list<RowCopies> copies) {
    std::vector<std::vector<std::pair<std::string, u32>>> by_row;
    for (const RowCopies& c : copies)
        for (size_t row = 0; row < c.rows.size(); ++row) {
            if (by_row.size() <= row) by_row.resize(row + 1);
            by_row[row].emplace_back(std::string(c.name) + " row " + std::to_string(row), c.rows[row].entry.addr);
        }
    for (const auto& entries : by_row) copies_detail::expect_distinct(entries);
}

}  // namespace test_support
