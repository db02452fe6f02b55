// The entry and continue controller and the HUD it drives.
#pragma once
#include "host/types.h"

// Task entry (kTaskPlayerEntry).
void player_entry_task(void* params, u32 arg);

// Puts player n into play: counts a continue, marks the player present and
// resets its life state.
void entry_player_join(i32 n);
// The ship choice (-1 none) and colour variant (-1 none) of player n's
// entry block.
i8 entry_ship_choice(i32 n);
i8 entry_ship_variant(i32 n);
// Stores a ship choice (0..4) and colour variant (0..3) into player n's
// record and sets the ship up.
void entry_apply_ship_choice(i32 n, i32 choice, i32 variant);
