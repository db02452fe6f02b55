// The registration of the pools' type rows and its checks.
//
// Every kind, stage shot and stage effect claims its rows with one line of
// a registration function: the kinds' lines come out of the one list of
// kinds (kind_list.h; enemy_rows.cpp writes one line per stage a kind's
// copy table names), the stage shots' and effects' lines are written in
// shot_rows.cpp and effect_rows.cpp. The lines are first gathered here,
// then checked, then written into the type tables (object_tables.cpp), so
// a mistake in one line cannot silently overwrite another's row:
// - no (stage, row) of a list is claimed twice (a kind's generator row,
//   the one after its enemy row, counts as claimed by it), nor a global
//   enemy type;
// - every row lies inside its stage's list;
// - a kind is placed only in the stages its copy table names, and every
//   copy of a listed or placed kind is placed (a kind whose lines are gone
//   is named).
// A fault names the line or lines at fault and the stages by their ids.
// Debug builds stop at start-up on any fault; the table test runs the same
// checks on the game's lines. A release build writes the rows that fit, the
// later of two claims winning.
//
// A line may bring what its objects need beside their rows (LineHooks): a
// reset of the type's own state at every stage's reset, and a check asked
// of every enemy record the pool frees. The stage flow and the enemy pool
// reach them through the lines only, never by the types' names.
#pragma once
#include <span>
#include <string>
#include <vector>
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/runtime/stage_ids.h"
#include "host/types.h"

// What a line brings beside its rows (each null when it brings nothing).
struct LineHooks {
    // Run at every stage's reset, before the pools are emptied (whatever
    // the stage): the type's own state outside its records.
    void (*stage_reset)() = nullptr;
    // Debug builds: asked of every enemy record the pool frees; stops the
    // game when one of the type's objects still points into it.
    void (*record_freed)(const void* record, u32 bytes) = nullptr;
};

// ---- Enemies --------------------------------------------------------------------------------------

// One registration line of a kind: its copies in one stage.
struct KindPlacement {
    const char* kind;
    StageId stage;
    std::span<const EnemyKindRows> copies;  // the kind's whole copy table
    LineHooks hooks;
};
// One registration line of a global enemy type.
struct GlobalEnemyPlacement {
    const char* kind;
    EnemyTypeId id;
    ObjectState* entry;
    u32 size;
    u32 weight;
};

// The enemy lines, in the order registered.
struct EnemyRows {
    std::vector<KindPlacement> kinds;
    std::vector<GlobalEnemyPlacement> globals;

    // The kind's copies for the stage (those of its copy table whose
    // .stage it is).
    void kind(const char* name, StageId stage, std::span<const EnemyKindRows> copies, LineHooks hooks = {}) {
        kinds.push_back({name, stage, copies, hooks});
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

// How a kind's copies come on in their stages (the sample cross-check holds
// the sample waves to it).
enum class KindArrival : u8 {
    kWaves,     // each copy by its stage's waves (by its generator row when it has one)
    kSpawners,  // a set piece: its spawners (some copies of each stage) by the waves, the rest by them
    kSpawned,   // by another object (a boss, a set piece, a carrier): needs no waves of its own
};

// One kind of the list: its name in messages, its copy table, how it comes
// on, and what its lines bring.
struct KindListRow {
    const char* name;
    std::span<const EnemyKindRows> copies;
    KindArrival arrival = KindArrival::kWaves;
    LineHooks hooks = {};
};

// The game's enemy lines and list sizes (enemy_rows.cpp): a line for each
// stage each listed kind's copy table names, and a line for each global
// type.
void enemy_rows_register(EnemyRows& rows);
const EnemyListSizes& enemy_list_sizes();

// The faults of the lines against the kind list and the list sizes; empty
// when there are none.
std::vector<std::string> enemy_row_faults(std::span<const KindListRow> kinds, const EnemyRows& rows,
                                          const EnemyListSizes& sizes);

// ---- Stage shots and effects ---------------------------------------------------------------------

// One row of a pool's global table, by id.
struct GlobalTypeRow {
    u32 id;
    ObjectState* entry;
    u32 size;
};

// One row of a stage's shot or effect list.
struct StageRowPlacement {
    const char* owner;
    StageId stage;
    u32 type_id;  // from kStageTypeBase
    ObjectState* entry;
    u32 size;
    LineHooks hooks;
};
struct StageRows {
    std::vector<StageRowPlacement> rows;

    void place(const char* owner, StageId stage, u32 type_id, ObjectState* entry, u32 size, LineHooks hooks = {}) {
        rows.push_back({owner, stage, type_id, entry, size, hooks});
    }
};
// The longest stage shot and effect lists.
inline constexpr u32 kShotListMax = 16;
inline constexpr u32 kEffectListMax = 12;

// The game's shot and effect rows: the global tables, complete by id, and
// the stages' lines (shot_rows.cpp, effect_rows.cpp).
std::span<const GlobalTypeRow> shot_global_rows();
std::span<const GlobalTypeRow> effect_global_rows();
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

// Every fault of the lines, of all three pools, against the kind list.
std::vector<std::string> type_row_faults(const TypeLines& lines);

// The hooks of all the lines, each once: the shots' and effects' lines
// first, then the enemies'.
struct TypeLineHooks {
    std::vector<void (*)()> stage_resets;
    std::vector<void (*)(const void* record, u32 bytes)> record_checks;
};
TypeLineHooks type_line_hooks(const TypeLines& lines);
