// The ship control: player_move (input, movement, firing) and the control
// state machine that task 6 runs once a frame.
//
// A state returns nonzero to run the (new) state at once: the set-up states
// always do, the counting states when they move on, so a change of state
// takes effect in the frame it happens. The life's timeline: enter 55
// frames (hidden, blinking for the last 10), 180 frames invulnerable and
// blinking, play; at a death 62 frames hidden, then enter again.
#pragma once
#include "host/types.h"

struct PlayerRecord;

// Task 6: the bounds, then player 1's state machine.
void player_control_frame();
// One frame of input, movement and firing.
void player_move(PlayerRecord* player);
void player_dummy_steer(PlayerRecord* player);

i32 player_state_enter(PlayerRecord* player);
i32 player_state_entering(PlayerRecord* player);
i32 player_state_glide_start(PlayerRecord* player);
i32 player_state_glide(PlayerRecord* player);
i32 player_state_held(PlayerRecord* player);
i32 player_state_play_start(PlayerRecord* player);
i32 player_state_play(PlayerRecord* player);
i32 player_state_respawn_start(PlayerRecord* player);
i32 player_state_respawn_wait(PlayerRecord* player);
i32 player_state_game_over_start(PlayerRecord* player);
i32 player_state_game_over(PlayerRecord* player);
i32 player_state_stage_end_start(PlayerRecord* player);
i32 player_state_stage_end(PlayerRecord* player);
i32 player_state_resume(PlayerRecord* player);
