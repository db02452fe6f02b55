#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"

#include <emmintrin.h>

#include <cstring>

#include "Lib_VA2DA/Code/LibApi/gte_arith.h"

namespace {

GeometryRegisters& R = g_geometry_registers;

// The current matrix in lanes, made once per call: 16-bit pairs (m[i][0],
// m[i][1]) and (m[i][2], 0) of rows i = 0..2, and the translation.
struct MatrixLanes {
    __m128i xy, z, t;
};

// Read as the record's two 16-byte halves: words m00 m01 m02 m10 m11 m12
// m20 m21, then m22, the pad word and t0, t1, t2.
[[gnu::always_inline]] inline MatrixLanes matrix_lanes() {
    static_assert(sizeof(Matrix) == 32 && offsetof(Matrix, t) == 20);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&g_current_matrix));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&g_current_matrix) + 1);
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    // (m00 m01), (m10 m11), (m20 m21), 0: 32-bit lanes 0 and 3 of a, lane 1
    // of a shifted down a word.
    const __m128i xy = _mm_unpacklo_epi32(_mm_shuffle_epi32(a, _MM_SHUFFLE(3, 3, 3, 0)),
                                          _mm_shuffle_epi32(_mm_srli_si128(a, 2), _MM_SHUFFLE(3, 3, 3, 1)));
    // m02, m12, m22, 0 in the low words of 32-bit lanes.
    const __m128i z02_12 = _mm_unpacklo_epi32(_mm_shuffle_epi32(_mm_and_si128(a, low16), _MM_SHUFFLE(3, 3, 3, 1)),
                                              _mm_shuffle_epi32(_mm_srli_epi32(a, 16), _MM_SHUFFLE(3, 3, 3, 2)));
    const __m128i z22 = _mm_and_si128(b, _mm_setr_epi32(0xFFFF, 0, 0, 0));
    return MatrixLanes{_mm_and_si128(xy, _mm_setr_epi32(-1, -1, -1, 0)), _mm_unpacklo_epi64(z02_12, z22),
                       _mm_srli_si128(b, 4)};
}

// One vertex through the current matrix: the unsaturated results and the
// values saturated into IR1..IR3 (the caller writes those of its last vertex
// to the registers). Each row's sum of 16 x 16-bit products wraps in 32
// bits as the console's does (a pair multiply-add wraps the same way: its
// one overflow, two products of -32768 x -32768, gives the wrapped sum).
struct ViewPoint {
    i32 mac[4];  // the fourth is 0
    i16 ir[4];   // saturated; the fourth is 0
};

[[gnu::always_inline]] inline ViewPoint rotate_translate(const MatrixLanes& m, const ShortVector& v) {
    u32 xy;
    std::memcpy(&xy, &v.x, sizeof xy);
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(m.xy, _mm_set1_epi32(static_cast<i32>(xy))),
                                      _mm_madd_epi16(m.z, _mm_set1_epi32(static_cast<u16>(v.z))));
    const __m128i mac = _mm_add_epi32(_mm_srai_epi32(sum, 12), m.t);
    const __m128i ir = _mm_packs_epi32(mac, mac);  // clamped to -32768..32767
    ViewPoint p;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p.mac), mac);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p.ir), ir);
    // Lanes whose value was clamped set their bits (looked up, not branched
    // on: the common case sets none).
    static constexpr u32 kClampedBits[8] = {0,
                                            GeoFlag::kIr1,
                                            GeoFlag::kIr2,
                                            GeoFlag::kIr1 | GeoFlag::kIr2,
                                            GeoFlag::kIr3,
                                            GeoFlag::kIr1 | GeoFlag::kIr3,
                                            GeoFlag::kIr2 | GeoFlag::kIr3,
                                            GeoFlag::kIr1 | GeoFlag::kIr2 | GeoFlag::kIr3};
    const u32 kept = static_cast<u32>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(ir, ir), 16), mac))));
    R.FLAG |= kClampedBits[~kept & 7];
    return p;
}

void store_irs(const ViewPoint& p) {
    R.IR1 = p.ir[0];
    R.IR2 = p.ir[1];
    R.IR3 = p.ir[2];
}

u16 screen_depth(i32 mac3) {
    return static_cast<u16>(gte::clamp(mac3, 0, 65535, GeoFlag::kSz3));
}

