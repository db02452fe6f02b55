/*
 * The geometry behind a moving two-colour split: an anchor and an angle give a line, the line
 * gives a point a signed value, and that value picks and blends the point's colour. Sines and
 * cosines are scaled by 4096, hence the divisions.
 */
#include "game/frontend/screens/band_line.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"

BandLine band_line(i32 ax, i32 ay, i32 angle) {
    const i32 dx = 10 * fixed_cos(angle) / 4096, dy = 10 * fixed_sin(angle) / 4096;
    return {ax + dx, ay + dy, ax - dx, ay - dy};
}

void band_anchor(i32 c, i32 last, i32 frames, i32 x, i32 y, i32 direction, i32 length, i32* ax, i32* ay) {
    const i32 k = std::clamp(c, 0, last);
    const i32 s = length * fixed_sin(k * 1024 / frames) / 4096;
    *ax = x + s * fixed_cos(direction) / 4096;
    *ay = y + s * fixed_sin(direction) / 4096;
}

i64 band_value(const BandLine& l, i32 x, i32 y) {
    // At angle 0 this comes to 20 x (ay - y), so points above the line are positive.
    return i64(l.y1 - l.y2) * x + i64(l.x2 - l.x1) * y + (i64(l.x1) * l.y2 - i64(l.x2) * l.y1);
}

u32 colour_mix(u32 a, u32 b, i32 f) {
    u32 out = 0;
    for (i32 shift = 0; shift < 24; shift += 8) {
        const i32 ca = i32(a >> shift & 0xFF), cb = i32(b >> shift & 0xFF);
        out |= u32(std::clamp(ca + (cb - ca) * f / 4096, 0, 255)) << shift;
    }
    return out;
}

u32 band_colour(const BandLine& l, i32 x, i32 y, u32 positive, u32 negative, u32 line_colour) {
    const i64 d = band_value(l, x, y);
    const i32 m = i32(std::min<i64>(d < 0 ? -d : d, 4096));
    return colour_mix(d > 0 ? positive : negative, line_colour, 4096 - m);
}
