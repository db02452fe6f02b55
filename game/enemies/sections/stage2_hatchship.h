// Stage 2's hatch ship: one set piece of three stage-local enemy types on
// the stage clock. The ship appears at the start of its path, waits for the
// start frame, glides sideways to its stop point and holds there; its two
// doors (spawned at once) slide open on their own timetable; its core
// (spawned when the glide starts) sits between the doors and is the only
// lockable part. The ship also carries two side pods, the stage's salvo
// turrets (row 29), which it spawns with the core, carries along and tells
// to break off while it sinks.
//
// Destroying the core makes the ship sink away in a chain of explosions;
// a ship that leaves the view first ends quietly with its core. The core
// cannot die while the ship is still gliding in. All three types weigh 0 on
// the gauge. Wave scripts spawn the ship only.
//
// Spawn parameter of the ship: bits 0-2 the path set (0-5; bit 0 mirrors
// the ship to the right-hand side), bits 16-19 nonzero: pods of the second
// shot style. A door's: bit 3 door B, bits 0-2 the ship's path set.
//
// Units: positions in world units, record angles 65,536 a turn, path
// frames on g_stage_clock.
//
// The core keeps a pointer to the ship's entering byte: the ship stops its
// core whenever it ends before it.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/render/model.h"
#include "game/runtime/stage_ids.h"
#include "host/ptr32.h"
#include "host/types.h"

// One point of a path: where (geometry units), the start angles (4,096 a
// turn; only the first point's are used) and the stage-clock frame (its low
// 16 bits).
struct PathWaypoint {
    i32 x, y, z;
    i32 angle_x, angle_y, angle_z;
    i32 frame;
};
static_assert(sizeof(PathWaypoint) == 28);

// A path: start (appear, wait for its frame) and stop (glide there by its
// frame).
using HatchshipPath = std::array<PathWaypoint, 2>;
// Per path set: the ship's path, door A's and door B's.
enum HatchshipPathKind : u8 { kHatchshipShipPath, kHatchshipDoorAPath, kHatchshipDoorBPath, kHatchshipPathKinds };
inline constexpr u32 kHatchshipPathSets = 6;
extern const std::array<std::array<HatchshipPath, kHatchshipPathKinds>, kHatchshipPathSets> g_hatchship_paths;

struct HatchshipRecord {
    EnemyRecord header;
    ModelInstance model;
    ObjectHandle pods[2];
    ObjectHandle doors[2];
    ObjectHandle core;
    i32 pod_offsets[2][3];     // mirrored, before the ship's rotation
    Ptr32<const PathWaypoint> path;
    i32 target[3];             // the stop position
    i16 waypoint_frame;
    u8 core_destroyed;
    u8 entering;               // 1 until the stop frame; the core cannot die meanwhile
    i32 explosion_position[3];
    i32 explosion_velocity[3];
    u16 burst_counter;
    i16 random;
    i16 timer;                 // sink frames
    u8 reserve[30];
};
static_assert(offsetof(HatchshipRecord, model) == 48 && offsetof(HatchshipRecord, pods) == 64 &&
              offsetof(HatchshipRecord, pod_offsets) == 84 && offsetof(HatchshipRecord, path) == 108 &&
              offsetof(HatchshipRecord, entering) == 127 && offsetof(HatchshipRecord, timer) == 156 &&
              sizeof(HatchshipRecord) == 188);

struct HatchshipDoorRecord {
    EnemyRecord header;
    ModelInstance model;
    Ptr32<const PathWaypoint> path;
    i32 target[3];
    i16 waypoint_frame;
    i16 pad;
};
static_assert(offsetof(HatchshipDoorRecord, path) == 64 && sizeof(HatchshipDoorRecord) == 84);

struct HatchshipCoreRecord {
    EnemyRecord header;
    ModelInstance model;
    u8 destroyed;              // read by the ship
    u8 pad[3];
    Ptr32<const u8> entering;  // the ship's entering byte; null: the ship has gone
    LockTarget target;
    u8 targetable;
    u8 pad2;
    i16 flash_state;
    u32 reserve;
};
static_assert(offsetof(HatchshipCoreRecord, entering) == 68 && offsetof(HatchshipCoreRecord, target) == 72 &&
              offsetof(HatchshipCoreRecord, flash_state) == 110 && sizeof(HatchshipCoreRecord) == 116);

inline constexpr i32 kHatchshipModelFile = 125;
inline constexpr u32 kHatchshipEntry = 778, kHatchshipEntryMirrored = 1250;
inline constexpr u32 kHatchshipDoorAEntry = 1158, kHatchshipDoorAEntryMirrored = 1630;
inline constexpr u32 kHatchshipDoorBEntry = 1204, kHatchshipDoorBEntryMirrored = 1676;
inline constexpr i32 kHatchshipCoreModelFile = 126;
inline constexpr u32 kHatchshipCoreEntry = 2;
inline constexpr i32 kHatchshipCoreHitPoints = 1535;
inline constexpr u32 kHatchshipCoreScore = 100;
inline constexpr u32 kHatchshipMirror = 0x1, kHatchshipDoorB = 0x8;

// The side pods: the stage's salvo turret.
inline constexpr u16 kHatchshipPodRow = 29;
// Tells a side pod to break off (the salvo turret's crash flag): the one
// place the ship writes into a pod's record. Nothing when the pod's record
// is too small to hold the flag.
void hatchship_pod_break_off(EnemyRecord* pod);

// Debug builds: stops the game when a live core still points into the
// record about to be freed (the enemy pool asks this of every record it
// frees).
void hatchship_cores_check(const void* owner, u32 bytes);

// Copies (one stage).
enum HatchshipCopy : u8 { kHatchshipStage2, kHatchshipCopyCount };
struct HatchshipRow {
    StageId stage;
    u16 enemy_row;
};
inline constexpr HatchshipRow kHatchshipRows[kHatchshipCopyCount] = {{.stage = kStage2, .enemy_row = 30}};
inline constexpr HatchshipRow kHatchshipCoreRows[kHatchshipCopyCount] = {{.stage = kStage2, .enemy_row = 31}};
inline constexpr HatchshipRow kHatchshipDoorRows[kHatchshipCopyCount] = {{.stage = kStage2, .enemy_row = 32}};

i32 enemy_hatchship_init(void* record, HatchshipCopy copy);
i32 enemy_hatchship_state_wait(void* record);
i32 enemy_hatchship_state_move(void* record);
i32 enemy_hatchship_state_hold(void* record);
i32 enemy_hatchship_start_sink(void* record);
i32 enemy_hatchship_state_sink(void* record);
i32 enemy_hatchship_end(void* record);
void enemy_hatchship_spawn_pods(HatchshipRecord* ship);
void enemy_hatchship_spawn_core(HatchshipRecord* ship);

i32 enemy_hatchship_door_init(void* record, HatchshipCopy copy);
i32 enemy_hatchship_door_state_wait(void* record);
i32 enemy_hatchship_door_state_move(void* record);
i32 enemy_hatchship_door_state_hold(void* record);
i32 enemy_hatchship_door_end(void* record);

i32 enemy_hatchship_core_init(void* record, HatchshipCopy copy);
i32 enemy_hatchship_core_state_run(void* record);
i32 enemy_hatchship_core_end(void* record);

extern const std::array<EnemyKindRows, kHatchshipCopyCount> g_enemy_hatchship_rows;
extern const std::array<EnemyKindRows, kHatchshipCopyCount> g_enemy_hatchship_core_rows;
extern const std::array<EnemyKindRows, kHatchshipCopyCount> g_enemy_hatchship_door_rows;
