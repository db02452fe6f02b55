// Ship type 2's weapons: the homing shots of the shot button
// (homing_shots.h), the missiles of the lock button, and the weapon area.
//
// The lock button launches one missile per unfired lock, newest first, and
// keeps launching at every new lock while it is held; a missile deals its
// target one lock's worth (512). Chain numbers run on from press to press
// while a missile still flies at a lock or bursts (g_chain2_counter, up to
// 255), and the kill multiplier is the chain number itself. The missiles
// run from the weapon step (lock_weapons_frame, full_lock.h).
//
// Missile: free -> drift -> home -> burst (90 frames) -> free, or, without
// a lock, free -> rise -> free. All records are fixed arrays inside the
// player record.
#pragma once
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/weapons/homing_laser.h"
#include "game/play/weapons/homing_shots.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct Missile;

using MissileState = void(PlayerRecord* player, Missile* missile);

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

void lock_fire_ship2(PlayerRecord* player);
// Whether any missile still flies at a lock or bursts; the missiles flying
// without a lock go to the player's flying-weapon count.
i32 missiles_run(PlayerRecord* player);
void missiles_reset(PlayerRecord* player);
// Ship set-up: the missiles' packets.
void missiles_packets_init(PlayerRecord* player);
// Effect type 31: a missile's launch smoke, puffing along its first path.
struct MissileSmoke {
    EffectRecord effect;
    u16 frame;
    u16 pad;
};
i32 missile_smoke_init(void* effect);
