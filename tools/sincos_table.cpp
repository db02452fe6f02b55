#include "tools/sincos_table.h"

#include <cmath>

namespace tools {

namespace {

// The first quadrant, halves rounded up; mirrored one index late into the
// second; negated in the second half turn.
i16 sine(i32 i) {
    i &= 0xFFF;
    if (i >= 2048) return i16(-sine(i - 2048));
    if (i >= 1024) i = 2047 - i;
    return i16(std::floor(4096.0 * std::sin(2.0 * M_PI * i / 4096.0) + 0.5));
}

}  // namespace

SinCosRule sincos_rule(i32 i) { return SinCosRule{sine(i), sine((i + 1024) & 0xFFF)}; }

}  // namespace tools
