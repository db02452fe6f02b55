#include "game/flow/tables.h"

#include <array>
#include "game/play/effect_pool.h"
#include "game/play/enemy_pool.h"
#include "game/play/homing_laser.h"
#include "game/play/shots.h"

namespace {

// A global row: its id, first state and record size (and the enemies'
// encroachment weight).
template <class Id>
struct TypeRow {
    Id id;
    ObjectState* entry;
    u32 size;
    u32 weight = 0;
};

// A stage's own list of one pool.
template <class Entry>
struct StageRows {
    i32 stage_id;
    const Entry* rows;
    u32 count;
};

// The global rows, by id. Each pool's types join their table as they are
// built; the rows left out stay empty (no entry state: spawns of them give
// no object).
constexpr std::array<TypeRow<ShotTypeId>, 0> kShotRows{};
constexpr std::array<TypeRow<EffectTypeId>, 1> kEffectRows{{
    {kEffectLaserHitFlash, laser_hit_flash_init, sizeof(LaserHitFlash)},
}};
constexpr std::array<TypeRow<EnemyTypeId>, 0> kEnemyRows{};

// The stages' own lists (type ids from 4,096).
constexpr std::array<StageRows<ObjectTypeEntry>, 0> kStageShotRows{};
constexpr std::array<StageRows<ObjectTypeEntry>, 0> kStageEffectRows{};
constexpr std::array<StageRows<EnemyTypeEntry>, 0> kStageEnemyRows{};

template <class Rows, class Table>
void install_global(const Rows& rows, Table& table) {
    for (const auto& row : rows) table[row.id] = {row.entry, row.size};
}

template <class Rows>
void install_stages(const Rows& rows, StageTableDescriptor (&table)[kStageIdCount]) {
    for (const auto& row : rows) {
        table[row.stage_id].rows = row.rows;
        table[row.stage_id].row_count = row.count;
    }
}

}  // namespace

void object_tables_install() {
    install_global(kShotRows, g_shot_types);
    install_global(kEffectRows, g_effect_types);
    for (const auto& row : kEnemyRows) g_enemy_types[row.id] = {row.entry, row.size, row.weight};
    install_stages(kStageShotRows, g_shot_stage_tables);
    install_stages(kStageEffectRows, g_effect_stage_tables);
    for (const auto& row : kStageEnemyRows) g_enemy_type_lists[row.stage_id] = {row.rows, row.count};
}
