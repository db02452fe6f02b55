// Ship type 2's homing shots: the volleys of the shot button, the launch,
// the homing flight and the drawing (a three-sided dart and a six-point
// trail). The collision pass deals their damage and marks them bursting;
// the homing retarget gives them their targets.
//
// The shot button fires volleys of homing shots from a pattern table (a
// quick re-press walks a seven-step sequence instead); they run from the
// player task, take their targets from the homing retarget after the
// collision pass, which also deals their damage (44 a shot). A shot: free
// -> launch (20 frames) -> home -> free.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/weapons/homing_laser.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct CollisionShape;
struct HomingShot;

using HomingShotState = void(PlayerRecord* player, HomingShot* shot);

// A gouraud triangle behind its draw-mode word (additive); quads are the
// lasers' LaserQuad.
struct GlowTriangle {
    u32 mode[2];
    PacketG3 tri;
};

inline constexpr u32 kShotFaces = 3;
inline constexpr u32 kShotTrail = 6;

// HomingShot::flags.
inline constexpr u16 kHomingBursting = 0x01;
inline constexpr u16 kHomingLaunching = 0x02;
inline constexpr u16 kHomingTargetLost = 0x04;
inline constexpr u16 kHomingLowLaunch = 0x08;
inline constexpr u16 kHomingFreeAim = 0x10;  // any direction may be taken as a target

struct HomingShot {
    Fn32<HomingShotState> state;  // 0 = free
    i32 x, y, z;
    i32 vx, vy, vz;
    u16 pitch, yaw;              // 4,096 a turn
    Ptr32<CollisionShape> target;  // set by the homing retarget
    GlowTriangle faces[2][kShotFaces];     // per display buffer
    LaserQuad trail_quads[2][kShotTrail - 1];
    ShortVector trail[kShotTrail];  // positions >> 5, newest first
    u16 flags;
    u16 phase_timer;
    i32 aim[3];                  // the target's aim point
    // The directions the retarget may pick a target in (4,096 a turn): an
    // upward launch looks 256 either side of its heading.
    u16 cone_offset, cone_width;
};

inline constexpr u32 kHomingShots = 65;

// The shot patterns: {angle (4,096 a turn), distance from the ship}.
struct ShotPattern {
    u16 angle;
    i16 distance;
};
extern const ShotPattern g_shot_patterns[24];
// A normal volley's length by shot level, and the re-press sequence's
// steps {first entry, count} by shot level.
extern const u8 g_shot_volley_lengths[5];
struct ShotStep {
    u8 first, count;
};
extern const ShotStep g_shot_sequence[5][7];
// Fires `count` shots of the list; 0 when none was free.
i32 homing_shot_fire(PlayerRecord* player, const ShotPattern* list, i32 count);

void homing_shot_fire_normal(PlayerRecord* player);
void homing_shot_fire_sequence(PlayerRecord* player);
void homing_shots_run(PlayerRecord* player);
void homing_shots_burst(PlayerRecord* player);
void homing_shots_clear(PlayerRecord* player);
// Ship set-up: the shots' and the missiles' packets (both parts).
void ship2_weapon_packets_init(PlayerRecord* player);