void advance_depth_queue(u16 sz3) {
    DepthQueue& q = g_depth_queue;
    q.SZ0 = q.SZ1;
    q.SZ1 = q.SZ2;
    q.SZ2 = q.SZ3;
    q.SZ3 = sz3;
}

void advance_screen_queue(ScreenXY newest) {
    ScreenXYQueue& q = g_screen_xy_queue;
    q.SXY0 = q.SXY1;
    q.SXY1 = q.SXY2;
    q.SXY2 = newest;
}

// True when a vertex at this depth is divided. A distance below 2 has no
// usable half (a zero depth would reach the division): always near.
bool divides(u16 sz) {
    const u16 h = g_screen_registers.H;
    return h >= 2 && sz >= (h >> 1);
}

i16 screen_coordinate(i32 q, i32 offset, u32 bit) {
    const i32 w = gte::add(gte::shl(q, 16), offset);
    return static_cast<i16>(gte::clamp(gte::low16(w >> 16), kScreenMin, kScreenMax, bit));
}

// IR1 x H / sz and IR2 x H / sz, truncated, divided together in doubles:
// each product is exact (|IR x H| < 2^31) and so is the quotient's whole
// part, as the quotient is rounded by less than 2^-21 and a quotient that
// is not whole lies at least 1 / sz >= 2^-16 from the nearest whole one.
[[gnu::always_inline]] inline ScreenXY perspective_point(const ViewPoint& p, u16 sz) {
    const i32 h = g_screen_registers.H;
    const __m128d n = _mm_cvtepi32_pd(_mm_setr_epi32(p.ir[0] * h, p.ir[1] * h, 0, 0));
    const __m128i q = _mm_cvttpd_epi32(_mm_div_pd(n, _mm_set1_pd(sz)));
    return ScreenXY{screen_coordinate(_mm_cvtsi128_si32(q), g_screen_registers.OFX, GeoFlag::kSx),
                    screen_coordinate(_mm_cvtsi128_si32(_mm_srli_si128(q, 4)), g_screen_registers.OFY, GeoFlag::kSy)};
}

// perspective_point of three vertices at once (each divided), written to
// the screen queue's three entries, with the clamp bits in R.FLAG: the
// quotients in 32-bit lanes x0, y0, x1, y1 and x2, y2.
[[gnu::always_inline]] inline void perspective_three(const ViewPoint (&p)[3], const u16 (&sz)[3]) {
    const __m128d h = _mm_set1_pd(g_screen_registers.H);
    auto quotients = [&](int k) __attribute__((always_inline)) {
        const __m128i ir = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[k].ir));
        const __m128d n = _mm_mul_pd(_mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(ir, ir), 16)), h);  // exact
        return _mm_cvttpd_epi32(_mm_div_pd(n, _mm_set1_pd(sz[k])));
    };
    const __m128i q01 = _mm_unpacklo_epi64(quotients(0), quotients(1)), q2 = quotients(2);
    const __m128i offset = _mm_setr_epi32(g_screen_registers.OFX, g_screen_registers.OFY, g_screen_registers.OFX,
                                          g_screen_registers.OFY);
    // screen_coordinate: the high word of (q << 16) + offset, wrapping.
    const __m128i c01 = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(q01, 16), offset), 16);
    const __m128i c2 = _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(q2, 16), offset), 16);
    const __m128i lo = _mm_set1_epi32(kScreenMin), hi = _mm_set1_epi32(kScreenMax);
    const u32 out = static_cast<u32>(_mm_movemask_ps(_mm_castsi128_ps(
                        _mm_or_si128(_mm_cmplt_epi32(c01, lo), _mm_cmpgt_epi32(c01, hi))))) |
                    static_cast<u32>(_mm_movemask_ps(_mm_castsi128_ps(
                        _mm_or_si128(_mm_cmplt_epi32(c2, lo), _mm_cmpgt_epi32(c2, hi))))) << 4;  // x0 y0 x1 y1 x2 y2
    if (out & 0x15) R.FLAG |= GeoFlag::kSx;
    if (out & 0x2A) R.FLAG |= GeoFlag::kSy;
    const __m128i c = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(c01, c2), _mm_set1_epi16(kScreenMin)),
                                    _mm_set1_epi16(kScreenMax));
    static_assert(sizeof(ScreenXYQueue) == 12 && sizeof(ScreenXY) == 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&g_screen_xy_queue.SXY0), c);
    const u32 last = static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_si128(c, 8)));
    std::memcpy(&g_screen_xy_queue.SXY2, &last, sizeof last);
}

