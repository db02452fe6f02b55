// The player ships and the demo input.
#pragma once
#include "host/types.h"

// Task entries (kTaskDemoInput, kTaskPlayer).
void demo_input_task(void* params, u32 arg);
void player_task(void* params, u32 arg);

// Player 1's x (world units) into *x; returns its active flag. The camera's
// horizontal follow reads these two fields of player 1's record.
i32 camera_follow_player1(i32* x);
