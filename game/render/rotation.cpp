/*
 * Builds 4.12 rotation matrices from angles and carries out geometry-unit steps in software:
 * transforms, a vertex projection, lighting and blends. The products of axis rotations are
 * expanded at compile time into sums of sines and cosines, and build fills in the angles at run
 * time. The screen-angle functions use such a matrix to step away from a point, then project both
 * ends and take the angle between them. Projection, lighting and blending leave their results in
 * the shared register and queue globals as well as in their outputs, so the order of calls decides
 * what a later reader finds there.
 */
#include "game/render/rotation.h"

#include <cstring>
#include <initializer_list>
#include "game/render/camera.h"
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"
#include "game/render/projection.h"

namespace {

// ---- Closed forms of the rotation products ---------------------------------
// A product of axis rotations is worked out symbolically at compile time;
// each element is a short sum of signed products of the angles' sines and
// cosines, evaluated with the shift rule of the header.

struct Factor {
    u8 angle = 0;  // 0 = first angle
    bool is_sin = false;
};
struct Term {
    i8 sign = 1;
    u8 n = 0;  // factors; 0 = the constant 4096
    Factor f[3];
};
// A count of 0 is a zero matrix element, which build sums to 0. Products of up to three axis
// rotations give at most two terms an element and three factors a term, so the arrays hold them. A
// fourth axis would overrun Term's factors, which constant evaluation rejects at compile time.
struct Element {
    u8 count = 0;
    Term t[4];
};
struct Form {
    Element e[3][3];
};

// Relies on the defaults of Term: sign +1 and no factors, which term_value reads as 4096, or 1.0.
constexpr Element constant_one() {
    Element e;
    e.count = 1;
    return e;
}
constexpr Element factor(u8 angle, bool is_sin, i8 sign = 1) {
    Element e;
    e.count = 1;
    e.t[0].sign = sign;
    e.t[0].n = 1;
    e.t[0].f[0] = {angle, is_sin};
    return e;
}

// Rx, Ry, Rz of one angle.
constexpr Form axis(char which, u8 a) {
    Form m;
    const Element c = factor(a, false), s = factor(a, true), ns = factor(a, true, -1), one = constant_one();
    if (which == 'x') {
        m.e[0][0] = one;
        m.e[1][1] = c, m.e[1][2] = ns;
        m.e[2][1] = s, m.e[2][2] = c;
    } else if (which == 'y') {
        m.e[0][0] = c, m.e[0][2] = s;
        m.e[1][1] = one;
        m.e[2][0] = ns, m.e[2][2] = c;
    } else {
        m.e[0][0] = c, m.e[0][1] = ns;
        m.e[1][0] = s, m.e[1][1] = c;
        m.e[2][2] = one;
    }
    return m;
}

// Symbolic row-by-column product. Signs multiply and a's factors are copied ahead of b's. For
// "xy", element [1][0] meets -sin0 from the x rotation and -sin1 from the y rotation and becomes
// the single term +sin0 sin1.
constexpr Form product(const Form& a, const Form& b) {
    Form out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Element& e = out.e[i][j];
            for (int k = 0; k < 3; ++k)
                for (int p = 0; p < a.e[i][k].count; ++p)
                    for (int q = 0; q < b.e[k][j].count; ++q) {
                        const Term& x = a.e[i][k].t[p];
                        const Term& y = b.e[k][j].t[q];
                        Term t;
                        t.sign = i8(x.sign * y.sign);
                        for (int f = 0; f < x.n; ++f) t.f[t.n++] = x.f[f];
                        for (int f = 0; f < y.n; ++f) t.f[t.n++] = y.f[f];
                        e.t[e.count++] = t;
                    }
        }
    return out;
}

// The letter at position i takes angle i, and matrices multiply from left to right. With column
// vectors the last letter therefore turns the vector first: "zyx" is Rz(angle 0) Ry(angle 1)
// Rx(angle 2).
constexpr Form form_of(const char* axes) {
    Form m = axis(axes[0], 0);
    for (u8 i = 1; axes[i]; ++i) m = product(m, axis(axes[i], i));
    return m;
}

constexpr Form kX = form_of("x"), kY = form_of("y"), kZ = form_of("z");
constexpr Form kXY = form_of("xy"), kXZ = form_of("xz"), kYX = form_of("yx"), kYZ = form_of("yz"),
               kZX = form_of("zx"), kZY = form_of("zy");
constexpr Form kXYZ = form_of("xyz"), kYXZ = form_of("yxz"), kZXY = form_of("zxy"), kZYX = form_of("zyx");

