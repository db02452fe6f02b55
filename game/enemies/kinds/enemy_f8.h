// Family F8: a turret vehicle of the world frame. It stands where it was
// spawned, or first waits, drives along its facing, cruises and brakes to a
// stop; all the while its turret turns toward player 1 and fires at the
// rank's interval while the vehicle is in the upper part of the screen. Only
// lock-on weapons destroy it. The stage-4 copy leaves an exhaust trail while
// it drives (tested against g_stage_id at run time). Copies in stages 4 and
// 6; no generator row.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum F8Copy { kF8Stage4, kF8Stage6, kF8CopyCount };
struct F8Row {
    StageId stage;
    u16 enemy_row;
    i16 model_file;
    bool exhaust;  // the copy has the trail
};
inline constexpr F8Row kF8Rows[] = {
    {.stage = kStage4, .enemy_row = 10, .model_file = 155, .exhaust = true},
    {.stage = kStage6, .enemy_row = 10, .model_file = 197, .exhaust = false},
};
static_assert(std::size(kF8Rows) == kF8CopyCount);

inline constexpr i16 kF8HitPoints = 511;

struct F8Record {
    EnemyRecord header;
    u32 unused;               // the instances follow one word (object_end_free_models3_after_word)
    ModelInstance models[3];  // hull, turret, a fixed part
    CoordNode nodes[3];       // node 0 a root, nodes 1 and 2 its children
    LockTarget target;
    i16 hit_points;
    i16 timer;                // frames since init, from 1
    i16 flash_state;
    i16 speed;
    i16 delay;                // frames to wait before driving
    i16 cruise_time;
    u16 turret_angles[3];     // x, y stay 0; z relative to the heading
    i32 direction[2];         // the driving direction, 4096 = 1.0
    Ptr32<const u32> debris_colour;
    u8 copy;                  // F8Copy
};
static_assert(offsetof(F8Record, models) == 52 && offsetof(F8Record, nodes) == 100 &&
              offsetof(F8Record, target) == 316 && offsetof(F8Record, hit_points) == 352 &&
              offsetof(F8Record, direction) == 372 && offsetof(F8Record, debris_colour) == 380 &&
              sizeof(F8Record) == 388);

i32 enemy_f8_init(void* record, F8Copy copy);

// States, shared by both copies.
i32 enemy_f8_state_guard(void* record);
i32 enemy_f8_state_drive_start(void* record);
i32 enemy_f8_state_drive(void* record);
i32 enemy_f8_state_brake(void* record);
u16 enemy_f8_aim_angle(F8Record* f);
// 0 when a shot left, -1 when the screen position allowed none.
i32 enemy_f8_fire(F8Record* f);
void enemy_f8_draw(F8Record* f);

// Its tail (enemy_kind.h): the bounds and the end (the dying state); the
// hit check is the lock-only kinds' (world_kind.h).
inline constexpr KindTail<F8Record> kF8Tail{.bounds = {-224, 224, -184, 184},
                                           .free = object_end_free_models3_after_word};

// The family's rows in its stages' lists.
extern const std::array<EnemyKindRows, kF8CopyCount> g_enemy_f8_rows;
