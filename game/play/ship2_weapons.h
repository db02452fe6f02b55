// Ship type 2's weapons: homing shots and homing missiles.
//
// What is here so far is what the collision pass, the homing retarget, the
// lock slots and the ship control read and write; the weapons' own steps
// are still to come.
#pragma once
#include <cstddef>
#include "game/play/lock_on.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct CollisionShape;

// HomingShot::flags.
inline constexpr u16 kHomingBursting = 0x01;
inline constexpr u16 kHomingLaunching = 0x02;
inline constexpr u16 kHomingTargetLost = 0x04;
inline constexpr u16 kHomingLowLaunch = 0x08;
inline constexpr u16 kHomingFreeAim = 0x10;  // any direction may be taken as a target

struct HomingShot {
    u32 state;                   // 0 = free
    i32 x, y, z;
    i32 vx, vy, vz;
    u16 pitch, yaw;              // 4,096 a turn
    Ptr32<CollisionShape> target;  // set by the homing retarget
    u16 flags;
    u16 phase_timer;
    i32 aim[3];                  // the target's aim point
    u16 cone_offset, cone_width; // the directions it may turn to (4,096 a turn)
};

struct Missile {
    u32 state;                   // 0 = free
    i32 x, y, z;
    i32 vx, vy, vz;
    i16 yaw, pitch;
    Ptr32<LockSlot> slot;
    Ptr32<LockTarget> target;
    u8 growth;
    u8 drift;
    i8 mode;                     // 0 homing at a lock, 1 free, -1 bursting
    u8 pad;
    PacketSprite sprites[2];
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