// Factors are in angle order (the products append them so), which the
// three-factor rule relies on.
i32 term_value(const Term& t, const SinCos* sc) {
    auto v = [sc](const Factor& f) { return i32(f.is_sin ? sc[f.angle].sin : sc[f.angle].cos); };
    i32 r;
    switch (t.n) {
        case 0: r = 4096; break;
        case 1: r = v(t.f[0]); break;
        case 2: r = (v(t.f[0]) * v(t.f[1])) >> 12; break;
        // The last two factors are multiplied and shifted first, and the order shows in the low
        // bit. Values 3, 2048 and 2732 give 2048 * 2732 >> 12 = 1366, then 1366 * 3 >> 12 = 1;
        // starting with the first two would give 0.
        default: r = (((v(t.f[1]) * v(t.f[2])) >> 12) * v(t.f[0])) >> 12; break;
    }
    // The sign is applied after the shifts, so a negative term is the exact negative of its
    // positive twin. Shifting a negative product would round down instead: -1 >> 12 is -1, while
    // this gives 0.
    return t.sign < 0 ? -r : r;
}

// Needs one angle for each letter of the form, three at most. Each term is shifted before the sum,
// not the sum as a whole. Only the 3x3 part of out is written; its translation stays as the caller
// left it.
void build(const Form& form, std::initializer_list<i32> angles, Matrix* out) {
    SinCos sc[3];
    i32 i = 0;
    // The mask wraps any angle into one turn of 4096, negative ones too: -1 reads entry 4095.
    for (const i32 a : angles) sc[i++] = g_sincos_table[a & 0xFFF];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const Element& e = form.e[i][j];
            i32 sum = 0;
            for (int k = 0; k < e.count; ++k) sum += term_value(e.t[k], sc);
            out->m[i][j] = i16(sum);
        }
}

// Sets saturated but never clears it, so one flag can gather the result of several calls.
i16 sat16(i32 v, bool& saturated) {
    if (v < -32768 || v > 32767) {
        saturated = true;
        return v < 0 ? -32768 : 32767;
    }
    return i16(v);
}

// The screen point of a vertex through the current transform.
ScreenXY project(const ShortVector& v) {
    ScreenXY s;
    i32 cue;
    u32 flag;
    project_vertex(&v, &s, &cue, &flag);
    return s;
}

// Moves p along r's first column, the image of the x axis. A unit column (4096) gives 256 geometry
// units at scale 1 and 768 at scale 3. From scale 8 on, a full-length component would saturate
// before the shift and bend the direction.
ShortVector offset_point(const ShortVector& p, const Matrix& r, i32 scale) {
    bool saturated = false;
    const i16 dx = sat16(i32(r.m[0][0]) * scale, saturated);
    const i16 dy = sat16(i32(r.m[1][0]) * scale, saturated);
    const i16 dz = sat16(i32(r.m[2][0]) * scale, saturated);
    return ShortVector{gte::low16(p.x + (dx >> 4)), gte::low16(p.y + (dy >> 4)), gte::low16(p.z + (dz >> 4)), 0};
}

ShortVector world_to_short(const LongVector* p) {
    return ShortVector{gte::low16(p->x >> 5), gte::low16(p->y >> 5), gte::low16(p->z >> 5), 0};
}

// The screen angle of a short step from p0 along r's first column, both
// points projected through the view that load_view makes current.
i32 step_screen_angle(const ShortVector& p0, const Matrix& r, i32 step, void (*load_view)(), i32 scale) {
    const ShortVector p1 = offset_point(p0, r, step);
    // Both projections read the current transform, so the view must be loaded before the first of
    // them.
    load_view();
    const ScreenXY s0 = project(p0);
    const ScreenXY s1 = project(p1);
    // Multiplying both differences by the same scale keeps the direction and gives the integer
    // arctangent larger inputs. The factor -16 turns 4096 a turn into 65,536 a turn and reverses
    // the sense: 1024 becomes -16384.
    return fixed_atan2((i32(s1.y) - s0.y) * scale, (i32(s1.x) - s0.x) * scale) * -16;
}

