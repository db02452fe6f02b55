// Lock-on targets, the players' lock slots and the special attack's blast
// list.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;

// The lock-on record embedded in every lockable object.
struct LockTarget {
    u32 source;         // the owner's position (three i32); camera-relative with flag bit 0
    i32 x, y, z;        // world position, refreshed by target_update
    i32 hit_points;
    i32 damage;         // taken this frame
    i16 screen_x, screen_y;
    u16 radius;         // world units
    u8 flags;           // bit 0 camera-relative source, bit 1 large target
    u8 frame_flags;     // kTarget* bits, cleared every frame
    u8 chain;
    u8 pad[3];
};
static_assert(sizeof(LockTarget) == 36 && offsetof(LockTarget, hit_points) == 16 &&
              offsetof(LockTarget, screen_x) == 24 && offsetof(LockTarget, frame_flags) == 31);

// LockTarget::frame_flags: locked by player 1 / 2, the killer of the last
// damaging hit (4 << player index), a hit by a kind-1 or kind-2 weapon.
inline constexpr u8 kTargetKiller = 0x0C;

void target_init(LockTarget* target, const void* source, i32 hit_points, u16 radius);
void target_update(LockTarget* target);
void target_release_locks(LockTarget* target);
// The points awarded for the target's destruction (0 without a killer).
i32 target_award_score(LockTarget* target, u32 base);
// Counts a hit of an enemy shot (kind 1) for the special attack's bonus.
void special_tally_add(u32 result, i32 kind);

// 1 when the target was destroyed by a special blast or a full-lock beam.
i32 target_hit_by_special(const LockTarget* target);
// 0, or 1 + the index of the player whose special blast covers the point.
i32 special_point_hit(const LongVector* position);
// Frees every lock of an active player, detaching their weapons.
void player_release_all_locks(PlayerRecord* player);

// Enemy shots ended by a special attack (the attack's bonus counts them).
extern u16 g_special_tally;
