// Ship type 1's weapons: the forward beam and the chained lock laser.
//
// What is here so far is what the collision pass, the lock slots and the
// ship control read and write: the beam's two halves and four edge strips
// (cut and damaged by the collision pass), the chained laser's state and
// lock count, and the entry points of the ship control; the weapons' own
// steps are still to come.
#pragma once
#include <cstddef>
#include "game/play/lock_on.h"
#include "game/play/object_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct CollisionShape;

// x ranges run from right - width to right, y ranges from tip - length to
// tip (y grows up the screen).
struct BeamHalf {
    Ptr32<CollisionShape> hit;  // the nearest shape hit this frame
    ObjectHandle marker;        // the hit marker effect
    i32 length;                 // above the beam's base
    i32 right, width;
    i32 tip;
};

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

struct Ship1Beam {
    BeamHalf halves[2];
    EdgeStrip strips[kEdgeStrips];
    StripPoint points[kEdgeStrips][kStripPointsMax];
    i32 base;                   // ship y + 4,096
    i32 right, width;           // the beam's column
    i32 top;
    i32 covered;                // top - base
    u8 sounds;                  // kBeamSound* bits: which beam sounds play
    u8 pad[3];
};
inline constexpr u8 kBeamSoundCutting = 0x01;
inline constexpr u8 kBeamSoundBlocked = 0x02;

// The chained laser: 0 = idle; while it flies it keeps its own lock count.
struct ChainLaser {
    u32 state;
    i32 kill_tally;             // lock-on kill points of this flight
    u8 lock_count;              // slots assigned at launch
    u8 pad[3];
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
