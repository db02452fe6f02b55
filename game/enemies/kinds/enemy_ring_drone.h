// The ring drone of stage 2: a drone of the world frame that only lock-on
// weapons destroy. Its generator places five at once on a ring around its
// own position; they hold their places, fire aimed shots at the rank's
// rate, then fly outward together, the ring widening faster and faster,
// until they count as escaped. Drones spawned alone with a start of 1-6
// fly one of six curved arcs instead. One copy.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum RingDroneCopy { kRingDroneStage2, kRingDroneCopyCount };
struct RingDroneRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr RingDroneRow kRingDroneRows[] = {{.stage = kStage2, .enemy_row = 11}};
static_assert(std::size(kRingDroneRows) == kRingDroneCopyCount);

inline constexpr i16 kRingDroneHitPoints = 511;
inline constexpr i32 kRingDroneModelFile = 119;
inline constexpr i32 kRingDroneRingSize = 5;

enum RingDronePhase : i16 { kRingDronePlace = 1, kRingDroneHold = 2, kRingDroneSpread = 4, kRingDroneArc = 5 };

struct RingDroneRecord {
    EnemyRecord header;
    u32 unused;           // the instance follows one word (object_end_free_model_after_word)
    ModelInstance model;
    LockTarget target;
    i16 hit_points;
    i16 phase;            // RingDronePhase
    i16 timer;            // frames in the phase
    i16 hold_time;        // added to 190 for the hold's length
    i32 anchor[2];        // the spawn point's x and y
    i32 turn;             // the arc's heading turn factor
    i32 ring_radius;
    ClutLevel clut_level;
    i16 flash_state;
    u16 spawn_word;       // written by the generator, never read
    u8 pad[22];           // the row's record size
};
static_assert(offsetof(RingDroneRecord, model) == 52 && offsetof(RingDroneRecord, target) == 68 &&
              offsetof(RingDroneRecord, timer) == 108 && offsetof(RingDroneRecord, clut_level) == 128 &&
              offsetof(RingDroneRecord, spawn_word) == 136 && sizeof(RingDroneRecord) == 160);

// The generator keeps its timer where the drone keeps its own.
struct RingDroneGeneratorRecord {
    EnemyRecord header;
    u8 unused[60];
    i16 timer;
    u16 random_word;  // a random number below 3, never read
    u8 pad[4];        // the row's record size
};
static_assert(offsetof(RingDroneGeneratorRecord, timer) == offsetof(RingDroneRecord, timer) &&
              sizeof(RingDroneGeneratorRecord) == 116);

i32 enemy_ring_drone_init(void* record, RingDroneCopy copy);
i32 enemy_ring_drone_generator_init(void* record, RingDroneCopy copy);

i32 enemy_ring_drone_state_fly(void* record);
i32 enemy_ring_drone_generator_run(void* record);
void enemy_ring_drone_place(RingDroneRecord* r);
void enemy_ring_drone_spread(RingDroneRecord* r);
void enemy_ring_drone_arc(RingDroneRecord* r);
void enemy_ring_drone_fire(RingDroneRecord* r);
i32 enemy_ring_drone_hit_check(RingDroneRecord* r);
void enemy_ring_drone_draw(RingDroneRecord* r);
// The frames between shots at the current rank.
i16 enemy_ring_drone_shot_interval();

// Its tail (enemy_kind.h): the end (the dying state) of a kill or of its
// time running out; the hit check is the lock-only kinds' (world_kind.h).
inline constexpr KindTail<RingDroneRecord> kRingDroneTail{.free = object_end_free_model_after_word};

extern const std::array<EnemyKindRows, kRingDroneCopyCount> g_enemy_ring_drone_rows;
