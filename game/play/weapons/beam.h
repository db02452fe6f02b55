// Ship type 1's forward beam: its step from player_move (extend, stay,
// retract, width by shot level, the muzzle crown, the edge strips), its
// reset and its drawing after the collision pass has cut it.
//
// While the shot button is held two halves grow up the screen from above
// the ship at 16,384 a frame, 10 frames after a release they shrink at the
// same speed; four edge strips (two rippling outer ones of 13 points, two
// straight inner ones of 4) run along them. The collision pass cuts the
// halves and strip points at the nearest shapes and deals the damage;
// beam_draw_ship1 draws what is left after it (stage update).
#pragma once
#include "game/play/pools/object_pool.h"
#include "game/play/weapons/homing_laser.h"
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

// The beam's step with the shot button held (0 while firing is blocked),
// from player_move.
void beam_step(PlayerRecord* player, u32 held);
void beam_reset(PlayerRecord* player);
// Ship set-up: the beam's packets.
void beam_packets_init(PlayerRecord* player);
// The beam's drawing (stage update).
void beam_draw_ship1(PlayerRecord* player);