// Rotates v and adds the translation times translation_scale. Only 16 bits of each coordinate take
// part. The inputs are read before the first write, so out may be v itself.
void point_through(const Matrix* m, const i32 v[3], i32 out[3], i32 translation_scale) {
    set_rotation(m);
    GeometryRegisters& g = g_geometry_registers;
    g.FLAG = 0;
    const i16 x = gte::low16(v[0]), y = gte::low16(v[1]), z = gte::low16(v[2]);
    g.V0.x = x;
    g.V0.y = y;
    g.V0.z = z;
    bool saturated = false;
    i32* mac[3] = {&g.MAC1, &g.MAC2, &g.MAC3};
    i16* ir[3] = {&g.IR1, &g.IR2, &g.IR3};
    for (int i = 0; i < 3; ++i) {
        // The products are added as unsigned words because three of them can pass 31 bits; the sum
        // wraps and is shifted as a signed value.
        const i32 r = i32(u32(m->m[i][0] * x) + u32(m->m[i][1] * y) + u32(m->m[i][2] * z)) >> 12;
        *mac[i] = r;
        *ir[i] = sat16(r, saturated);
        // The translation is added to the saturated value, not to the full one in MAC. With an
        // identity matrix, v = 100, t = 10 and scale 32, the result is 100 + 320 = 420.
        out[i] = i32(u32(*ir[i]) + u32(m->t[i]) * u32(translation_scale));
    }
    // One bit stands for saturation on whichever axis it occurred.
    if (saturated) g.FLAG = GeoFlag::kIr1;
}

// The queue keeps the last three colours and the oldest falls out. The moves must run in this
// order, or one colour would be copied through every slot.
void push_colour(ColorVector c) {
    ColorQueue& q = g_color_queue;
    q.RGB0 = q.RGB1;
    q.RGB1 = q.RGB2;
    q.RGB2 = c;
}

}  // namespace

// Angles are 4096 a turn and are passed in the order of the letters in the name, which is also the
// order of multiplication.
void rot_matrix_x(i32 a, Matrix* out) { build(kX, {a}, out); }
void rot_matrix_y(i32 a, Matrix* out) { build(kY, {a}, out); }
void rot_matrix_z(i32 a, Matrix* out) { build(kZ, {a}, out); }
void rot_matrix_xy(i32 a, i32 b, Matrix* out) { build(kXY, {a, b}, out); }
void rot_matrix_xz(i32 a, i32 b, Matrix* out) { build(kXZ, {a, b}, out); }
void rot_matrix_yx(i32 a, i32 b, Matrix* out) { build(kYX, {a, b}, out); }
void rot_matrix_yz(i32 a, i32 b, Matrix* out) { build(kYZ, {a, b}, out); }
void rot_matrix_zx(i32 a, i32 b, Matrix* out) { build(kZX, {a, b}, out); }
void rot_matrix_zy(i32 a, i32 b, Matrix* out) { build(kZY, {a, b}, out); }
void rot_matrix_xyz(i32 a, i32 b, i32 c, Matrix* out) { build(kXYZ, {a, b, c}, out); }
void rot_matrix_yxz(i32 a, i32 b, i32 c, Matrix* out) { build(kYXZ, {a, b, c}, out); }
void rot_matrix_zxy(i32 a, i32 b, i32 c, Matrix* out) { build(kZXY, {a, b, c}, out); }
void rot_matrix_zyx(i32 a, i32 b, i32 c, Matrix* out) { build(kZYX, {a, b, c}, out); }

// Object angles are 65,536 a turn, hence the shift by 4. Only the z rotation is non-zero, so the
// step of 768 units stays in the x-y plane.
i32 heading_screen_angle(const LongVector* position, i16 heading) {
    Matrix r{};
    rot_matrix_zyx(heading >> 4, 0, 0, &r);
    return step_screen_angle(world_to_short(position), r, 3, load_eye_matrix, 16);
}

// angles holds x, y, z while the matrix takes z first. The x angle does not affect the result: the
// step follows the first column, which a rotation about x applied first leaves alone.
i32 orientation_screen_angle(const LongVector* position, const i16 angles[3]) {
    Matrix r{};
    rot_matrix_zyx(angles[2] >> 4, angles[1] >> 4, angles[0] >> 4, &r);
    return step_screen_angle(world_to_short(position), r, 1, load_eye_matrix, 16);
}

i32 orientation_screen_angle_world(const LongVector* position, const i16 angles[3]) {
    Matrix r{};
    rot_matrix_zyx(angles[2] >> 4, angles[1] >> 4, angles[0] >> 4, &r);
    ShortVector p0 = world_to_short(position);
    // The view's offset goes onto the vertex here, before the rotation, as project_point does for
    // its world mode.
    p0.x = gte::low16(p0.x + g_world_eye_matrix.t[0]);
    p0.y = gte::low16(p0.y + g_world_eye_matrix.t[1]);
    p0.z = gte::low16(p0.z + g_world_eye_matrix.t[2]);
    return step_screen_angle(p0, r, 1, load_world_eye_rotation, 4);
}

