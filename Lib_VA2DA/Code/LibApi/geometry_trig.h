// Scalar functions of the geometry library: sine and cosine from a
// quarter-wave table, square roots and the angle of a vector.
//
// Angles are 4096 per turn, results 4.12 (4096 = 1.0). The square roots and
// the arctangent round every floating step to single precision (each step's
// exact result rounded to a 24-bit significand); the quadrant angles of
// fixed_atan2 only come out exact that way.
#pragma once
#include "host/types.h"

// Entry i = round(4096 x sin(i x pi / 2048)), i = 0..1024. Generated; see
// geometry_sine_table.cpp.
inline constexpr int kSineTableSize = 1025;
extern const i16 g_sine_table[kSineTableSize];

// Sine of a in 0..4095 from the quarter-wave table.
i32 sine_lookup(i32 a);
// Sine and cosine of any angle (wrapped to a turn, negative angles by symmetry).
i32 fixed_sin(i32 angle);
i32 fixed_cos(i32 angle);

// Square root of x in single precision, truncated. Above 2^24 a value just
// under a perfect square can round up: fixed_sqrt(2147395599) = 46340.
// A negative argument gives 0.
i32 fixed_sqrt(i32 x);
// The same rule for a value that may pass 32 bits (exact below 2^53).
i64 fixed_sqrt_wide(i64 x);
// 4.12 square root: fixed_sqrt(x) x 64 (its low six bits are zero).
// A negative argument gives 0.
i32 fixed_sqrt_12(i32 x);

// Angle of the vector (x, y), -2048..2048 (4096 per turn); (0, 0) gives 0.
i32 fixed_atan2(i32 y, i32 x);
