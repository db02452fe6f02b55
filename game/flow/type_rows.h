// The registration of the pools' type rows and its checks.
//
// Every kind, stage shot and stage effect claims its rows with one line of
// a registration function (enemy_rows.cpp for the enemies,
// object_tables.cpp for the shots and effects). The lines are first
// gathered here, then checked, then written into the type tables, so a
// mistake in one line cannot silently overwrite another's row:
// - no (stage, row) of a list is claimed twice (a kind's generator row,
//   the one after its enemy row, counts as claimed by it), nor a global
//   enemy type;
// - every row lies inside its stage's list;
// - a kind is placed only in the stages its copy table names, and every
//   copy of a placed kind is placed.
// A fault names the line or lines at fault. Debug builds stop at start-up
// on any fault; the table test runs the same checks on the game's lines.
// A release build writes the rows that fit, the later of two claims
// winning.
#pragma once
#include <span>
#include <string>
#include <vector>
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/runtime/stage_ids.h"
#include "host/types.h"

// ---- Enemies --------------------------------------------------------------------------------------

// One registration line of a kind: its copies in one stage.
struct KindPlacement {
    const char* kind;
    StageId stage;
    std::span<const EnemyKindRows> copies;  // the kind's whole copy table
};
// One registration line of a global enemy type.
struct GlobalEnemyPlacement {
    const char* kind;
    EnemyTypeId id;
    ObjectState* entry;
    u32 size;
    u32 weight;
};

// The enemy lines, in the order written.
struct EnemyRows {
    std::vector<KindPlacement> kinds;
    std::vector<GlobalEnemyPlacement> globals;

    // The kind's copies for the stage (those of its copy table whose
    // .stage it is).
    void kind(const char* name, StageId stage, std::span<const EnemyKindRows> copies) {
        kinds.push_back({name, stage, copies});
    }
    void global(const char* name, EnemyTypeId id, ObjectState* entry, u32 size, u32 weight) {
        globals.push_back({name, id, entry, size, weight});
    }
};

// The rows of each stage's enemy list (0: the stage has none).
struct EnemyListSizes {
    u32 rows[kStageIdCount];
};
// The longest enemy list.
inline constexpr u32 kEnemyListMax = 48;

// The game's enemy lines and list sizes (enemy_rows.cpp).
void enemy_rows_register(EnemyRows& rows);
const EnemyListSizes& enemy_list_sizes();

// The faults of the lines against the list sizes; empty when there are
// none.
std::vector<std::string> enemy_row_faults(const EnemyRows& rows, const EnemyListSizes& sizes);

// ---- Stage shots and effects ---------------------------------------------------------------------

// One row of a stage's shot or effect list.
struct StageRowPlacement {
    const char* owner;
    StageId stage;
    u32 type_id;  // from kStageTypeBase
    ObjectState* entry;
    u32 size;
};
struct StageRows {
    std::vector<StageRowPlacement> rows;

    void place(const char* owner, StageId stage, u32 type_id, ObjectState* entry, u32 size) {
        rows.push_back({owner, stage, type_id, entry, size});
    }
};
// The longest stage shot and effect lists.
inline constexpr u32 kShotListMax = 16;
inline constexpr u32 kEffectListMax = 12;

// The game's stage shot and effect lines (object_tables.cpp).
void shot_rows_register(StageRows& rows);
void effect_rows_register(StageRows& rows);

// The faults of one pool's lines (`pool` names it in the messages).
std::vector<std::string> stage_row_faults(const char* pool, const StageRows& rows, u32 list_max);

// All the game's lines, as installed.
struct TypeLines {
    EnemyRows enemies;
    StageRows shots, effects;
};
TypeLines type_lines();

// Every fault of the lines, of all three pools.
std::vector<std::string> type_row_faults(const TypeLines& lines);
