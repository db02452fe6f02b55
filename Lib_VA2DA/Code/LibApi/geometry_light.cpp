#include "Lib_VA2DA/Code/LibApi/geometry_light.h"

#include <cmath>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"

namespace {

GeometryRegisters& R = g_geometry_registers;

// How a form clamps an intermediate value (each clamp sets the channel's
// bit 24, 23 or 22):
//  - Full: the 32-bit value clamped to 0..32767;
//  - Low16: the low 16 bits taken as signed, a negative value becomes 0, so
//    an intensity of 32768 or more wraps and ends as 0, not 32767.
enum class Clamp { Full, Low16 };

struct LightRule {
    Clamp t;  // light stage (normal forms)
    Clamp u;  // colour stage
    Clamp ir; // IR1..IR3
    bool depth_cue;
};

constexpr LightRule kNormalColor{Clamp::Full, Clamp::Full, Clamp::Full, false};
constexpr LightRule kNormalsColor3{Clamp::Low16, Clamp::Full, Clamp::Full, false};
constexpr LightRule kNormalColorDepthCue{Clamp::Low16, Clamp::Low16, Clamp::Low16, true};
constexpr LightRule kIntensityColor{Clamp::Low16, Clamp::Low16, Clamp::Low16, false};
constexpr LightRule kIntensityColorDepthCue{Clamp::Low16, Clamp::Low16, Clamp::Low16, true};

constexpr u32 kChannelBit[3] = {GeoFlag::kIr1, GeoFlag::kIr2, GeoFlag::kIr3};
constexpr u32 kColorBit[3] = {GeoFlag::kColorR, GeoFlag::kColorG, GeoFlag::kColorB};

i32 clamp_stage(i32 v, Clamp how, u32 bit) {
    if (how == Clamp::Full) return gte::clamp(v, 0, 32767, bit);
    const i16 s = gte::low16(v);
    if (s < 0) {
        R.FLAG |= bit;
        return 0;
    }
    return s;
}

struct Intensity {
    i32 c[3];
};

// Step 2: light stage of one normal, clamped by the form's rule.
Intensity light_stage(const ShortVector& n, Clamp how) {
    Intensity t;
    for (int c = 0; c < 3; ++c)
        t.c[c] = clamp_stage(gte::dot3(R.L[c][0], R.L[c][1], R.L[c][2], n.x, n.y, n.z) >> 12, how, kChannelBit[c]);
    return t;
}

// Steps 3 to 7 from the intensities t: colour stage with the back colour,
// product with RGBC, the optional blend towards the far colour by IR0; fills
// IR1..IR3 and MAC1..MAC3 and returns the clamped colour bytes with RGBC's
// code byte.
ColorVector color_stage(const Intensity& t, const LightRule& rule) {
    const i32 rgb[3] = {R.RGBC.r, R.RGBC.g, R.RGBC.b};
    const i32 back[3] = {R.RBK, R.GBK, R.BBK};
    const i32 far[3] = {R.RFC, R.GFC, R.BFC};
    i32 m[3];
    for (int c = 0; c < 3; ++c) {
        const i32 dot = gte::dot3(R.LC[c][0], R.LC[c][1], R.LC[c][2], t.c[0], t.c[1], t.c[2]);
        const i32 u = clamp_stage(gte::add(dot >> 12, back[c]), rule.u, kChannelBit[c]);
        m[c] = gte::mul(rgb[c] * 16, u);
        if (rule.depth_cue) {
            // QUIRK: d is shifted before it is scaled by IR0, so a full blend
            // (IR0 = 4096) of a colour x u that is not a multiple of 256
            // ends one below the far colour.
            const i32 d = gte::clamp(gte::sub(gte::shl(far[c], 8), gte::mul(rgb[c], u)) >> 8, -32768, 32767,
                                     kChannelBit[c]);
            m[c] = gte::add(m[c], gte::mul(R.IR0, d));
        }
    }
    R.IR1 = static_cast<i16>(clamp_stage(m[0] >> 12, rule.ir, kChannelBit[0]));
    R.IR2 = static_cast<i16>(clamp_stage(m[1] >> 12, rule.ir, kChannelBit[1]));
    R.IR3 = static_cast<i16>(clamp_stage(m[2] >> 12, rule.ir, kChannelBit[2]));
    R.MAC1 = m[0] >> 12;
    R.MAC2 = m[1] >> 12;
    R.MAC3 = m[2] >> 12;
    ColorVector k;
    k.r = static_cast<u8>(gte::clamp(m[0] >> 16, 0, 255, kColorBit[0]));
    k.g = static_cast<u8>(gte::clamp(m[1] >> 16, 0, 255, kColorBit[1]));
    k.b = static_cast<u8>(gte::clamp(m[2] >> 16, 0, 255, kColorBit[2]));
    k.cd = R.RGBC.cd;
    return k;
}

void push_color(ColorVector k) {
    g_color_queue.RGB0 = g_color_queue.RGB1;
    g_color_queue.RGB1 = g_color_queue.RGB2;
    g_color_queue.RGB2 = k;
}

void write_rgb(ColorVector* out, ColorVector k) {
    out->r = k.r;
    out->g = k.g;
    out->b = k.b;
}

// One normal: load, light, colour, push the queue.
void light_one(const ShortVector* normal, const ColorVector* color, ColorVector* out, const LightRule& rule) {
    const ShortVector n = *normal;
    R.RGBC = *color;
    gte::load_vector(R.V0, n);
    const ColorVector k = color_stage(light_stage(n, rule.t), rule);
    push_color(k);
    write_rgb(out, k);
}

// Three normals: the queue is written as a whole, RGB0..RGB2 = normals 0..2.
void light_three(const ShortVector* n0, const ShortVector* n1, const ShortVector* n2, const ColorVector* color,
                 ColorVector* out0, ColorVector* out1, ColorVector* out2, const LightRule& rule) {
    const ShortVector n[3] = {*n0, *n1, *n2};
    R.RGBC = *color;
    gte::load_vector(R.V0, n[0]);
    gte::load_vector(R.V1, n[1]);
    gte::load_vector(R.V2, n[2]);
    ColorVector k[3];
    for (int i = 0; i < 3; ++i) k[i] = color_stage(light_stage(n[i], rule.t), rule);
    g_color_queue.RGB0 = k[0];
    g_color_queue.RGB1 = k[1];
    g_color_queue.RGB2 = k[2];
    write_rgb(out0, k[0]);
    write_rgb(out1, k[1]);
    write_rgb(out2, k[2]);
}

void light_intensity(const LongVector* intensity, const ColorVector* color, ColorVector* out, const LightRule& rule) {
    const LongVector v = *intensity;
    R.RGBC = *color;
    R.IR1 = gte::low16(v.x);
    R.IR2 = gte::low16(v.y);
    R.IR3 = gte::low16(v.z);
    const ColorVector k = color_stage(Intensity{{R.IR1, R.IR2, R.IR3}}, rule);
    push_color(k);
    write_rgb(out, k);
}

// Float to integer, truncating; NaN and values outside the i32 range give
// 0x80000000 as the x86 conversion does.
i32 truncate_to_i32(float f) {
    if (!(f > -2147483904.0f && f < 2147483648.0f)) return INT32_MIN;
    return static_cast<i32>(f);
}

// a / b with both integers entering exactly and the quotient rounded once to
// single precision.
float single_quotient(i32 a, i32 b) {
    return static_cast<float>(static_cast<double>(a) / static_cast<double>(b));
}

}  // namespace