// For v already in world units: only the matrix translation, in geometry units, is scaled by 32.
void matrix_point_to_world(const Matrix* m, const i32 v[3], i32 out[3]) { point_through(m, v, out, 32); }
void matrix_point_transform(const Matrix* m, const i32 v[3], i32 out[3]) { point_through(m, v, out, 1); }

// The shift rounds down, so converting back does not restore the low five bits: 33 becomes 1 and
// then 32, and -1 becomes -1 and then -32.
void world_to_geometry_units(i32 v[3]) {
    for (int i = 0; i < 3; ++i) v[i] >>= 5;
}
void world_to_svector(ShortVector* out, const LongVector* in) {
    out->x = i16(in->x >> 5);
    out->y = i16(in->y >> 5);
    out->z = i16(in->z >> 5);
}
void geometry_to_world_units(i32 v[3]) {
    for (int i = 0; i < 3; ++i) v[i] = i32(u32(v[i]) * 32u);
}

// out must point to a LongVector. It is left unwritten when the result is 0.
i32 project_to_playfield_screen(void* out, LongVector* point) {
    return project_to_playfield(static_cast<LongVector*>(out), point, 0) ? 1 : 0;
}
i32 fixed_sqrt_12_call(i32 x) { return fixed_sqrt_12(x); }
void load_second_word(u32* dst, const u32* src) { dst[0] = src[1]; }

// Transforms and projects one vertex, returning a quarter of the screen depth. The translation is
// added before the rotation, so it is expressed in the unrotated axes. Depth and screen point are
// queued even when the projection fails.
i32 project_vertex_c(const ShortVector* v, ScreenXY* xy, i32* depth_cue, u32* flag) {
    GeometryRegisters& g = g_geometry_registers;
    const Matrix& m = g_current_matrix;
    g.FLAG = 0;
    g.V0.x = v->x;
    g.V0.y = v->y;
    g.V0.z = v->z;
    const i64 p[3] = {i64(v->x) + m.t[0], i64(v->y) + m.t[1], i64(v->z) + m.t[2]};
    i32* mac[3] = {&g.MAC1, &g.MAC2, &g.MAC3};
    i16* ir[3] = {&g.IR1, &g.IR2, &g.IR3};
    const u32 bits[3] = {GeoFlag::kIr1, GeoFlag::kIr2, GeoFlag::kIr3};
    for (int i = 0; i < 3; ++i) {
        const i64 r = (i64(m.m[i][0]) * p[0] + i64(m.m[i][1]) * p[1] + i64(m.m[i][2]) * p[2]) >> 12;
        *mac[i] = i32(u32(u64(r)));
        *ir[i] = i16(gte::clamp(*mac[i], -32768, 32767, bits[i]));
    }
    // A vertex behind the eye gets depth 0 here and so takes the failure branch below.
    const u16 sz = u16(gte::clamp(g.IR3, 0, 65535, GeoFlag::kSz3));
    DepthQueue& dq = g_depth_queue;
    dq.SZ0 = dq.SZ1;
    dq.SZ1 = dq.SZ2;
    dq.SZ2 = dq.SZ3;
    dq.SZ3 = sz;
    const u32 h = g_screen_registers.H;
    ScreenXY s;
    i32 factor;
    // The depth is never 0 on the divided branch (it guards a distance of 0 or 1).
    if (sz != 0 && sz >= h / 2) {
        // Perspective divide, truncating toward zero: IR1 = 100, H = 352 and depth 704 give 50, to
        // which the whole part of the 16.16 screen offset is added.
        const i32 sx = i32(g.IR1) * i32(h) / sz + (g_screen_registers.OFX >> 16);
        const i32 sy = i32(g.IR2) * i32(h) / sz + (g_screen_registers.OFY >> 16);
        s.x = i16(gte::clamp(sx, -1024, 1023, GeoFlag::kSx));
        s.y = i16(gte::clamp(sy, -1024, 1023, GeoFlag::kSy));
        const i32 q = i32(h) * g_depth_cue.DQA / i32(sz);
        factor = gte::clamp(i32(u32(q) << 4) + (g_depth_cue.DQB >> 12), 0, 4095, GeoFlag::kIr0);
    } else {
        factor = 4095;
        s = ScreenXY{1023, 1023};
        // These bits make the word negative and overlap both kProjectionFailMask and
        // kPrimDropFlags (0x26000 in each), so every one of those tests rejects the point.
        g.FLAG |= 0x80027000u;
    }
    g.IR0 = i16(factor);
    // Has to follow the last clamp and precede the copy to *flag.
    gte::flag_summary();
    ScreenXYQueue& sq = g_screen_xy_queue;
    sq.SXY0 = sq.SXY1;
    sq.SXY1 = sq.SXY2;
    sq.SXY2 = s;
    *xy = s;
    *depth_cue = factor;
    *flag = g.FLAG;
    return sz >> 2;
}

