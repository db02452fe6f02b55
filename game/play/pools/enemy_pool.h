// The enemy pool: two block heaps under the rules of game/play/pools/object_pool.h,
// the stage heap (sized per stage) for the enemies themselves and a fixed
// 1,024-byte generator heap for the small objects that issue enemies over
// time. Both share one serial counter that never yields 0. The pool runs
// first in the stage update's frame, the generator heap before the stage
// heap.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/pools/object_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

struct EnemyTypeEntry {
    Fn32<ObjectState> entry;  // null: no such type
    u32 size;
    u32 weight;               // encroachment weight, 65,536 = 1 %; 0 = not counted
};
static_assert(sizeof(EnemyTypeEntry) == 12);

struct EnemyRecord {
    Fn32<ObjectState> state;
    u16 slot;            // word offset from its heap's base
    u16 serial;          // never 0
    u32 parameter;       // the top nibble is the item drop
    i32 position[3];     // world units
    i32 velocity[3];     // by the kinds' convention
    u16 angles[3];
    u16 type_id;
    u16 group_id;        // 0 = none
    u8 cleared;          // 0 at spawn
    u8 pad;
};
static_assert(sizeof(EnemyRecord) == 48 && offsetof(EnemyRecord, position) == 12 &&
              offsetof(EnemyRecord, type_id) == 42 && offsetof(EnemyRecord, group_id) == 44);

// The global enemy types.
enum EnemyTypeId : u32 {
    kEnemyItemCarrier = 0,       // weight 0
    kEnemyWarningMember = 1,     // the warning squad's flyers, weight 65,536
    kEnemyWarningGenerator = 2,  // the warning squad's spawner, weight 0
    kEnemyTypeCount = 3,
};
extern EnemyTypeEntry g_enemy_types[kEnemyTypeCount];

struct EnemyTypeList {
    Ptr32<const EnemyTypeEntry> rows;
    u32 count;
};
// Per stage id, installed by the game's top floor.
extern EnemyTypeList g_enemy_type_lists[kStageIdCount];
// The current stage's list (ids from 4,096), taken at the stage set-up.
extern EnemyTypeList g_enemy_types_current;

struct EnemyStageHeap {
    u32 base;
    u32 size;
};
extern EnemyStageHeap g_enemy_stage_heaps[kStageIdCount];

inline constexpr u32 kGeneratorHeapSize = 1024;

struct EnemyPoolState {
    Ptr32<u8> stage_heap;
    Ptr32<u8> generator_heap;
    u16 serial;
};
extern EnemyPoolState g_enemy_pool;

// Stage set-up: the generator heap formatted, the stage heap pointed at
// g_enemy_stage_heaps[g_stage_id] and formatted (not cleared), the stage's
// type list taken.
void enemy_pool_stage_init();
// Between stages: the generator heap formatted, the stage heap an area with
// no room, the stage's list kept.
void enemy_pool_init_empty();
void enemy_pool_run();

// A cleared record of the row's size on the stage (generator) heap with
// slot, serial, type id and the row's entry state; null when full.
EnemyRecord* spawn_enemy(u32 id);
EnemyRecord* spawn_enemy_generator(u32 id);
// Kind 0 on the stage heap, 1 on the generator heap (others: null); then
// position and spawn parameter.
EnemyRecord* spawn_enemy_at(u32 id, const LongVector* position, u32 parameter, u8 kind);

EnemyRecord* enemy_from_slot(i32 slot);
EnemyRecord* enemy_from_handle(const ObjectHandle* handle);
void enemy_handle_store(ObjectHandle* out, const EnemyRecord* enemy);
// The generator heap is small and fixed: the record is taken straight from
// the slot and accepted when the serial stored there matches.
EnemyRecord* enemy_generator_from_handle(const ObjectHandle* handle);
// Walks the stage heap: a negative cursor starts at the first record, else
// the record after the one at the cursor's slot; the cursor takes the new
// slot. Null at the end. Dead records not yet freed are included.
EnemyRecord* enemy_iterate(i32* cursor);

// The type row of an id (ids from 4,096 in the current stage's list), or
// null.
const EnemyTypeEntry* enemy_type_row(u32 id);