void set_light_matrix(const Matrix* m) {
    std::memcpy(R.L, m->m, sizeof R.L);
}

void set_light_color_matrix(const Matrix* m) {
    std::memcpy(R.LC, m->m, sizeof R.LC);
}

void set_back_color(i32 r, i32 g, i32 b) {
    R.RBK = gte::shl(r, 4);
    R.GBK = gte::shl(g, 4);
    R.BBK = gte::shl(b, 4);
}

void set_far_color(i32 r, i32 g, i32 b) {
    R.RFC = gte::shl(r, 4);
    R.GFC = gte::shl(g, 4);
    R.BFC = gte::shl(b, 4);
}

void set_depth_cue_distance(i32 far, i32 h) {
    const i32 c = truncate_to_i32(static_cast<float>(static_cast<double>(far) * 0.2));
    const i32 span = gte::sub(far, c);
    if (span == 0 || h == 0) {
        // No fog range to spread the factor over (the console divided by
        // zero here).
        g_depth_cue.DQA = 0;
        g_depth_cue.DQB = 0;
        return;
    }
    const i64 q = truncate_to_i32(single_quotient(gte::mul(gte::neg(c), far), span));
    g_depth_cue.DQA = gte::low16(gte::shl(static_cast<i32>(static_cast<u32>(static_cast<u64>(q / h))), 8));
    g_depth_cue.DQB = gte::shl(truncate_to_i32(single_quotient(gte::shl(far, 12), span)), 12);
}

void light_intensity_vector(const ShortVector* normal, LongVector* out) {
    const ShortVector n = *normal;
    i32 r[3];
    for (int c = 0; c < 3; ++c) {
        const i32 v = gte::dot3(R.L[c][0], R.L[c][1], R.L[c][2], n.x, n.y, n.z) >> 12;
        r[c] = v < 0 ? 0 : v;
    }
    *out = LongVector{r[0], r[1], r[2]};
}

void light_normal_color(const ShortVector* normal, const ColorVector* color, ColorVector* out) {
    light_one(normal, color, out, kNormalColor);
}

void light_normals_color3(const ShortVector* n0, const ShortVector* n1, const ShortVector* n2,
                          const ColorVector* color, ColorVector* out0, ColorVector* out1, ColorVector* out2) {
    light_three(n0, n1, n2, color, out0, out1, out2, kNormalsColor3);
}

void light_normal_color_depth_cue(const ShortVector* normal, const ColorVector* color, u16 factor, ColorVector* out) {
    R.IR0 = static_cast<i16>(factor);
    light_one(normal, color, out, kNormalColorDepthCue);
}

void light_normals_color3_depth_cue(const ShortVector* n0, const ShortVector* n1, const ShortVector* n2,
                                    const ColorVector* color, u16 factor, ColorVector* out0, ColorVector* out1,
                                    ColorVector* out2) {
    R.IR0 = static_cast<i16>(factor);
    light_three(n0, n1, n2, color, out0, out1, out2, kNormalColorDepthCue);
}

void light_intensity_color(const LongVector* intensity, const ColorVector* color, ColorVector* out) {
    light_intensity(intensity, color, out, kIntensityColor);
}

void light_intensity_color_depth_cue(const LongVector* intensity, const ColorVector* color, u16 factor,
                                     ColorVector* out) {
    R.IR0 = static_cast<i16>(factor);
    light_intensity(intensity, color, out, kIntensityColorDepthCue);
}
