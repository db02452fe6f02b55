// The full-lock attack of ship type 0 (every lock of a full lock-on on one
// target): lasers from eight directions around the target, then (ship set
// 0) pulsing beams on the playfield, or (ship set 1) the large beam; its
// kills pay one bonus when every laser and beam has finished. And the lock
// weapons' frame step, lock_weapons_frame, which runs every frame in the
// stage update (task 12), right after draw_lock_markers.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct LockTarget;

inline constexpr u32 kFullLockBeams = 8;
inline constexpr i16 kFullLockBeamFrames = 120;

struct FullLockBeam;
using BeamState = void(PlayerRecord* player, FullLockBeam* beam, u32 random4);

struct FullLockBeam {
    Fn32<BeamState> state;   // 0 = free
    i32 x, y, z;
    PacketG4 outer[2][8];    // per display buffer: a 16-point disc
    PacketG4 inner[2][8];
    u32 mode[2][2];          // draw mode per buffer, linked to the rings
    i32 screen_x, screen_y;
    i32 depth_limit;         // targets with z up to it are hit
    u32 radius2;             // screen pixels
    i16 remaining;           // 120 at the start
    i16 visible;             // -1 when not drawn this frame, else r + 1,024
};

// The full-lock attack's block.
struct FullLockAttack {
    u32 collected;   // kill score of the attack
    u8 running;
    u8 beam_running;
    u8 locks_used;
    u8 kills;
};

void lock_fire_single(PlayerRecord* player);
// Ship set-up: the full-lock beams' ring packets.
void full_lock_beams_build(PlayerRecord* player);
void full_lock_beams_clear(PlayerRecord* player);
// The beams' hit test of a target (target_update, while the beams run).
void full_lock_beams_test(PlayerRecord* player, LockTarget* target);

void full_lock_attack_end_check(PlayerRecord* player);
void single_target_attack_bonus(PlayerRecord* player);
// From the large-effect slots: the large beam has finished.
void single_target_attack_check(PlayerRecord* player);

// Task 12: the lock weapons of player 1's ship type, the full-lock beams and
// the clearing of the special-blast list.
void lock_weapons_frame();
// A full-lock beam record at the point (playfield, world units); none when
// all eight are in use.
void full_lock_beam_start(PlayerRecord* player, const LongVector& point);
