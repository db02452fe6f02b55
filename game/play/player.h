// The player ships and the demo input.
#pragma once
#include <cstddef>
#include "host/ptr32.h"
#include "host/types.h"

struct ModelInstance;
struct PadState;

// One record per player (two exist; the game drives player 1). Units: world
// units with 5 fraction bits, y growing toward the top of the screen.
//
// These are the fields the pools, the hit tests and the feedback read, in
// the record's order; the ship control's own fields join them in between.
struct PlayerRecord {
    u32 state;         // current state function, 0 = the ship is not run
    i16 index;         // 0 or 1
    i16 pad0;
    i32 x, y, z;       // z is 0 in play
    i32 vx, vy, vz;    // movement of the current frame (enemies lead their aim by it)
    i16 roll;
    i16 ship_type;     // 0, 1, 2
    Ptr32<PadState> pad;               // the player's pad
    Ptr32<ModelInstance> ship_model;   // the ship's instance
    // Part instances that the launch drawing reads (ship_model_draw);
    // nothing fills it yet.
    Ptr32<ModelInstance> ship_parts;
    // Body rectangle {x + 1024, y + 717, 2048, 2048}: a point (px, py) is
    // inside when 0 <= right - px < width and 0 <= top - py < height.
    i32 body_right, body_top, body_width, body_height;
    // Segment box {x - 512, y - 461, 1536, 1920}: corner and size.
    i32 segment_x, segment_y, segment_width, segment_height;
    u8 active;         // the ship takes part in the stage
    u8 body_hit;       // body-hit enabled (the ship is collidable)
    u8 hit_flags;      // set by this frame's hit tests; nonzero kills the ship
    u8 pad1;
};
static_assert(offsetof(PlayerRecord, x) == 8 && offsetof(PlayerRecord, vx) == 20 &&
              offsetof(PlayerRecord, ship_type) == 34 && offsetof(PlayerRecord, ship_model) == 40 &&
              offsetof(PlayerRecord, ship_parts) == 44 && offsetof(PlayerRecord, body_right) == 48);

extern PlayerRecord g_players[2];

// Rebuilt every frame by the ship control: bit 1 << n while player n can be
// hit, 4 << n while it enters, 0x10 when player 1 is gone. Enemies read it
// before they aim or spawn.
extern u8 g_players_targetable;

// Task entries (kTaskDemoInput, kTaskPlayer).
void demo_input_task(void* params, u32 arg);
void player_task(void* params, u32 arg);

// Flies the ship to (x, y) under script control (releasing its locks);
// returns the active flag.
i32 player_hold(PlayerRecord* player, i32 x, i32 y);

// Player 1's x (world units) into *x; returns its active flag. The camera's
// horizontal follow reads these two fields of player 1's record.
i32 camera_follow_player1(i32* x);

// Adds points to the player's score (nothing outside a game or while the
// player is not active); the points actually added.
i32 player_add_score(PlayerRecord* player, i32 points);

// What the front end's records read of player 1 (its record keeping lives
// with the records, game/frontend/records.h).
struct PlayerStanding {
    i16 ship_type;        // 0..2
    u8 second_ship_set;   // the profile ship index is ship type + 3 when set
    u8 active;            // player 1 takes part in the stage
    u8 continues_used;
    u32 score;
    u32 game_best;        // the best score of this game
};
PlayerStanding player1_standing();
// Stores player 1's best score of this game.
void player1_set_game_best(u32 score);