// The undivided point of a vertex nearer than half the distance; clamped to
// the screen range without flag bits (the caller sets 0x26000 / 0x27000).
ScreenXY near_point(const ViewPoint& p) {
    auto coord = [](i32 offset, i16 ir) {
        const i32 v = (offset >> 16) + 2 * i32{ir};
        return static_cast<i16>(v < kScreenMin ? kScreenMin : v > kScreenMax ? kScreenMax : v);
    };
    return ScreenXY{coord(g_screen_registers.OFX, p.ir[0]), coord(g_screen_registers.OFY, p.ir[1])};
}

void depth_cue(u16 sz) {
    const i32 qd = (i32{g_depth_cue.DQA} * g_screen_registers.H) / sz;
    R.MAC0 = gte::add(gte::shl(qd, 16), g_depth_cue.DQB);
    R.IR0 = static_cast<i16>(gte::clamp(gte::low16(R.MAC0 >> 12), 0, 4095, GeoFlag::kIr0));
}

void near_depth_cue() {
    R.IR0 = 4095;
    R.MAC0 = 4095;
}

constexpr u32 kNearVertexBits = GeoFlag::kNear | GeoFlag::kSx | GeoFlag::kSy;  // 0x26000
constexpr u32 kNearLastVertexBits = kNearVertexBits | GeoFlag::kIr0;           // 0x27000

void store_macs(const ViewPoint& p) {
    R.MAC1 = p.mac[0];
    R.MAC2 = p.mac[1];
    R.MAC3 = p.mac[2];
}

}  // namespace

void transform_vector(const ShortVector* v, LongVector* out, u32* flag) {
    const ShortVector in = *v;
    R.FLAG = 0;
    gte::load_vector(R.V0, in);
    const ViewPoint p = rotate_translate(matrix_lanes(), in);
    store_irs(p);
    advance_depth_queue(screen_depth(p.mac[2]));
    gte::flag_summary();
    store_macs(p);
    *out = LongVector{p.mac[0], p.mac[1], p.mac[2]};
    *flag = R.FLAG;
}

i32 project_vertex(const ShortVector* v, ScreenXY* sxy, i32* depth_cue_out, u32* flag) {
    const ShortVector in = *v;
    R.FLAG = 0;
    gte::load_vector(R.V0, in);
    const ViewPoint p = rotate_translate(matrix_lanes(), in);
    store_irs(p);
    const u16 sz = screen_depth(p.mac[2]);
    advance_depth_queue(sz);
    ScreenXY s;
    if (divides(sz)) {
        s = perspective_point(p, sz);
        depth_cue(sz);
    } else {
        s = near_point(p);
        R.FLAG |= kNearLastVertexBits;
        near_depth_cue();
    }
    advance_screen_queue(s);
    *depth_cue_out = R.MAC0 >> 12;
    gte::flag_summary();
    *flag = R.FLAG;
    // (Handed out as made, not read back from the queue: a read of the
    // entry just written as two halves would wait for both to land.)
    *sxy = s;
    store_macs(p);
    return g_depth_queue.SZ3 >> 2;
}

i32 project_three(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2, ScreenXY* s0, ScreenXY* s1,
                  ScreenXY* s2, i32* depth_cue_out, u32* flag) {
    const ShortVector in[3] = {*p0, *p1, *p2};
    R.FLAG = 0;
    gte::load_vector(R.V0, in[0]);
    gte::load_vector(R.V1, in[1]);
    gte::load_vector(R.V2, in[2]);
    const MatrixLanes m = matrix_lanes();
    const ViewPoint p[3] = {rotate_translate(m, in[0]), rotate_translate(m, in[1]), rotate_translate(m, in[2])};
    store_irs(p[2]);

    DepthQueue& dq = g_depth_queue;
    dq.SZ0 = dq.SZ3;
    dq.SZ1 = screen_depth(p[0].mac[2]);
    dq.SZ2 = screen_depth(p[1].mac[2]);
    dq.SZ3 = screen_depth(p[2].mac[2]);

    const u16 sz[3] = {dq.SZ1, dq.SZ2, dq.SZ3};
    ScreenXY* entry[3] = {&g_screen_xy_queue.SXY0, &g_screen_xy_queue.SXY1, &g_screen_xy_queue.SXY2};
    if (divides(sz[0]) && divides(sz[1]) && divides(sz[2])) {
        perspective_three(p, sz);
    } else {
        for (int k = 0; k < 3; ++k) {
            if (divides(sz[k])) {
                *entry[k] = perspective_point(p[k], sz[k]);
            } else {
                *entry[k] = near_point(p[k]);
                R.FLAG |= k == 2 ? kNearLastVertexBits : kNearVertexBits;
            }
        }
    }
    if (divides(sz[2]))
        depth_cue(sz[2]);
    else
        near_depth_cue();

    // QUIRK: the three-vertex form hands out MAC0 >> 24 as its depth-cue
    // value (project_vertex uses >> 12); callers get 0 for every depth cue
    // the game can produce.
    *depth_cue_out = R.MAC0 >> 24;
    gte::flag_summary();
    *flag = R.FLAG;
    *s0 = g_screen_xy_queue.SXY0;
    *s1 = g_screen_xy_queue.SXY1;
    *s2 = g_screen_xy_queue.SXY2;
    store_macs(p[2]);
    return dq.SZ3 >> 2;
}

