// The player ships and the demo input.
#pragma once
#include <cstddef>
#include "host/types.h"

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
    // Body rectangle {x + 1024, y + 717, 2048, 2048}: a point (px, py) is
    // inside when 0 <= right - px < width and 0 <= top - py < height.
    i32 body_right, body_top, body_width, body_height;
    // Segment box {x - 512, y - 461, 1536, 1920}: corner and size.
    i32 segment_x, segment_y, segment_width, segment_height;
    u32 score;         // the last decimal digit counts continues
    u8 active;         // the ship takes part in the stage (set once its ship is chosen)
    u8 body_hit;       // body-hit enabled (the ship is collidable)
    u8 hit_flags;      // set by this frame's hit tests; nonzero kills the ship
    u8 present;        // the player has joined the game
    u8 continuing;     // the player's next join is a continue
    u8 continues_used;
    u8 flow_flag;      // set by a join and when a later stage begins
    u8 pad1;
};
static_assert(offsetof(PlayerRecord, x) == 8 && offsetof(PlayerRecord, vx) == 20 &&
              offsetof(PlayerRecord, ship_type) == 34 && offsetof(PlayerRecord, body_right) == 36);

extern PlayerRecord g_players[2];

// Rebuilt every frame by the ship control: bit 1 << n while player n can be
// hit, 4 << n while it enters, 0x10 when player 1 is gone. Enemies read it
// before they aim or spawn.
extern u8 g_players_targetable;

// Task entries (kTaskDemoInput, kTaskPlayer).
void demo_input_task(void* params, u32 arg);
void player_task(void* params, u32 arg);
// The random value and the library generator's seed a demo play left for
// the flow to restore at the next game; 0 when no demo ran.
extern u32 g_demo_random_value;
extern u32 g_demo_seed;

// Player 1's step of the stage helper (task 6): screen bounds and one step
// of the ship's state machine.
void player_control_frame();
// Start of a credit: player 1's flags, input, start position and special
// gauge (the score is the flow's and the entry's).
void player_game_reset();
// The state of the player's record from the player state table; row 1 puts
// the ship straight into play.
void player_set_state(i32 index, i32 row);
// Frees every lock slot of the player and enables its lock-on again.
void player_locks_reset(i32 index);
// Takes the player out of script control; its active flag.
i32 player_release(PlayerRecord* player);
// Nonzero while the player's lock targets are being updated or a weapon of
// its ship type is still alive (the flow waits for it between stages).
i32 player_weapons_alive(const PlayerRecord* player);
// Ship type 2's score tally of the homing volley in flight.
u32 player_homing_tally(const PlayerRecord* player);
// The chain number from which ship type 2's homing shots continue; nonzero
// while one of its volleys runs.
extern u8 g_homing_chain;
// Player 1's lock-on weapons by ship type (stage update), and ship type 1's
// beam drawing.
void lock_weapons_frame();
void beam_draw_ship1();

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
