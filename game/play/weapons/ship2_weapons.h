// Ship type 2's weapons: homing shots and homing missiles.
//
// The shot button fires volleys of homing shots from a pattern table (a
// quick re-press walks a seven-step sequence instead); they run from the
// player task, take their targets from the homing retarget after the
// collision pass, which also deals their damage (44 a shot). The lock
// button launches one missile per unfired lock, newest first, and keeps
// launching at every new lock while it is held; a missile deals its target
// one lock's worth (512). Chain numbers run on from press to press while a
// missile still flies at a lock or bursts (g_chain2_counter, up to 255), and
// the kill multiplier is the chain number itself. The missiles run from the
// weapon step (lock_weapons_frame, ship0_weapons.h).
//
// Shot: free -> launch (20 frames) -> home -> free. Missile: free -> drift
// -> home -> burst (90 frames) -> free, or, without a lock, free -> rise ->
// free. All records are fixed arrays inside the player record.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/weapons/ship0_weapons.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct CollisionShape;
struct HomingShot;
struct Missile;

using HomingShotState = void(PlayerRecord* player, HomingShot* shot);
using MissileState = void(PlayerRecord* player, Missile* missile);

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

// Missile::mode.
inline constexpr i8 kMissileHoming = 0, kMissileFree = 1, kMissileBursting = -1;

struct Missile {
    Fn32<MissileState> state;    // 0 = free
    i32 x, y, z;
    i32 vx, vy, vz;
    i16 yaw, pitch;
    Ptr32<LockSlot> slot;
    Ptr32<LockTarget> target;
    u8 growth;                   // 0..32 in each phase
    u8 drift;                    // frames left before it homes
    i8 mode;                     // kMissile*
    u8 burst;                    // frames of the burst, 1..90
    LaserQuad sprites[2];         // per display buffer
};

inline constexpr u32 kHomingShots = 65;
inline constexpr u32 kShip2Slots = 24;
inline constexpr u32 kMissiles = 24;
struct Ship2Weapons {
    HomingShot shots[kHomingShots];
    LockSlot slots[kShip2Slots];
    Missile missiles[kMissiles];
    u32 kill_tally;
    u8 pattern_step;
    u8 refire_timer;
    u8 pad[2];
};

// The chain number ship type 2's missiles continue from.
extern u8 g_chain2_counter;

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
void lock_fire_ship2(PlayerRecord* player);
// Whether any missile still flies at a lock or bursts; the missiles flying
// without a lock go to the player's flying-weapon count.
i32 missiles_run(PlayerRecord* player);
void missiles_reset(PlayerRecord* player);
// Ship set-up: the shots' and missiles' packets.
void ship2_weapon_packets_init(PlayerRecord* player);
void missiles_packets_init(PlayerRecord* player);
// Effect type 31: a missile's launch smoke, puffing along its first path.
struct MissileSmoke {
    EffectRecord effect;
    u16 frame;
    u16 pad;
};
i32 missile_smoke_init(void* effect);
