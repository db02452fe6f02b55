// The xorshift generator of the opening's television noise, which the
// ending's debris field, tile grid and tile mosaic use too. Each user keeps
// a state word of its own; the opening's own is behind noise_random().
#pragma once
#include "host/types.h"

// A zero state is first replaced by this seed.
inline constexpr u32 kNoiseZeroSeed = 5406720;

// One step: x ^= x << 17, then x ^= x >> 15 with a sign-extending shift.
constexpr u32 noise_xorshift(u32 x) {
    x ^= x << 17;
    x ^= u32(i32(x) >> 15);
    return x;
}

// Advances *state (a zero state first becomes kNoiseZeroSeed) and returns
// its low 15 bits.
i32 noise_random_next(u32* state);

// The opening's generator: 0..32767. Its state starts at zero with the
// program and is never reset.
i32 noise_random();
extern u32 g_noise_random_state;
