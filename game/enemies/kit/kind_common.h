// What the kinds kept in several stages share beyond the frame of
// enemy_kind.h: the words of their colour tables, and their per-copy
// entries and type-table rows (host/copies.h). Such a kind declares its
// copies' enum, its constexpr rows (each with .stage, a StageId, and
// .enemy_row) and its init and generator init, both taking (record, copy);
// each copy's entry is one instance of kind_copy_entry, and the kind's rows
// in the stages' lists come out of kind_copy_rows with the very same
// instances. The header's entry block is then just
//
//     i32 enemy_xx_init(void* record, XxCopy copy);
//     i32 enemy_xx_generator_init(void* record, XxCopy copy);
//     extern const std::array<EnemyKindRows, kXxCopyCount> g_enemy_xx_rows;
//
// (a generator that generator_start serves as it stands has no init of its
// own: its GeneratorStart row gives kind_generator_init, enemy_kind.h).
//
// and its tests reach each copy's entries through g_enemy_xx_rows (the game
// places them by one row of the kind list, game/flow/kind_list.h). A named
// alias of one copy's entry (enemy_xx_entry_copy2) is written only where
// another file needs that address by name.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include "game/enemies/kit/enemy_kind.h"
#include "game/runtime/data_files.h"

// One entry of a CLUT pair list: CLUT `from` is drawn as `to`.
constexpr u32 clut_pair(u32 from, u32 to) { return from | to << 16; }
// A debris colour word.
constexpr u32 debris_rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }

// The look of a kind whose carrier wears a CLUT of its own: its row's flash
// CLUT (the carrier flashes in the carrier CLUT), and the debris colour of
// a pair {ordinary, carrier}.
template <class Row>
constexpr u16 flash_clut_of(const Row& row, u32 parameter) {
    return is_item_carrier(parameter) ? row.carrier_clut : row.clut;
}
inline const u32* debris_of(const u32 (&colours)[2], u32 parameter) {
    return &colours[is_item_carrier(parameter) ? 1 : 0];
}

// Init of a kind built from object 0 of its row's model file (in the row's
// carrier CLUT on an item carrier) with a sphere of `radius` and a lock
// target of `hit_points`; false when the model build fails (the record has
// ended, kind_model_init).
template <class K, class Row>
bool kind_sphere_init(K& k, const Row& row, i32 radius, i32 hit_points) {
    EnemyRecord& e = k.header;
    const u32 carrier[2] = {clut_pair(row.clut, row.carrier_clut), 0};
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_model_init(kind_parts_unshaded(k), model, 0, is_item_carrier(e.parameter) ? carrier : nullptr))
        return false;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&k.shape, position, radius);
    target_init(&k.target, position, hit_points, 14);
    return true;
}

// The thin entry of copy C: the kind's one init body with the copy.
template <auto Init, auto C>
i32 kind_copy_entry(void* record) {
    return Init(record, C);
}

namespace kind_copies_detail {
template <class Copy>
Copy copy_of(i32 (*)(void*, Copy));
}

// The generator of a kind spawned alone: kind_copy_rows gives no generator
// row.
struct NoKindGenerator {};

// One row pair per copy of the kind's copy table: the enemy row with
// copy C's entry, the record size and the gauge weight, then the generator
// row with copy C's generator entry (none for NoKindGenerator, whose
// GeneratorInit is nullptr).
template <class Record, class Generator, u32 Weight, auto& Rows, auto Init, auto GeneratorInit>
constexpr auto kind_copy_rows() {
    using Copy = decltype(kind_copies_detail::copy_of(Init));
    constexpr bool kGenerator = !std::is_same_v<Generator, NoKindGenerator>;
    return []<std::size_t... C>(std::index_sequence<C...>) {
        if constexpr (kGenerator)
            return std::array<EnemyKindRows, sizeof...(C)>{
                EnemyKindRows{Rows[C].stage, Rows[C].enemy_row, kind_copy_entry<Init, Copy(C)>, sizeof(Record),
                              Weight, kind_copy_entry<GeneratorInit, Copy(C)>, sizeof(Generator)}...};
        else
            return std::array<EnemyKindRows, sizeof...(C)>{EnemyKindRows{
                Rows[C].stage, Rows[C].enemy_row, kind_copy_entry<Init, Copy(C)>, sizeof(Record), Weight, nullptr, 0}...};
    }(std::make_index_sequence<std::size(Rows)>{});
}

// The rows of a kind spawned alone whose copies weigh differently on the
// gauge: each copy's row gives its own .weight.
template <class Record, auto& Rows, auto Init>
constexpr auto kind_copy_rows_weighted() {
    using Copy = decltype(kind_copies_detail::copy_of(Init));
    return []<std::size_t... C>(std::index_sequence<C...>) {
        return std::array<EnemyKindRows, sizeof...(C)>{EnemyKindRows{
            Rows[C].stage, Rows[C].enemy_row, kind_copy_entry<Init, Copy(C)>, sizeof(Record), Rows[C].weight, nullptr, 0}...};
    }(std::make_index_sequence<std::size(Rows)>{});
}
