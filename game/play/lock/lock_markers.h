// The lock slots' per-frame keeping: the lock animation while a slot locks,
// then the marker sprite, the expiry of unfired locks and the lock count.
#pragma once

struct PlayerRecord;

// Task 12, after the object runs: keeps player 1's slots, draws the lock
// animations and markers, expires unfired locks and recounts the locks.
void draw_lock_markers();
// Ship set-up: the marker table and every slot's packets.
void lock_markers_init(PlayerRecord* player);
