// The player ships and the demo input.
#pragma once
#include "host/types.h"

// Task entries (kTaskDemoInput, kTaskPlayer).
void demo_input_task(void* params, u32 arg);
void player_task(void* params, u32 arg);

// Player 1's x (world units) into *x; returns its active flag. The camera's
// horizontal follow reads these two fields of player 1's record.
i32 camera_follow_player1(i32* x);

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
