// Collision shapes and the player's hit tests.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// Player 1's hit test against the segment a-b (world units): 4 on a hit,
// with the running special attack's point test shifted left by 4 ORed in.
i32 segment_hits_player_near(const LongVector* a, const LongVector* b);
