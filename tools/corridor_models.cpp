/*
 * Picks one of three shape builders by model number and lets the number tint or turn the result.
 * Each builder pushes its vertices in a fixed order and then computes indices from that order, so
 * the two must change together. Faces are stored twice with opposite winding, which shows them
 * from both sides.
 */
#include "tools/corridor_models.h"

#include <cmath>

namespace tools {

namespace {

constexpr u8 kFlatQuad = 20;       // unlit F4
constexpr u8 kGouraudTriangle = 17;  // unlit G3
constexpr u8 kGouraudQuad = 21;    // unlit G4

// The angle is in whole turns: polar(1250, 0.25) gives {0, 0, 1250}. Coordinates must fit in 16
// bits.
ModelVector polar(double r, double turn, i16 y = 0) {
    const double a = turn * 2 * 3.14159265358979323846;
    return {i16(std::lround(r * std::cos(a))), y, i16(std::lround(r * std::sin(a))), 0};
}

// Red is the low byte: rgb(70, 60, 160) is 0xA03C46. A part above 255 would spill into the next.
u32 rgb(u32 r, u32 g, u32 b) { return r | g << 8 | b << 16; }

ModelObjectDesc ring(u32 segments, double inner, double outer, u32 colour_a, u32 colour_b) {
    ModelObjectDesc o;
    for (u32 i = 0; i < segments; ++i) {
        o.vertices.push_back(polar(inner, double(i) / segments));
        o.vertices.push_back(polar(outer, double(i) / segments));
    }
    for (u32 i = 0; i < segments; ++i) {
        ModelPrimitiveDesc p;
        p.kind = kFlatQuad;
        // Inner points have even indices, outer ones odd. The modulo closes the ring: with 12
        // segments, i = 11 joins 22 to 0. Byte indices allow at most 128 segments.
        const u8 a = u8(2 * i), b = u8(2 * ((i + 1) % segments));
        p.v[0] = a, p.v[1] = b, p.v[2] = u8(a + 1), p.v[3] = u8(b + 1);
        p.colour[0] = i % 2 ? colour_a : colour_b;
        o.primitives.push_back(p);
        // The back side too: the ring is seen from both ends.
        std::swap(p.v[0], p.v[1]);
        std::swap(p.v[2], p.v[3]);
        o.primitives.push_back(p);
    }
    return o;
}

ModelObjectDesc spokes(double phase, u32 colour_in, u32 colour_out) {
    ModelObjectDesc o;
    for (u32 i = 0; i < 4; ++i) {
        // Spokes sit a quarter turn apart. The half angle shrinks outwards to keep the width
        // nearly even: about 402 units at radius 1600 and 445 at 5900.
        const double t = phase + i / 4.0;
        o.vertices.push_back(polar(1600, t - 0.02));
        o.vertices.push_back(polar(1600, t + 0.02));
        o.vertices.push_back(polar(5900, t - 0.006));
        o.vertices.push_back(polar(5900, t + 0.006));
        for (int side = 0; side < 2; ++side) {
            ModelPrimitiveDesc p;
            p.kind = kGouraudQuad;
            const u8 b = u8(4 * i);
            if (side == 0) p.v[0] = b, p.v[1] = u8(b + 1), p.v[2] = u8(b + 2), p.v[3] = u8(b + 3);
            else p.v[0] = u8(b + 1), p.v[1] = b, p.v[2] = u8(b + 3), p.v[3] = u8(b + 2);
            p.colour[0] = p.colour[1] = colour_in;
            p.colour[2] = p.colour[3] = colour_out;
            o.primitives.push_back(p);
        }
    }
    return o;
}

ModelObjectDesc diamond(u32 centre, u32 tip) {
    ModelObjectDesc o;
    o.vertices.push_back({0, 0, 0, 0});
    for (u32 i = 0; i < 4; ++i) o.vertices.push_back(polar(1250, i / 4.0));
    for (u32 i = 0; i < 4; ++i)
        for (int side = 0; side < 2; ++side) {
            ModelPrimitiveDesc p;
            p.kind = kGouraudTriangle;
            // Vertex 0 is the centre, so the tips are 1 to 4; i = 3 joins 4 back to 1.
            const u8 a = u8(1 + i), b = u8(1 + (i + 1) % 4);
            p.v[0] = 0, p.v[1] = side ? b : a, p.v[2] = side ? a : b;
            p.colour[0] = centre;
            p.colour[1] = p.colour[2] = tip;
            o.primitives.push_back(p);
        }
    return o;
}

}  // namespace

ModelObjectDesc corridor_model_desc(u32 n) {
    if (n >= 1 && n <= 5) return ring(12, 8200, 9400, rgb(40 + 30 * n, 60, 160), rgb(20, 90 + 20 * n, 120));
    if (n >= 6 && n <= 10) return spokes(n * 0.05, rgb(200, 200, 60 + 20 * (n - 6)), rgb(40, 120, 200));
    if (n >= 11 && n <= 13) return diamond(rgb(255, 255, 255), rgb(200, 40 * (n - 10), 40));
    return ring(16, 6800, 7600, rgb(150, 40, 150), rgb(60, 20, 110));
}

}  // namespace tools
