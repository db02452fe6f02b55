// The special attack: its gauge, the nova of ship set 0 (a flash disc that
// grows from the ship, two tumbling shock rings and a blast ring, or a
// contraction onto a boss) and the laser volley of ship set 1 (32 lasers
// that burst into double rings ahead of the ship). Both deal their damage
// only through this frame's screen-space blasts (g_special_blasts, lock_on.h)
// and pay one bonus when everything has ended.
//
// special_hook_run runs once a frame in the stage update, after the lock
// weapons and before the shot and effect pools. Its states follow their own
// rule: a state returning nonzero is run again at once (the main hook and
// the ring hooks). The laser volley is in laser_volley.h.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/gauges/laser_volley.h"
#include "game/play/pools/object_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;

// The number (1 or 2) of the player whose special attack runs; 0 = none.
extern u8 g_special_owner;
// The points of the targets the special blasts destroyed; the bonus once
// paid.
extern i32 g_special_score;
// (g_special_tally is in lock_on.h, g_special_boss_flag in
// game/runtime/game_state.h.)

// The work area of one special_hook_run (scratch memory).
struct SpecialWork {
    i32 world[3];          // the screen centre on the playfield (world units)
    i32 ring_radius;       // the converging rings' radius (set by the nova)
    u32 colours[2];        // black, semi-transparent
    u32 flag;
    u32 words[4];
};

struct SpecialState;
struct SpecialSubHook;
struct RingGeometry;
using SpecialMainState = i32(SpecialState* state, SpecialWork* work);
using SpecialRingState = i32(SpecialSubHook* hook, SpecialWork* work);

struct SpecialSubHook {
    Fn32<SpecialRingState> state;  // 0 = idle
    Ptr32<RingGeometry> geometry;
    i32 radius;
    u16 angle_x;
    i16 rate_x;
    u16 angle_y;
    i16 rate_y;
    i16 counter;
    u16 pad;
};

inline constexpr u32 kFlashQuads = 8;
struct SpecialState {
    Fn32<SpecialMainState> main;   // 0 = no attack
    PacketG4 disc[2][kFlashQuads]; // per display buffer: a 16-point disc
    u32 disc_mode[2][2];           // draw mode, value 32
    SpecialSubHook rings[2];       // the two shock rings
    SpecialSubHook blast;          // the blast ring
    ObjectHandle boss_shot;
    i32 centre_x, centre_y;        // 1/256 pixel
    i16 screen_x, screen_y;        // pixels
    i32 player_screen;
    i32 radius;                    // 1/256 pixel
    i16 speed;
    i16 counter;
    u8 semi_transparent;           // the disc after its four flash frames
    u8 pad[3];
};
extern SpecialState g_special_state;

// Gauge += amount, capped at full (no lower bound); a gauge that becomes
// full is announced once (a sound) while no special attack runs.
void special_gauge_add(PlayerRecord* player, i32 amount);
// Starts the player's special attack (its gauge is full).
void special_attack_start(PlayerRecord* player);

// Per credit: chains the flash disc's quads and builds their draw modes.
void special_hooks_init();
// Per stage: the main hook, the ring hooks and the boss flag cleared.
void special_hooks_clear();
// Runs the hooks once a frame (stage update).
void special_hook_run();
// The special attack's last state: pays the bonus and ends the attack.
i32 special_bonus_pay(SpecialState* state, SpecialWork* work);

// The bonus of tally hits and the blast kills' score: (floor(sqrt(tally)) +
// 1) x score, rounded down to hundreds.
i32 special_bonus(u16 tally, i32 score);
