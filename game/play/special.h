// The special attack.
#pragma once
#include "host/types.h"

struct PlayerRecord;

// The number (1 or 2) of the player whose special attack runs; 0 = none.
extern u8 g_special_owner;
// The points of the targets the special blasts destroyed.
extern i32 g_special_score;

// Gauge += amount, capped at full; a gauge that becomes full is announced
// once (a sound) while no special attack runs.
void special_gauge_add(PlayerRecord* player, i32 amount);
// Starts the player's special attack (its gauge is full).
void special_attack_start(PlayerRecord* player);

// Per game: links the special attack's draw records and resets its view.
void special_hooks_init();
// Per stage: clears the four hook slots and their flag.
void special_hooks_clear();
// Runs the hook slots once a frame (stage update).
void special_hook_run();
// Per stage: the laser volley's start delay and launch count.
void special_volley_reset();