i32 project_four(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2, const ShortVector* p3,
                 ScreenXY* s0, ScreenXY* s1, ScreenXY* s2, ScreenXY* s3, i32* depth_cue_out, u32* flag) {
    *flag = 0;
    u32 f3 = 0, f1 = 0;
    project_three(p0, p1, p2, s0, s1, s2, depth_cue_out, &f3);
    const i32 depth = project_vertex(p3, s3, depth_cue_out, &f1);
    *flag = f3 | f1;
    return depth;
}

i32 project_three_average_depth(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2, ScreenXY* s0,
                                ScreenXY* s1, ScreenXY* s2, i32* depth_cue_out, u32* flag) {
    project_three(p0, p1, p2, s0, s1, s2, depth_cue_out, flag);
    return average_depth3(g_depth_queue.SZ1, g_depth_queue.SZ2, g_depth_queue.SZ3);
}

i32 project_four_average_depth(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2,
                               const ShortVector* p3, ScreenXY* s0, ScreenXY* s1, ScreenXY* s2, ScreenXY* s3,
                               i32* depth_cue_out, u32* flag) {
    u32 f3 = 0;
    project_three(p0, p1, p2, s0, s1, s2, depth_cue_out, &f3);
    project_vertex(p3, s3, depth_cue_out, flag);
    *flag |= f3;
    const DepthQueue& dq = g_depth_queue;
    return average_depth4(dq.SZ0, dq.SZ1, dq.SZ2, dq.SZ3);
}

i32 average_depth3(u16 z1, u16 z2, u16 z3) {
    DepthQueue& dq = g_depth_queue;
    dq.SZ1 = z1;
    dq.SZ2 = z2;
    dq.SZ3 = z3;
    const i32 v = ((i32{z1} + z2 + z3) * kAverageDepthScale3) >> 14;
    dq.OTZ = static_cast<u16>(v);
    R.MAC0 = v;
    return dq.OTZ;
}

i32 average_depth4(u16 z0, u16 z1, u16 z2, u16 z3) {
    DepthQueue& dq = g_depth_queue;
    dq.SZ0 = z0;
    dq.SZ1 = z1;
    dq.SZ2 = z2;
    dq.SZ3 = z3;
    const i32 v = ((i32{z0} + z1 + z2 + z3) * kAverageDepthScale4) >> 14;
    dq.OTZ = static_cast<u16>(v);
    R.MAC0 = v;
    return dq.OTZ;
}

i32 normal_clip_packed(u32 xy0, u32 xy1, u32 xy2) {
    const ScreenXY a = ScreenXY::from_packed(xy0), b = ScreenXY::from_packed(xy1), c = ScreenXY::from_packed(xy2);
    return normal_clip(a.x, a.y, b.x, b.y, c.x, c.y);
}

i32 normal_clip(i16 x0, i16 y0, i16 x1, i16 y1, i16 x2, i16 y2) {
    g_screen_xy_queue.SXY0 = ScreenXY{x0, y0};
    g_screen_xy_queue.SXY1 = ScreenXY{x1, y1};
    g_screen_xy_queue.SXY2 = ScreenXY{x2, y2};
    using gte::add, gte::sub, gte::mul;
    const i32 pos = add(add(mul(x0, y1), mul(x1, y2)), mul(x2, y0));
    const i32 neg = add(add(mul(x0, y2), mul(x1, y0)), mul(x2, y1));
    R.MAC0 = sub(pos, neg);
    return R.MAC0;
}
