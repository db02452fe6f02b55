// Shared types of the geometry library: matrices and vectors in the
// console's fixed point (4.12: 4096 = 1.0), screen points and colours.
//
// Game code moves these records as 32-bit words (a ShortVector as two words,
// a ScreenXY or ColorVector as one), so their sizes and field offsets are
// fixed; the static_asserts below pin them.
#pragma once
#include <cstddef>
#include "host/types.h"

// A transformation: 3 x 3 rotation in 4.12, row-major, and a translation in
// world units. A product a x b is always rows of a times columns of b.
struct Matrix {
    i16 m[3][3];
    i16 pad;  // alignment word before the translation; never read
    i32 t[3];
};
static_assert(sizeof(Matrix) == 32);
static_assert(offsetof(Matrix, m) == 0 && offsetof(Matrix, t) == 20);

// A vertex or normal. The fourth word is part of the record (model vertex
// arrays have this stride) and no geometry operation reads or writes it.
struct ShortVector {
    i16 x, y, z, pad;

    bool operator==(const ShortVector&) const = default;
};
static_assert(sizeof(ShortVector) == 8);

// A position or transform result.
struct LongVector {
    i32 x, y, z;

    bool operator==(const LongVector&) const = default;
};
static_assert(sizeof(LongVector) == 12);

// Red, green, blue and a code byte that operations carry along unchanged
// (in packets it is the command code).
struct ColorVector {
    u8 r, g, b, cd;

    bool operator==(const ColorVector&) const = default;
};
static_assert(sizeof(ColorVector) == 4);

// A screen point in whole pixels relative to the drawing offset. Game code
// moves it as one 32-bit word: x in the low half, y in the high half.
struct ScreenXY {
    i16 x, y;

    u32 packed() const { return static_cast<u16>(x) | (static_cast<u32>(static_cast<u16>(y)) << 16); }
    static ScreenXY from_packed(u32 w) {
        return ScreenXY{static_cast<i16>(static_cast<u16>(w)), static_cast<i16>(static_cast<u16>(w >> 16))};
    }
    bool operator==(const ScreenXY&) const = default;
};
static_assert(sizeof(ScreenXY) == 4 && offsetof(ScreenXY, y) == 2);
