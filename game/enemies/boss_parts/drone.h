// Stage 13's drone: row 0 of the stage's enemy list, launched by the
// stage-13 boss from its body toward a point near it. It flies out to the
// point, swoops down to the play plane, unfolds (a two-stage vertex morph
// with a white flash fading into its own palette), then swings from side to
// side across the ship's x (or a random point's) while holding to its y,
// trailing a ribbon. 2,047 hit points; destroyed it bursts in five blasts
// along its body and scores 500. The boss's command byte breaks all drones
// off (they climb away and leave the screen) or makes them self-destruct.
//
// The boss spawns it with spawn_enemy and, before its first run, sets the
// header position (its own), `mark` (world units) and `boss_command` (a byte
// of its own record, which must outlive the drone: the boss stops its
// drones when it ends).
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "game/play/player/player.h"
#include "host/ptr32.h"

// Model and morph tables in r13/boss3.bin.
inline constexpr i32 kDroneModelFile = 78;
inline constexpr i32 kDroneModelEntry = 1098;
inline constexpr i32 kDroneFirstMorphEntry = 834;   // base -> first unfolded shape
inline constexpr i32 kDroneSecondShapeEntry = 926;  // the second stage's start shape
inline constexpr i32 kDroneSecondMorphEntry = 372;  // its deltas
inline constexpr u16 kDroneEnemyRow = 0;
inline constexpr i32 kDroneLife = 2047;
inline constexpr u32 kDroneScore = 500;
inline constexpr i32 kDroneUnfolded = 8192;

// The boss's command byte.
enum DroneCommand : u8 { kDroneCommandNone = 0, kDroneBreakOff = 1, kDroneSelfDestruct = 2 };
enum DroneFlyPhase : u8 { kDroneStraightOut = 0, kDroneSwoop = 1, kDroneUnfold = 3 };

struct DroneRecord {
    EnemyRecord header;  // angles[0] the roll, angles[1] the roll speed (4,096 per turn)
    i32 timer;
    u8 chasing;          // 1 while chasing
    u8 side;             // 1: left of its mark, accelerating toward +x
    u8 fly_phase;        // DroneFlyPhase
    u8 use_point;        // nonzero: later swings aim at a random point
    ModelInstance model; // indexed layout
    Matrix transform;
    CollisionShape box;
    LockTarget target;
    i16 flash;           // model_parts_flash state, -1 idle
    u8 lockable;
    u8 box_active;
    i32 unfold;          // 0..8192
    i32 unfold_prev;     // -1 before the first palette update
    Ptr32<ShortVector> vertices[2];  // morph blocks, one pair per packet buffer
    Ptr32<ShortVector> normals[2];
    u16 drone_index;     // 0..7: its palette row
    u16 palette[16];
    u16 pad;
    Ptr32<PlayerRecord> ship;
    ObjectHandle trail;  // the ribbon
    LongVector mark;     // the point it heads for (world units)
    i32 spare;
    Ptr32<i32> chase_target;  // x of player 1's ship or of `mark`; y follows it
    i32 speed;
    Ptr32<u8> boss_command;   // DroneCommand, written by the boss
    i32 spare2;
    i32 pitch, yaw;           // 4,096 x 256 per turn
    i32 spare3;
    i32 pitch_velocity, yaw_velocity;
    u8 unused[20];
};
static_assert(offsetof(DroneRecord, model) == 56 && offsetof(DroneRecord, transform) == 72 &&
              offsetof(DroneRecord, box) == 104 && offsetof(DroneRecord, target) == 136 &&
              offsetof(DroneRecord, unfold) == 176 && offsetof(DroneRecord, vertices) == 184 &&
              offsetof(DroneRecord, palette) == 202 && offsetof(DroneRecord, ship) == 236 &&
              offsetof(DroneRecord, mark) == 244 && offsetof(DroneRecord, boss_command) == 268 &&
              offsetof(DroneRecord, pitch) == 276 && sizeof(DroneRecord) == 316);

i32 drone_init(void* record);
i32 drone_launch(void* record);
i32 drone_fly(void* record);
i32 drone_chase_init(void* record);
i32 drone_chase(void* record);
i32 drone_die(void* record);
i32 drone_burst(void* record);
i32 drone_trail_out(void* record);
i32 drone_end(void* record);

// Drones launched since the stage began: the low three bits pick a new
// drone's palette row, so the ninth shares the first's. The stage reset
// clears it.
extern u32 g_drone_index_counter;
void drone_index_reset();

// The stage-13 row (weight 0: the gauge does not count it).
inline constexpr EnemyKindRows kDroneRow{kStage13, kDroneEnemyRow, drone_init, 316, 0, nullptr, 0};
extern const std::array<EnemyKindRows, 1> g_drone_rows;
