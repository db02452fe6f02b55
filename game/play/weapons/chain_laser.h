// Ship type 1's chained laser: the launch from the lock button, the flight
// from slot to slot with the burn of the passed slots, the hunt for fresh
// locks, the dummy target, the full-lock attack (the orbit with its beams
// in ship set 0, the large burn in ship set 1), the trail drawing and the
// slot flash (effect type 15).
//
// The lock button sends one laser from locked target to locked target in
// lock order; every target it has passed burns for 11 frames, 10 x 46 + 52
// = 512 damage, one lock's worth, under the chain number of its place in
// the chain; the 16th target reached counts one full lock. After the last
// slot it hunts for fresh locks, then leaves the playfield. With all 16
// locks on one target it burns that target for n x 512. chain_laser_run
// runs from the weapon step (lock_weapons_frame, full_lock.h).
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/weapons/homing_laser.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct ChainLaser;
using ChainLaserState = void(PlayerRecord* player, ChainLaser* laser);

// A trail point, stored as projected when it was pushed.
struct ChainTrailPoint {
    i16 x, y;                   // screen
    u16 depth;                  // 0: not projected
    i16 twist[2];               // of the two ribbons, 4,096 a turn
    u16 scale;                  // 2^20 / depth
    u8 on_screen;
    u8 flicker;
};
inline constexpr u32 kChainTrail = 40;
inline constexpr u32 kChainQuads = kChainTrail - 1;

struct ChainLaser {
    Fn32<ChainLaserState> state;  // null = idle
    i32 x, y, z;
    i32 vx, vy, vz;
    i16 yaw, pitch;             // 4,096 a turn
    i32 speed;
    i32 kill_tally;             // lock-on kill points of this flight
    Ptr32<LockSlot> slot;       // the slot flown to; null = none
    ChainTrailPoint trail[kChainTrail];
    LaserQuad ribbons[2][2][kChainQuads];  // per display buffer, per ribbon
    i16 orbit[8];               // full lock, ship set 0: the numbers 8..1
    i16 orbit_offset[3];
    i16 burn;                   // full lock: damage per frame
    i16 final_blow;
    i16 locks;                  // full lock: n
    u16 sequence;               // of the current slot
    u8 passes;                  // slots reached, at most 16
    u8 lock_count;              // slots assigned at launch
    u8 fade;                    // counts the dummy burn and the set-1 fade-out
    u8 trail_head;              // 0..39
    u8 flicker_run;
    u8 full_lock_colours;       // the trail wears the full-lock colours
};

void lock_fire_ship1(PlayerRecord* player);
void chain_laser_run(PlayerRecord* player);
void chain_laser_reset(PlayerRecord* player);
// Ship set-up: the beam's and the laser's packets (both parts).
void ship1_weapon_packets_init(PlayerRecord* player);
// Ship set-up: the laser's packets.
void chain_laser_packets_init(PlayerRecord* player);
// 1 while the chained laser flies.
inline bool chain_laser_flying(const ChainLaser& laser) { return static_cast<bool>(laser.state); }

// Effect type 15: the flash of a slot the chained laser reaches, 16 rays at
// random angles following the slot's target.
inline constexpr u32 kChainFlashRays = 16;
struct ChainHitFlash {
    EffectRecord effect;
    Ptr32<LockSlot> slot;
    u16 sequence;
    u16 frame;
    u16 rays[kChainFlashRays];  // angle (low 12 bits) and length step
    u32 mode[2][2];             // per display buffer, linked after the rays
    PacketG3 tris[2][kChainFlashRays];
};
i32 chain_hit_flash_init(void* effect);
void chain_hit_flash_spawn(LockSlot* slot);
