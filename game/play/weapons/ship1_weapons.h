// Ship type 1's weapons: the forward beam and the chained lock laser.
//
// The beam: while the shot button is held two halves grow up the screen
// from above the ship at 16,384 a frame, 10 frames after a release they
// shrink at the same speed; four edge strips (two rippling outer ones of 13
// points, two straight inner ones of 4) run along them. The collision pass
// cuts the halves and strip points at the nearest shapes and deals the
// damage; beam_draw_ship1 draws what is left after it (stage update).
//
// The chained laser: the lock button sends one laser from locked target to
// locked target in lock order; every target it has passed burns for 11
// frames, 10 x 46 + 52 = 512 damage, one lock's worth, under the chain
// number of its place in the chain; the 16th target reached counts one
// full lock. After the last slot it hunts for fresh locks, then leaves the
// playfield. With all 16 locks on one target it burns that target for
// n x 512 (the full-lock attack: pulsing beams around an orbit in ship set
// 0, the large burn in ship set 1).
//
// beam_step runs from player_move, chain_laser_run from the weapon step
// (lock_weapons_frame); all records live in the player record.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/object_pool.h"
#include "game/play/weapons/ship0_weapons.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct CollisionShape;

// ---- Beam ----------------------------------------------------------------------

// x ranges run from right - width to right, y ranges from tip - length to
// tip (y grows up the screen).
struct BeamHalf {
    Ptr32<CollisionShape> hit;  // the nearest shape hit this frame
    ObjectHandle marker;        // the hit marker effect
    i32 length;                 // above the beam's base
    i32 right, width;
    i32 tip;
};

// A point of an edge strip: the column from the beam's base up to the point
// (x centre right - width / 2, y tip), cut like a half.
struct StripPoint {
    i32 base;
    i32 right, width;
    i32 tip;
    i32 length;
    Ptr32<CollisionShape> hit;
    ObjectHandle marker;
};

struct EdgeStrip {
    Ptr32<StripPoint> points;
    i32 right, width;
    i32 top, height;
    i8 count;                   // 13 or 4
    u8 pad[3];
};

inline constexpr u32 kEdgeStrips = 4;
inline constexpr u32 kStripPointsMax = 13;
inline constexpr u32 kBeamSegments = kStripPointsMax - 1;

struct Ship1Beam {
    BeamHalf halves[2];         // left, right
    EdgeStrip strips[kEdgeStrips];  // left outer, left inner, right inner, right outer
    StripPoint points[kEdgeStrips][kStripPointsMax];
    i32 base;                   // ship y + 4,096
    i32 right, width;           // the beam's column
    i32 top;
    i32 covered;                // top - base
    u8 sounds;                  // kBeamSound* bits: which beam sounds play
    u8 release_delay;           // frames the beam stays after a release
    u8 width_steps_left, width_steps;
    ObjectHandle muzzle;        // effect type 19, slot -1 = none
    u16 half_width;             // each half's width; 0 = the beam is off
    u16 target_width;
    i16 width_difference;       // of the change in progress
    u8 ripple[2];               // the outer strips' amplitude and waves
    u16 phase;                  // of the ripple, 4,096 a turn
    u16 pad;
    // Per display buffer: the core quads of each half, the strips' quads,
    // the flares at cut tips.
    LaserQuad core[2][2][kBeamSegments];
    LaserQuad strip_quads[2][kEdgeStrips][kBeamSegments];
    LaserQuad flares[2][2];
};
inline constexpr u8 kBeamSoundCutting = 0x01;
inline constexpr u8 kBeamSoundBlocked = 0x02;

// Each half's width by shot level.
extern const u16 g_beam_widths[7];

// ---- Chained laser --------------------------------------------------------------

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

inline constexpr u32 kShip1Slots = 16;
struct Ship1Weapons {
    Ship1Beam beam;
    LockSlot slots[kShip1Slots];
    ChainLaser chain;
};

// The beam's step with the shot button held (0 while firing is blocked).
void beam_step(PlayerRecord* player, u32 held);
void beam_reset(PlayerRecord* player);
void lock_fire_ship1(PlayerRecord* player);
void chain_laser_run(PlayerRecord* player);
void chain_laser_reset(PlayerRecord* player);
// Ship set-up: the beam's and the laser's packets (both parts).
void ship1_weapon_packets_init(PlayerRecord* player);
void beam_packets_init(PlayerRecord* player);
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
