/*
 * Folds angles into the quarter-wave table for sine and cosine, and takes roots and arctangents in
 * double before narrowing to float. fixed_sin reduces its angle to one turn before calling
 * sine_lookup, which does no wrapping itself. fixed_sqrt_12 scales the result of fixed_sqrt and so
 * inherits its rounding.
 */
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"

#include <bit>
#include <cmath>
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"

i32 sine_lookup(i32 a) {
    if (a <= 1024) return g_sine_table[a];
    if (a <= 2048) return g_sine_table[2048 - a];
    if (a <= 3072) return -g_sine_table[a - 2048];
    return -g_sine_table[4096 - a];
}

i32 fixed_sin(i32 angle) {
    if (angle < 0) return -sine_lookup(gte::neg(angle) & 4095);
    return sine_lookup(angle & 4095);
}

i32 fixed_cos(i32 angle) {
    // Cosine is even, so the sign can go: -5000 becomes 5000 & 4095 = 904, read from entry 120.
    const i32 a = (angle < 0 ? gte::neg(angle) : angle) & 4095;
    if (a <= 1024) return g_sine_table[1024 - a];
    if (a <= 2048) return -g_sine_table[a - 1024];
    if (a <= 3072) return -g_sine_table[3072 - a];
    return g_sine_table[a - 3072];
}

i32 fixed_sqrt(i32 x) {
    if (x < 0) return 0;
    // The integer enters exactly (as a double); the root is rounded once to
    // single precision, then truncated.
    const float r = static_cast<float>(std::sqrt(static_cast<double>(x)));
    return static_cast<i32>(r);
}

i64 fixed_sqrt_wide(i64 x) {
    if (x < 0) return 0;
    const float r = static_cast<float>(std::sqrt(static_cast<double>(x)));
    return static_cast<i64>(r);
}

i32 fixed_sqrt_12(i32 x) {
    // The root of 4096 is 64, so 1.0 gives 64 x 64 = 4096.
    return fixed_sqrt(x) * 64;
}

i32 fixed_atan2(i32 y, i32 x) {
    // 2 x 3.1415926535898, rounded to single precision: 6.2831854820251465.
    const float two_pi = std::bit_cast<float>(0x40C90FDBu);
    const float a = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    const float scaled = a * 4096.0f;
    // Scaling by 4096 was exact, so this division is the last rounding; y = 1, x = 0 gives 1024.
    const float turns = scaled / two_pi;
    return static_cast<i32>(turns);
}
