/*
 * Advances two independent generators, each held in one global word, so equal seeds replay equal
 * sequences.
 */
#include "game/runtime/random.h"

u16 g_rand_state = 0;
u32 g_library_rand_state = 1;

void rand_seed(u32 s) { g_rand_state = u16(s); }

u16 rand_next() {
    // From state 0, t is 0x30DD and the result 0xC374.
    u16 t = u16((g_rand_state ^ 0x9630) - 0x6553);
    g_rand_state = u16((t << 2) | (t >> 14));
    return g_rand_state;
}

void library_srand(u32 seed) { g_library_rand_state = seed; }

i32 library_rand() {
    g_library_rand_state = g_library_rand_state * 214013u + 2531011u;
    return i32((g_library_rand_state >> 16) & 0x7FFF);
}
