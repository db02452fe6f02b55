// Arithmetic helpers of the geometry unit, written so the console's 32-bit
// two's-complement wrapping is explicit (and UBSan stays quiet).
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"

namespace gte {

// 32-bit wrapping arithmetic.
inline i32 add(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
inline i32 sub(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); }
inline i32 mul(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) * static_cast<u32>(b)); }
inline i32 neg(i32 a) { return static_cast<i32>(0u - static_cast<u32>(a)); }
inline i32 shl(i32 a, int n) { return static_cast<i32>(static_cast<u32>(a) << n); }

// Dot product of three 16-bit pairs, summed in 32 bits with wrapping. Each
// 16 x 16 product fits 32 bits except -32768 x -32768, which wraps too.
inline i32 dot3(i32 a0, i32 a1, i32 a2, i32 b0, i32 b1, i32 b2) {
    return add(add(mul(a0, b0), mul(a1, b1)), mul(a2, b2));
}

// Low 16 bits read back as signed.
inline i16 low16(i32 v) { return static_cast<i16>(static_cast<u16>(static_cast<u32>(v))); }

// Clamps v to lo..hi; outside the range the bound is taken and bit is ORed
// into FLAG.
inline i32 clamp(i32 v, i32 lo, i32 hi, u32 bit) {
    if (v < lo) {
        g_geometry_registers.FLAG |= bit;
        return lo;
    }
    if (v > hi) {
        g_geometry_registers.FLAG |= bit;
        return hi;
    }
    return v;
}

// Loads x, y, z of v into a vector register; its fourth word stays.
inline void load_vector(ShortVector& reg, const ShortVector& v) {
    reg.x = v.x;
    reg.y = v.y;
    reg.z = v.z;
}

// Sets the summary bit when any bit of the summary mask is set.
inline void flag_summary() {
    if (g_geometry_registers.FLAG & GeoFlag::kSummaryMask) g_geometry_registers.FLAG |= GeoFlag::kError;
}

}  // namespace gte
