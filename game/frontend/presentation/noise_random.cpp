/*
 * Steps a xorshift state word, global or caller-owned, and returns its low 15 bits.
 */
#include "game/frontend/presentation/noise_random.h"

u32 g_noise_random_state;

i32 noise_random_next(u32* state) {
    u32 x = *state;
    if (x == 0) x = kNoiseZeroSeed;
    x = noise_xorshift(x);
    *state = x;
    return i32(x & 0x7FFF);
}

i32 noise_random() { return noise_random_next(&g_noise_random_state); }
