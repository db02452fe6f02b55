// Lock-on targets, the players' lock slots and the special attack's blast
// list.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct PlayerRecord;
// The lock-on record embedded in every lockable object.
struct LockTarget;

// 1 when the target was destroyed by a special blast or a full-lock beam.
i32 target_hit_by_special(const LockTarget* target);
// 0, or 1 + the index of the player whose special blast covers the point.
i32 special_point_hit(const LongVector* position);
// Frees every lock of an active player, detaching their weapons.
void player_release_all_locks(PlayerRecord* player);

// The dummy-target mode of a scripted scene (0 off); cleared at every
// stage start.
extern u8 g_lock_dummy_mode;
// Keeps the lock slots and draws their markers (stage update).
void draw_lock_markers();
// Enemy shots ended by a special attack (the attack's bonus counts them).
extern u16 g_special_tally;
