// The install of the pools' type rows: the lines of type_rows.h, checked
// first in debug builds, written into the global tables and the stages'
// lists; and what the lines bring beside their rows, kept for the stage
// flow and the enemy pool.
#include "game/flow/tables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include "game/flow/type_rows.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"

namespace {

// A stage's list of one pool, filled row by row from the lines; a list
// runs up to its last placed row, and the rows between stay empty until
// their types join.
template <u32 Max>
struct StageLists {
    ObjectTypeEntry rows[kStageIdCount][Max];
};
StageLists<kShotListMax> g_stage_shot_rows;
StageLists<kEffectListMax> g_stage_effect_rows;

template <u32 Max>
void install_stage_rows(const StageRows& lines, StageLists<Max>& lists, StageTableDescriptor (&tables)[kStageIdCount]) {
    for (const StageRowPlacement& r : lines.rows) {
        const u32 index = r.type_id - kStageTypeBase;
        if (r.stage < 0 || r.stage >= kStageIdCount || r.type_id < kStageTypeBase || index >= Max) continue;
        lists.rows[r.stage][index] = {r.entry, r.size};
        StageTableDescriptor& list = tables[r.stage];
        list.rows = lists.rows[r.stage];
        list.row_count = std::max(list.row_count, index + 1);
    }
}

// The stages' enemy lists: each stage's row count, its rows filled in from
// the kinds' lines (the rows left out stay empty).
EnemyTypeEntry g_stage_enemy_rows[kStageIdCount][kEnemyListMax];
void install_stage_enemies(const EnemyRows& lines) {
    const EnemyListSizes& sizes = enemy_list_sizes();
    for (const KindPlacement& p : lines.kinds) {
        if (p.stage < 0 || p.stage >= kStageIdCount) continue;
        EnemyTypeEntry* list = g_stage_enemy_rows[p.stage];
        const u32 count = sizes.rows[p.stage];
        for (const EnemyKindRows& k : p.copies) {
            if (k.stage != p.stage) continue;
            if (k.enemy_row < count) list[k.enemy_row] = {k.entry, k.size, k.weight};
            if (k.generator && k.enemy_row + 1u < count) list[k.enemy_row + 1] = {k.generator, k.generator_size, 0};
        }
    }
    for (i32 stage = 0; stage < kStageIdCount; ++stage)
        if (sizes.rows[stage]) g_enemy_type_lists[stage] = {g_stage_enemy_rows[stage], sizes.rows[stage]};
    for (const GlobalEnemyPlacement& g : lines.globals)
        if (g.id < kEnemyTypeCount) g_enemy_types[g.id] = {g.entry, g.size, g.weight};
}

template <std::size_t N>
void install_global(std::span<const GlobalTypeRow> rows, ObjectTypeEntry (&table)[N]) {
    for (const GlobalTypeRow& row : rows)
        if (row.id < N) table[row.id] = {row.entry, row.size};
}

// What the lines bring beside their rows.
TypeLineHooks g_line_hooks;

// Debug builds refuse to start with a fault in the lines.
void check_lines([[maybe_unused]] const TypeLines& lines) {
#ifndef NDEBUG
    const std::vector<std::string> faults = type_row_faults(lines);
    for (const std::string& f : faults) std::fprintf(stderr, "type rows: %s\n", f.c_str());
    if (!faults.empty()) std::abort();
#endif
}

}  // namespace

void object_tables_install() {
    const TypeLines lines = type_lines();
    check_lines(lines);
    install_global(shot_global_rows(), g_shot_types);
    install_global(effect_global_rows(), g_effect_types);
    install_stage_rows(lines.shots, g_stage_shot_rows, g_shot_stage_tables);
    install_stage_rows(lines.effects, g_stage_effect_rows, g_effect_stage_tables);
    install_stage_enemies(lines.enemies);
    g_line_hooks = type_line_hooks(lines);
}

void line_stage_resets_run() {
    for (void (*reset)() : g_line_hooks.stage_resets) reset();
}

void line_record_freed_checks(const void* record, u32 bytes) {
    for (void (*check)(const void*, u32) : g_line_hooks.record_checks) check(record, bytes);
}
