// The large effects owned by the player: the large beam of ship type 0's
// second ship set's full-lock attack and the burn of ship type 1's chained
// laser full-lock attack, up to 16 in heap-allocated records, and the
// damage circles they publish each frame in screen space for the lock-on
// targets.
//
// Their states follow their own rule: a state returning 0 is run again at
// once, nonzero ends the record's turn for the frame.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/ptr32.h"
#include "host/types.h"

struct PlayerRecord;
struct LockTarget;
struct LargeEffect;

using LargeEffectState = i32(u32 slot, LargeEffect* record);

// Every record starts with this header.
struct LargeEffect {
    Fn32<LargeEffectState> state;
    Ptr32<PlayerRecord> owner;
    i32 x, y, z;   // geometry units (world >> 5)
};

inline constexpr u32 kLargeEffectSlots = 16;
extern Ptr32<LargeEffect> g_large_effects[kLargeEffectSlots];

struct DamageCircle {
    u16 flags;     // kCircle*
    u16 damage;
    i16 x, y;      // screen
    u32 radius2;
};
inline constexpr u16 kCircleFalloff = 0x01;
inline constexpr u16 kCircleOtherPlayer = 0x02;
inline constexpr u32 kDamageCircleMax = 16;
struct DamageCircles {
    u32 count;
    DamageCircle entries[kDamageCircleMax];
};
extern DamageCircles g_damage_circles;
// Keeps the large effects' start sound from repeating within 20 frames.
extern u8 g_large_sound_timer;

// Per stage: the large effect slots and their damage circles cleared.
void large_effects_clear();
// From the weapon step: the circles cleared, every slot run, the sound
// timer counted down.
void large_effects_run();
// The large beam and the burn at a playfield position (world units): 1
// when it started (a free slot and its memory).
i32 large_beam_start(PlayerRecord* owner, const LongVector* position);
i32 large_burn_start(PlayerRecord* owner, const LongVector* position);
i32 large_effect_owned_by(const PlayerRecord* owner);
void damage_circle_add(u8 falloff, const PlayerRecord* owner, u16 damage, i16 x, i16 y, i32 radius2);
// The damage of this frame's circles at the target's screen point: out[0]
// player 1's, out[1] the others'.
void damage_circles_at(const LockTarget* target, i32 out[2]);
// Frees the slot and its record and tells the owner's attack; returns 1.
i32 large_effect_end(u32 slot, LargeEffect* record);
