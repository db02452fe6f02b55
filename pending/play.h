// Placeholders of the gameplay core: task entries.
#pragma once
#include "host/types.h"

void demo_input_task(void* params, u32 arg);
void player_task(void* params, u32 arg);
void wave_task(void* params, u32 arg);

// Nonzero while no input is read (the player record's module).
extern u8 g_input_freeze;
// Player 1's x (world units) into *x; returns its active flag. The camera's
// horizontal follow reads these two fields of player 1's record.
i32 camera_follow_player1(i32* x);

struct LongVector;
// Player 1's hit test against the segment a-b (world units): 4 on a hit,
// with the running special attack's point test shifted left by 4 ORed in.
i32 segment_hits_player_near(const LongVector* a, const LongVector* b);
