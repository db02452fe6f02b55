// Ship type 0's weapon area: the wide shot (wide_shot.h), the homing
// lasers (homing_laser.h) and the full-lock attack (full_lock.h, with the
// lock weapons' frame step).
//
// The shot button fires the wide shot: volleys of straight and angled bolts
// by shot level, from a 10,240-byte first-fit heap inside the player record
// (at most 37 straight or 34 angled records at once). The lock button sends
// one homing laser per lock slot, newest lock first, chain numbers in lock
// order; a laser that flew its full 16 frames burns its target for 15
// contact frames, 14 x 34 + 36 = 512 damage, the hit points of one lock.
// When every lock of a full lock-on sits on one target the lock button
// starts the full-lock attack instead: lasers from eight directions, then
// (ship set 0) pulsing beams; its kills pay a bonus once at the end.
//
// lock_weapons_frame runs every frame in the stage update (task 12), right
// after draw_lock_markers; wide_shots_run from the player task (task 9).
// All records are fixed arrays or the shot heap inside the player record.
#pragma once
#include "game/play/lock/lock_on.h"
#include "game/play/weapons/full_lock.h"
#include "game/play/weapons/homing_laser.h"
#include "game/play/weapons/wide_shot.h"
#include "host/types.h"

inline constexpr u32 kShip0Slots = 8;
struct Ship0Weapons {
    alignas(4) u8 shot_heap[kShotHeapSize];
    MuzzleFlash muzzles[kMuzzleFlashes];
    u8 volley_counter;
    LockSlot slots[kShip0Slots];
    HomingLaser lasers[kLaserCount];
    u8 shot_timer;
    u8 burst_counter;
};
