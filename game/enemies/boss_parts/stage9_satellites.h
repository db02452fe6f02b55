// Stage 9's satellite ring, commanded by the stage's boss: the ring
// controller follows a point and an orientation the boss supplies, spawns
// sixteen satellites one every four frames, reports its state through the
// boss's command block and carries out its commands; each satellite unfolds
// from the ring's centre to its orbit, spins with the ring, can be shot
// down, and answers a body hit with a volley at the player.
//
// Units: positions in world units in the playfield frame, record angles
// 65,536 a turn (drawing uses angle >> 4), radii in geometry units.
//
// The ring holds pointers into the boss's record (command block, point,
// orientation): the boss ends the ring (command 3, then the ring's own end
// once no satellite is left) before its record goes. The ring outlives its
// satellites, so a satellite can always reach its ring.
#pragma once
#include <array>
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/render/model.h"
#include "game/runtime/stage_ids.h"
#include "host/ptr32.h"
#include "host/types.h"

// What the ring reports in the block's status.
enum RingStatus : u32 {
    kRingSpawning = 1,
    kRingSpawned = 2,
    kRingTurning = 3,
    kRingReleased = 5,
    kRingEmpty = 6,
};
// The boss's commands.
enum RingCommand : u32 {
    kRingCommandChase = 1,    // argument: the mode (i16), 1 or 2, else 3
    kRingCommandRelease = 2,
    kRingCommandEnd = 3,      // the satellites vanish without explosion
    kRingCommandSetHits = 4,  // argument: i16
    kRingCommandAddHits = 5,  // argument: i16
    kRingCommandVolley = 6,   // argument: i16, the volley level
};

struct RingCommandBlock {
    u32 status;              // written by the ring
    u32 command;             // written by the boss, cleared by the ring when taken
    Ptr32<const i16> argument;  // the command's argument (every command here reads an i16)
};
static_assert(sizeof(RingCommandBlock) == 12);

struct RingQueued {
    u32 command;
    Ptr32<const i16> argument;  // the command's argument (every command here reads an i16)
};
inline constexpr u32 kRingSatellites = 16, kRingQueue = 5;

struct SatelliteRingRecord {
    EnemyRecord header;
    Matrix forward;           // Rxyz(angles >> 4), translation position >> 5
    Matrix inverse;
    i16 timer;
    i16 spawned;
    i32 radius_target, unfold_radius;  // set by the boss
    i32 radius, radius_velocity;
    ObjectHandle satellites[kRingSatellites];
    i32 angle_x_velocity, angle_y_velocity;
    Ptr32<RingCommandBlock> block;      // set by the boss after the spawn
    Ptr32<const i32> owner_point;       // the boss's world position
    Ptr32<const Matrix> owner_orientation;
    i16 mode;                 // 3 at init; command 1 sets 1, 2 or 3
    i16 volley_level;
    RingQueued queue[kRingQueue];
    i16 count;
    i16 pad;
    // Eased positions' velocities (the approach toward player 1).
    i32 position_velocity[3];
};
static_assert(offsetof(SatelliteRingRecord, forward) == 48 && offsetof(SatelliteRingRecord, timer) == 112 &&
              offsetof(SatelliteRingRecord, satellites) == 132 && offsetof(SatelliteRingRecord, block) == 204 &&
              offsetof(SatelliteRingRecord, queue) == 220 && sizeof(SatelliteRingRecord) == 276);

struct SatelliteRecord {
    EnemyRecord header;       // position: local, x = distance from the ring's centre
    ModelInstance model;
    CollisionShape weapon_shape;  // flags 0x42 until the ring arms it
    CollisionShape body_shape;    // flags 0x72
    i32 world[3];
    i32 world_velocity[3];
    i16 hit_points;
    i16 flash_state;
    i32 timer;
    i16 orbit_angle;          // set by the ring: index << 12
    i16 scale;                // 4096 = full size
    i16 body_hit_points;
    i16 pad;
    ObjectHandle ring;
};
static_assert(offsetof(SatelliteRecord, model) == 48 && offsetof(SatelliteRecord, world) == 128 &&
              offsetof(SatelliteRecord, ring) == 168 && sizeof(SatelliteRecord) == 172);

inline constexpr i32 kSatelliteModelFile = 216;
inline constexpr u32 kSatelliteModelWord = 12431;
inline constexpr i16 kSatelliteHitPoints = 10239, kSatelliteBodyHitPoints = 96;
inline constexpr u32 kSatelliteScore = 3500;
inline constexpr u8 kSatelliteWeaponFlags = 0x42, kSatelliteBodyFlags = 0x72;

// Volley level by g_rank >> 4.
extern const i16 g_ring_volley_levels[9];

// Copies (one stage).
enum SatelliteCopy : u8 { kSatelliteStage9, kSatelliteCopyCount };
struct SatelliteRow {
    StageId stage;
    u16 enemy_row;
};
inline constexpr SatelliteRow kSatelliteRingRows[kSatelliteCopyCount] = {{.stage = kStage9, .enemy_row = 0}};
inline constexpr SatelliteRow kSatelliteRows[kSatelliteCopyCount] = {{.stage = kStage9, .enemy_row = 1}};

i32 enemy_satellite_ring_init(void* record, SatelliteCopy copy);
i32 enemy_satellite_ring_state_spawn(void* record);
i32 enemy_satellite_ring_state_idle(void* record);
i32 enemy_satellite_ring_state_turn(void* record);
i32 enemy_satellite_ring_state_chase(void* record);
i32 enemy_satellite_ring_state_release(void* record);

i32 enemy_satellite_init(void* record, SatelliteCopy copy);
i32 enemy_satellite_state_unfold(void* record);
i32 enemy_satellite_state_orbit(void* record);
i32 enemy_satellite_state_release(void* record);
i32 enemy_satellite_state_shrink(void* record);
i32 enemy_satellite_end(void* record);
// The volley at player 1 by the ring's level (a body hit's answer).
void satellite_volley(SatelliteRecord* s, i32 level);

extern const std::array<EnemyKindRows, kSatelliteCopyCount> g_enemy_satellite_ring_rows;
extern const std::array<EnemyKindRows, kSatelliteCopyCount> g_enemy_satellite_rows;
