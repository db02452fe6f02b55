// Vertical-blank emulation: the console's vertical-sync wait and its
// vertical-blank callback, without a timer or a thread. The callback runs
// whenever the game calls wait_vblank (and once more from the frame
// callback), under a lock with a re-entry guard; wait_vblank answers the
// console's time queries from the tick count. Main thread only.
#pragma once
#include <mutex>
#include "host/types.h"

using VblankCallback = void (*)();

extern VblankCallback g_vblank_callback;
extern std::recursive_mutex g_vblank_lock;
extern u8 g_vblank_lock_ready;
extern u8 g_vblank_busy;
extern u32 g_vblank_start_tick;
extern u32 g_vblank_last_tick;
extern u8 g_vblank_started;

// Takes g_vblank_start_tick; the process entry calls it before anything else.
void vblank_note_program_start();
u32 vblank_lock_create();
u32 vblank_lock_delete();
u32 set_vblank_callback(VblankCallback callback);
// Runs the callback once, unless there is none, the lock is not ready or the
// callback is already running (a nested call returns at once).
void run_vblank_callback();
// n < 0: time since program start in 16 ms units. n = 0: run the callback.
// n = 1: nothing. n > 1: n times pace one frame (16.666666 ms) and run the
// callback. For n ≥ 0 the result is the time since the previous such call
// in display lines (one frame of target-height lines per 16 ms).
i32 wait_vblank(i32 n);