// Turns the normal into three light intensities, then mixes the light colours with them on top of
// the background colour. FLAG is not cleared first, unlike in project_vertex_c.
void light_normal_color_c(const ShortVector* normal, ColorVector* out) {
    GeometryRegisters& g = g_geometry_registers;
    const u32 bits[3] = {GeoFlag::kIr1, GeoFlag::kIr2, GeoFlag::kIr3};
    const u32 colour_bits[3] = {GeoFlag::kColorR, GeoFlag::kColorG, GeoFlag::kColorB};
    i32 ir[3];
    for (int i = 0; i < 3; ++i) {
        const i32 sum = ((g.L[i][0] * normal->x) >> 12) + ((g.L[i][1] * normal->y) >> 12) +
                        ((g.L[i][2] * normal->z) >> 12);
        // The lower bound of 0 keeps a light behind the surface from darkening it.
        ir[i] = gte::clamp(sum, 0, 32767, bits[i]);
    }
    const i32 back[3] = {g.RBK, g.GBK, g.BBK};
    i32 lit[3];
    for (int i = 0; i < 3; ++i) {
        const i32 sum = back[i] + ((g.LC[i][0] * ir[0]) >> 12) + ((g.LC[i][1] * ir[1]) >> 12) +
                        ((g.LC[i][2] * ir[2]) >> 12);
        lit[i] = gte::clamp(sum, 0, 32767, bits[i]);
    }
    g.IR1 = i16(lit[0]);
    g.IR2 = i16(lit[1]);
    g.IR3 = i16(lit[2]);
    // The intensities are 4.12 with 1.0 = 4096; the colour byte is that / 16.
    ColorVector c;
    // Full intensity 4096 gives 256 and is clamped to 255, so it already counts as a colour
    // overflow.
    c.r = u8(gte::clamp(lit[0] >> 4, 0, 255, colour_bits[0]));
    c.g = u8(gte::clamp(lit[1] >> 4, 0, 255, colour_bits[1]));
    c.b = u8(gte::clamp(lit[2] >> 4, 0, 255, colour_bits[2]));
    c.cd = g.RGBC.cd;
    push_colour(c);
    *out = c;
}

void vector_blend_saturated(const ShortVector* a, const ShortVector* b, i16 fa, i16 fb, ShortVector* out) {
    GeometryRegisters& g = g_geometry_registers;
    const i16 av[3] = {a->x, a->y, a->z};
    const i16 bv[3] = {b->x, b->y, b->z};
    i32 r[3];
    for (int i = 0; i < 3; ++i) {
        // The first product is clamped before the second is added, which can change the sum: 32767
        // at 2.0 is held to 32767, and adding -32767 at 1.0 then leaves 0, not 32767.
        const i32 first = gte::clamp((av[i] * fa) >> 12, -32768, 32767, GeoFlag::kIr1);
        r[i] = gte::clamp(((bv[i] * fb) >> 12) + first, -32768, 32767, GeoFlag::kIr1);
    }
    g.IR1 = i16(r[0]);
    g.IR2 = i16(r[1]);
    g.IR3 = i16(r[2]);
    // Clamps without a flag bit, since the queued colour is only a by-product of the vector
    // result.
    auto byte = [](i32 v) { return u8(v < 0 ? 0 : v > 255 ? 255 : v); };
    push_colour(ColorVector{byte(r[0]), byte(r[1]), byte(r[2]), g.RGBC.cd});
    out->x = i16(r[0]);
    out->y = i16(r[1]);
    out->z = i16(r[2]);
}

void colour_blend_saturated(const u8 a[3], const u8 b[3], i16 fa, i16 fb, u8 out[3]) {
    const u32 bits[3] = {GeoFlag::kColorR, GeoFlag::kColorG, GeoFlag::kColorB};
    u8 c[3];
    // Only the sum is clamped, so a negative factor can bring an oversized first product back into
    // range: 510 - 255 = 255. Each product is shifted alone, so two halves of 1 add up to 0.
    for (int i = 0; i < 3; ++i) c[i] = u8(gte::clamp(((a[i] * fa) >> 12) + ((b[i] * fb) >> 12), 0, 255, bits[i]));
    push_colour(ColorVector{c[0], c[1], c[2], g_geometry_registers.RGBC.cd});
    std::memcpy(out, c, 3);
}
