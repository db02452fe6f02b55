// The two random generators. Demo plays depend on every call, in order.
#pragma once
#include "host/types.h"

// The game's own 16-bit generator.
extern u16 g_rand_state;
void rand_seed(u32 s);
u16 rand_next();

// The runtime library's generator: state = state * 214013 + 2531011,
// result = bits 16..30 of the state (0..32767). Starts as if seeded with 1.
extern u32 g_library_rand_state;
void library_srand(u32 seed);
i32 library_rand();
