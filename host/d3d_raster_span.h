// The span paths, written once over the lane operations of one instruction
// set. The including translation unit defines, in this namespace, the vector
// type V of kLanes 16-bit lanes (one per pixel) and the operations used below
// (d3d_raster.cpp for SSE2, d3d_raster_avx2.cpp for AVX2); 32-bit values of
// kLanes pixels travel as two vectors `lo` and `hi`, in the order that their
// packs32() turns back into pixel order.
//
// Each row's covered run is found from the edge functions (a rectangle's is
// fixed) and shaded kLanes pixels at a time with the reference path's integer
// arithmetic: texel addresses in lanes, the colour and alpha operations,
// specular add, alpha test, depth test, blend and the 16-bit write on all
// lanes. The common stage shapes (plain texture, plain diffuse, their
// product) and blend factor pairs skip the interpreter. Colour planes (and
// clamped or bordered texture coordinates) are stepped in 32-bit lanes: the
// set-up sends a triangle whose planes leave 32 bits anywhere in its bounding
// box to the reference path.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "host/d3d_raster_internal.h"
#include "host/sanitizers.h"

namespace host::raster::detail {
namespace {

// One edge's bound on x, stepped from row to row without dividing: the
// bound is floor(m / s) with m changing by a constant per row, kept as a
// quotient and a remainder. Gives exactly the edge functions' bounds. Each
// row takes every edge's bound as a lower and as an upper bound, without a
// branch on the edge's kind: `to_lower` is 0 for an edge that bounds x from
// below, else far below any x, and `to_upper` 0 for one that bounds it from
// above, else far above. A flat edge (along a row) bounds the rows instead
// (rows_of), and neither.
struct EdgeWalk {
    i64 q, r, s, dq, dr;
    i64 to_lower, to_upper;
};
inline constexpr i64 kNoBound = i64(1) << 60;

// floor(a / b) and a − floor(a / b) × b for b > 0; divides in 32 bits when
// both fit.
inline void floor_divmod(i64 a, i64 b, i64& q, i64& r) {
    if (a == static_cast<i32>(a) && b == static_cast<i32>(b)) {
        i32 q32 = static_cast<i32>(a) / static_cast<i32>(b);
        q = q32;
    } else {
        q = a / b;
    }
    r = a - q * b;
    if (r < 0) {
        --q;
        r += b;
    }
}

// The edge function at the left of row y, and its change per row.
inline i64 edge_row(const Edge& e, i32 y) { return e.b * (i64(y) * kSub - e.ya) - e.a * e.xa; }

inline constexpr EdgeWalk kNoWalk{0, 0, 1, 0, 0, -kNoBound, kNoBound};  // bounds nothing

inline EdgeWalk walk_of(const Edge& e, i32 y) {
    EdgeWalk w = kNoWalk;
    const i64 c = edge_row(e, y), dc = e.b * kSub, step = e.a * kSub;
    i64 m, dm;
    if (step == 0) return w;  // a flat edge: see rows_of
    if (step > 0) {  // x >= ceil((bias - c) / step) = floor((bias - c + step - 1) / step)
        w.to_lower = 0;
        w.s = step;
        m = e.bias - c + step - 1;
        dm = -dc;
    } else {  // x <= floor((c - bias) / -step)
        w.to_upper = 0;
        w.s = -step;
        m = c - e.bias;
        dm = dc;
    }
    floor_divmod(m, w.s, w.q, w.r);
    floor_divmod(dm, w.s, w.dq, w.dr);
    return w;
}

// Narrows the rows first .. last to those where a flat edge (one along a
// row) holds: E = c + dc × (y − y0) ≥ bias, all or nothing along each row.
inline void rows_of(const Edge& e, i32 y0, i32& first, i32& last) {
    if (e.a != 0) return;
    const i64 c = edge_row(e, y0) - e.bias, dc = e.b * kSub;
    i64 q, r;
    if (dc > 0) {  // y − y0 ≥ ceil(−c / dc)
        floor_divmod(-c + dc - 1, dc, q, r);
        if (q > i64(first) - y0) first = static_cast<i32>(q + y0 < i64(last) + 1 ? q + y0 : i64(last) + 1);
    } else if (dc < 0) {  // y − y0 ≤ floor(c / −dc)
        floor_divmod(c, -dc, q, r);
        if (q < i64(last) - y0) last = static_cast<i32>(q + y0 > i64(first) - 1 ? q + y0 : i64(first) - 1);
    } else if (c < 0) {
        last = first - 1;
    }
}

// The row's bounds from a walk, and the walk moved to the next row.
[[gnu::always_inline]] inline void bound_row(EdgeWalk& w, i64& lo, i64& hi) {
    lo = lo > w.q + w.to_lower ? lo : w.q + w.to_lower;
    hi = hi < w.q + w.to_upper ? hi : w.q + w.to_upper;
    w.r += w.dr;
    const bool carry = w.r >= w.s;
    w.q += w.dq + carry;
    w.r -= carry ? w.s : 0;
}

inline i64 min_i64(i64 a, i64 b) { return a < b ? a : b; }
inline i64 max_i64(i64 a, i64 b) { return a > b ? a : b; }

inline V min255(V x) { return min16(x, splat16(255)); }
inline V inv8(V x) { return xor_v(x, splat16(255)); }  // 255 − x

// mul255 in each lane: (a × b + 128) × 257 >> 16 equals the reference's
// rounding for a, b in 0..255, and every step stays within 16 bits.
inline V mul255_v(V a, V b) { return mulhi_u16(add16(mullo16(a, b), splat16(128)), splat16(257)); }

// clamp8 of kLanes plane values held exactly in 32-bit lanes.
inline V clamp8_v(V lo, V hi) { return min255(packus32(srai32<kFrac>(lo), srai32<kFrac>(hi))); }

// The channels of kLanes pixels, 0..255 in 16-bit lanes.
struct Quad {
    V a, r, g, b;
};

inline Quad splat_argb(u32 c) {
    return Quad{splat16(static_cast<int>(c >> 24)), splat16(static_cast<int>(ch(c, 16))), splat16(static_cast<int>(ch(c, 8))),
                splat16(static_cast<int>(ch(c, 0)))};
}

inline Quad select_quad(V mask, const Quad& x, const Quad& y) {
    return Quad{select_v(mask, x.a, y.a), select_v(mask, x.r, y.r), select_v(mask, x.g, y.g), select_v(mask, x.b, y.b)};
}

inline V combine_v(u32 op, V x, V y) {
    switch (op) {
        case D3DTOP_SELECTARG1: return x;
        case D3DTOP_SELECTARG2: return y;
        case D3DTOP_MODULATE2X: return min255(slli16<1>(mul255_v(x, y)));
        case D3DTOP_MODULATE4X: return min255(slli16<2>(mul255_v(x, y)));
        case D3DTOP_ADD: return min255(add16(x, y));
        case D3DTOP_ADDSIGNED: return min255(max16(sub16(add16(x, y), splat16(128)), zero_v()));
        case D3DTOP_SUBTRACT: return subs_u16(x, y);
        default: return mul255_v(x, y);
    }
}

// compare() in each lane, by the lanes' own greater-than and equality.
template <class Gt, class Eq>
[[gnu::always_inline]] inline V compare_lanes(u32 func, V a, V b, Gt gt, Eq eq) {
    switch (func) {
        case D3DCMP_NEVER: return zero_v();
        case D3DCMP_LESS: return gt(b, a);
        case D3DCMP_EQUAL: return eq(a, b);
        case D3DCMP_LESSEQUAL: return xor_v(gt(a, b), ones_v());
        case D3DCMP_GREATER: return gt(a, b);
        case D3DCMP_NOTEQUAL: return xor_v(eq(a, b), ones_v());
        case D3DCMP_GREATEREQUAL: return xor_v(gt(b, a), ones_v());
        default: return ones_v();
    }
}

// compare() for unsigned 32-bit values in 32-bit lanes.
inline V compare_u32(u32 func, V a, V b) {
    const V bias = splat32(0x80000000u);  // unsigned order as signed
    return compare_lanes(func, xor_v(a, bias), xor_v(b, bias), [](V x, V y) { return cmpgt32(x, y); },
                         [](V x, V y) { return cmpeq32(x, y); });
}

// compare() for values 0..255 in 16-bit lanes.
inline V compare16(u32 func, V a, V b) {
    return compare_lanes(func, a, b, [](V x, V y) { return cmpgt16(x, y); }, [](V x, V y) { return cmpeq16(x, y); });
}

inline V factor_v(u32 f, V sc, V sa, V dc) {
    switch (f) {
        case D3DBLEND_ZERO: return zero_v();
        case D3DBLEND_SRCCOLOR: return sc;
        case D3DBLEND_INVSRCCOLOR: return inv8(sc);
        case D3DBLEND_SRCALPHA: return sa;
        case D3DBLEND_INVSRCALPHA: return inv8(sa);
        case D3DBLEND_DESTALPHA: return splat16(255);
        case D3DBLEND_INVDESTALPHA: return zero_v();
        case D3DBLEND_DESTCOLOR: return dc;
        case D3DBLEND_INVDESTCOLOR: return inv8(dc);
        case D3DBLEND_SRCALPHASAT: return zero_v();
        default: return splat16(255);
    }
}

// One term of the blend: mul255(c, factor), where the factors ZERO and ONE
// need no product (mul255(c, 255) = c).
inline V blend_term(u32 f, V c, V sc, V sa, V dc) {
    switch (f) {
        case D3DBLEND_ZERO:
        case D3DBLEND_INVDESTALPHA:
        case D3DBLEND_SRCALPHASAT: return zero_v();
        case D3DBLEND_ONE:
        case D3DBLEND_DESTALPHA: return c;
        default: return mul255_v(c, factor_v(f, sc, sa, dc));
    }
}

[[gnu::always_inline]] inline V pack555(V r, V g, V b) {
    return or_v(or_v(slli16<10>(srli16<3>(r)), slli16<5>(srli16<3>(g))), srli16<3>(b));
}
inline V widen5_v(V c5) { return or_v(slli16<3>(c5), srli16<2>(c5)); }

inline Quad arg_quad(const LaneArg& a, const Quad* src) {
    const Quad& q = src[a.src];
    if (a.replicate) {
        V v = a.complement ? inv8(q.a) : q.a;
        return Quad{v, v, v, v};
    }
    if (!a.complement) return q;
    return Quad{inv8(q.a), inv8(q.r), inv8(q.g), inv8(q.b)};
}

template <TexKind K>
inline Quad decode_v(V raw) {
    if constexpr (K == TexKind::A4R4G4B4) {
        const V nib = splat16(15);
        auto x17 = [](V c) { return or_v(slli16<4>(c), c); };
        return Quad{x17(srli16<12>(raw)), x17(and_v(srli16<8>(raw), nib)), x17(and_v(srli16<4>(raw), nib)),
                    x17(and_v(raw, nib))};
    } else {
        const V five = splat16(31);
        return Quad{and_v(srai16<15>(raw), splat16(255)), widen5_v(and_v(srli16<10>(raw), five)),
                    widen5_v(and_v(srli16<5>(raw), five)), widen5_v(and_v(raw, five))};
    }
}

// 0 .. hi in 32-bit lanes.
inline V clamp_lanes(V x, V hi) {
    x = and_v(x, cmpgt32(x, zero_v()));
    return select_v(cmpgt32(x, hi), hi, x);
}

// Texel indices of one direction from texel coordinates in 32-bit lanes.
// Wrapping reads only the coordinates' low bits, which wrapping 32-bit
// arithmetic keeps exact; clamped and bordered coordinates fit 32 bits
// (checked per triangle). Bordered lanes outside the texture are marked in
// `outside` (16-bit lanes) and read a texel inside it.
template <bool Border>
[[gnu::always_inline]] inline void address_lanes(Address mode, V& lo, V& hi, V size_mask, V& outside) {
    switch (Border ? mode : mode == Address::Clamp ? Address::Clamp : Address::Wrap) {
        case Address::Clamp:
            lo = clamp_lanes(lo, size_mask);
            hi = clamp_lanes(hi, size_mask);
            return;
        case Address::Border: {
            const V out_lo = or_v(cmpgt32(zero_v(), lo), cmpgt32(lo, size_mask));
            const V out_hi = or_v(cmpgt32(zero_v(), hi), cmpgt32(hi, size_mask));
            outside = or_v(outside, packs32(out_lo, out_hi));
            break;
        }
        default: break;
    }
    lo = and_v(lo, size_mask);
    hi = and_v(hi, size_mask);
}

// Writes `value` to the n pixels from dst, of the `room` pixels (at least n)
// that the row has from dst: whole chunks stored, the last one's lanes past
// the run rewritten unchanged (or, at the row's end, the pixels one by one).
inline void fill_run(u16* dst, i32 n, i32 room, V value) {
    i32 i = 0;
    for (; i + kLanes <= n; i += kLanes) store_v(dst + i, value);
    if (i == n) return;
    if (i + kLanes <= room) {
        store_v(dst + i, select_v(cmpgt16(splat16(n - i), iota16()), value, load_v(dst + i)));
    } else {
        alignas(32) u16 part[kLanes];
        store_v(part, value);
        for (; i < n; ++i) dst[i] = part[0];
    }
}

// Writes over(the pixels) to the last chunk of a row's run, of m pixels
// from dst: read and written whole where the row has a chunk's room from
// dst (`whole`; over() keeps the lanes past the run as they were), else
// through a buffer that holds only the run's pixels.
template <class F>
[[gnu::always_inline]] inline void store_run_end(u16* dst, int m, bool whole, F&& over) {
    if (whole) {
        store_v(dst, over(load_v(dst)));
        return;
    }
    alignas(32) u16 part[kLanes] = {};
    for (int j = 0; j < m; ++j) part[j] = dst[j];
    store_v(part, over(load_v(part)));
    for (int j = 0; j < m; ++j) dst[j] = part[j];
}

// Calls f with the number of each colour plane in `mask`, as a constant.
template <class F>
[[gnu::always_inline]] inline void for_planes(u32 mask, F&& f) {
    using std::integral_constant;
    if (mask & 1) f(integral_constant<int, 0>{});
    if (mask & 2) f(integral_constant<int, 1>{});
    if (mask & 4) f(integral_constant<int, 2>{});
    if (mask & 8) f(integral_constant<int, 3>{});
    if (mask & 16) f(integral_constant<int, 4>{});
    if (mask & 32) f(integral_constant<int, 5>{});
    if (mask & 64) f(integral_constant<int, 6>{});
}

inline bool fits32(i64 v) { return v >= INT32_MIN && v <= INT32_MAX; }

// Every value of the plane over the bounding box fits 32 bits (the extremes
// lie at the corners).
inline bool plane_fits32(i64 base, i64 dx, i64 dy, i64 w, i64 h) {
    if (!fits32(base) || !fits32(dx) || !fits32(dy)) return false;
    if (dx == 0 && dy == 0) return true;  // a flat plane (the common flat colours)
    i64 cx = base + dx * w, cy = base + dy * h;
    return fits32(cx) && fits32(cy) && fits32(cx + dy * h);
}

// The blend and the 16-bit value of kLanes shaded pixels over `under`.
[[gnu::always_inline]] inline V blend_v(const Pipe& p, BlendKind kind, V r, V g, V b, V a, V under) {
    if (kind == BlendKind::None) return pack555(r, g, b);
    const V five = splat16(31);
    const V dr = widen5_v(and_v(srli16<10>(under), five));
    const V dg = widen5_v(and_v(srli16<5>(under), five));
    const V db = widen5_v(and_v(under, five));
    auto each = [&](auto mix) __attribute__((always_inline)) { return pack555(mix(r, dr), mix(g, dg), mix(b, db)); };
    switch (kind) {
        case BlendKind::Alpha: {
            const V ia = inv8(a);
            return each([&](V sc, V dc) __attribute__((always_inline)) { return min255(add16(mul255_v(sc, a), mul255_v(dc, ia))); });
        }
        case BlendKind::Add: return each([](V sc, V dc) __attribute__((always_inline)) { return min255(add16(sc, dc)); });
        case BlendKind::AddAlpha: return each([&](V sc, V dc) __attribute__((always_inline)) { return min255(add16(mul255_v(sc, a), dc)); });
        case BlendKind::OneSrcAlpha: return each([&](V sc, V dc) __attribute__((always_inline)) { return min255(add16(sc, mul255_v(dc, a))); });
        case BlendKind::OneInvSrcAlpha: {
            const V ia = inv8(a);
            return each([&](V sc, V dc) __attribute__((always_inline)) { return min255(add16(sc, mul255_v(dc, ia))); });
        }
        case BlendKind::InvertDest: return each([](V sc, V dc) __attribute__((always_inline)) { return mul255_v(sc, inv8(dc)); });
        default:
            return each([&](V sc, V dc) __attribute__((always_inline)) {
                return min255(add16(blend_term(p.sb, sc, sc, a, dc), blend_term(p.db, dc, sc, a, dc)));
            });
    }
}

// The sanitizer builds compile the generic shape only: the known shapes
// are the same loop with its settings fixed, and compiling their copies
// under the sanitizers takes minutes. The release build's raster tests hold
// the known shapes to the reference path's bytes.
#if defined(VT_ASAN) || defined(VT_TSAN)
inline constexpr bool kSpanShapes = false;
#else
inline constexpr bool kSpanShapes = true;
#endif

// The shading of a copy of the row loop. A known shape compiles in the
// colour and alpha stages (each Tex, Diff or Mod), the specular add and, when
// opaque, the absence of a blend, so the common draws run a loop without
// their tests; the generic shape reads them all from the draw's settings.
template <Stage C, Stage A, bool Specular, bool Opaque>
struct KnownShape {
    static constexpr bool known = true, tabled = false;
    static constexpr Stage colour = C, alpha = A;
    static constexpr bool specular = Specular, opaque = Opaque;
};
struct AnyShape {
    static constexpr bool known = false, tabled = false;
    static constexpr Stage colour = Stage::Generic, alpha = Stage::Generic;
    static constexpr bool specular = false, opaque = false;
};
// Texels shaded through the triangle's tables (see TexelTables).
template <bool Opaque>
struct TabledShape {
    static constexpr bool known = true, tabled = true;
    static constexpr Stage colour = Stage::Tex, alpha = Stage::Tex;
    static constexpr bool specular = false, opaque = Opaque;
};

// The colour planes a shape reads (all of the set for the generic shape).
template <class Sh>
constexpr u32 shape_planes(u32 set) {
    if constexpr (!Sh::known) {
        return set;
    } else if constexpr (Sh::tabled) {
        return 0;  // in the tables
    } else {
        u32 planes = Sh::specular ? kSpecularColour : 0;
        if (Sh::colour != Stage::Tex) planes |= kDiffuseColour;
        if (Sh::alpha != Stage::Tex) planes |= kDiffuseAlpha;
        return planes & set;
    }
}

// The texels of a triangle whose colours are the same all over (one diffuse
// and one specular colour: flat shading, or equal vertex colours) are
// shaded by table where the lanes have byte shuffles (kByteShuffle). Each
// channel of the stage's result, with the specular add, depends only on the
// same channel's field of the texel (4 bits of a 4-4-4-4 texel, 5 of a
// 1-5-5-5 one), so a table of its 16 or 32 results takes the place of
// decoding the texel, the stage and the specular add. An opaque draw's
// tables hold the 5-bit channels where the 16-bit pixel has them (red
// shifted by 2 for the high byte) and, for the alpha, 0xFF where the alpha
// test passes; a blended draw's hold the 8-bit results. A 1-5-5-5 texel's
// alpha is one of two values, by its top bit.
struct TexelTables {
    alignas(16) u8 r[32], g[32], b[32], a[32];
    u8 alpha[2];  // 1-5-5-5, by the texel's top bit: the alpha, or 0xFF where the test passes
};

// The settings the tables are made from. No padding: two sets of inputs
// are compared by their bytes.
struct TableInputs {
    TexKind kind;
    Stage colour, alpha;
    bool opaque;
    u32 diffuse, specular;  // ARGB; specular 0 without the specular add
    i16 alpha_low, alpha_high;
    bool alpha_test;
    bool alpha_outside;
    u16 unused = 0;
};
static_assert(std::has_unique_object_representations_v<TableInputs>);
inline bool same_inputs(const TableInputs& a, const TableInputs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline u32 stage_value(Stage s, u32 texel, u32 diffuse) {
    return s == Stage::Tex ? texel : s == Stage::Diff ? diffuse : mul255(texel, diffuse);
}

inline bool alpha_passes(const TableInputs& in, u32 a) {
    if (!in.alpha_test) return true;
    return (i32(a) >= in.alpha_low && i32(a) <= in.alpha_high) != in.alpha_outside;
}

// The widest mapped rectangle, in chunks (see triangle_span), and the
// columns of its chunks: one buffer, as the rasterizer draws one triangle
// at a time.
inline constexpr int kMappedChunks = 64;
inline ChunkColumns* mapped_columns() {
    static ChunkColumns columns[kMappedChunks];
    return columns;
}

// The tables a triangle reads: its channels' and its alpha's.
struct TableRefs {
    const u8 *r, *g, *b;
    const TexelTables* alpha;  // its a and alpha
};

// Makes the tables, sixteen entries at a time in the 16-bit lanes of AVX2
// (the arithmetic of the span paths' lanes). Only the lanes with byte
// shuffles, all of them AVX2's, read tables.
#if defined(__AVX2__)
inline void make_tables(const TableInputs& in, TexelTables& out) {
    const bool four = in.kind == TexKind::A4R4G4B4;
    const __m256i full = _mm256_set1_epi16(255);
    auto channel = [&](__m256i x8, Stage stage, u32 diffuse, u32 specular) {
        const __m256i c = _mm256_set1_epi16(short(diffuse));
        __m256i v = x8;
        if (stage == Stage::Diff) v = c;
        else if (stage == Stage::Mod)
            v = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(x8, c), _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
        if (specular) v = _mm256_min_epi16(_mm256_add_epi16(v, _mm256_set1_epi16(short(specular))), full);
        return v;
    };
    // The bytes of two channels' sixteen entries each.
    auto store_pair = [](u8* first, u8* second, __m256i x, __m256i y) {
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(x, y), 0xD8);
        _mm_store_si128(reinterpret_cast<__m128i*>(first), _mm256_castsi256_si128(bytes));
        _mm_store_si128(reinterpret_cast<__m128i*>(second), _mm256_extracti128_si256(bytes, 1));
    };
    for (int i = 0; i < (four ? 16 : 32); i += 16) {
        const __m256i x = _mm256_add_epi16(_mm256_set1_epi16(short(i)),
                                           _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        const __m256i x8 = four ? _mm256_mullo_epi16(x, _mm256_set1_epi16(17))
                                : _mm256_or_si256(_mm256_slli_epi16(x, 3), _mm256_srli_epi16(x, 2));
        __m256i r = channel(x8, in.colour, ch(in.diffuse, 16), ch(in.specular, 16));
        __m256i g = channel(x8, in.colour, ch(in.diffuse, 8), ch(in.specular, 8));
        __m256i b = channel(x8, in.colour, ch(in.diffuse, 0), ch(in.specular, 0));
        __m256i a = four ? channel(x8, in.alpha, in.diffuse >> 24, 0) : _mm256_setzero_si256();  // 1-5-5-5: alpha[]
        if (in.opaque) {
            r = _mm256_slli_epi16(_mm256_srli_epi16(r, 3), 2);
            g = _mm256_srli_epi16(g, 3);
            b = _mm256_srli_epi16(b, 3);
            if (in.alpha_test) {
                const __m256i above = _mm256_cmpgt_epi16(a, _mm256_set1_epi16(short(in.alpha_low - 1)));
                const __m256i below = _mm256_cmpgt_epi16(_mm256_set1_epi16(short(in.alpha_high + 1)), a);
                const __m256i flip = in.alpha_outside ? _mm256_set1_epi16(-1) : _mm256_setzero_si256();
                a = _mm256_and_si256(_mm256_xor_si256(_mm256_and_si256(above, below), flip), full);
            } else {
                a = full;
            }
        }
        store_pair(out.r + i, out.g + i, r, g);
        store_pair(out.b + i, out.a + i, b, a);
    }
    for (int bit = 0; bit < 2; ++bit) {
        const u32 a = stage_value(in.alpha, bit ? 255 : 0, in.diffuse >> 24);
        out.alpha[bit] = static_cast<u8>(in.opaque ? (alpha_passes(in, a) ? 0xFF : 0) : a);
    }
}

// The tables of the last few inputs asked for: the triangles of a draw, and
// often of many draws, share them, and draws of a few kinds take turns (a
// sprite's passes, sprites between other polygons). The last one found is
// looked at first; a new one takes the place of the oldest made.
inline constexpr int kKeptTables = 8;
inline const TexelTables& last_tables(const TableInputs& in) {
    static TableInputs inputs[kKeptTables]{};
    static TexelTables tables[kKeptTables]{};
    static u32 made = 0;  // tables made in all (wrapping)
    static TableInputs last_inputs{};  // the last found, and its tables
    static const TexelTables* last = nullptr;
    if (last && same_inputs(in, last_inputs)) return *last;
    const int kept = made < kKeptTables ? static_cast<int>(made) : kKeptTables;
    int i = 0;
    while (i < kept && !same_inputs(in, inputs[i])) ++i;
    if (i == kept) {
        i = static_cast<int>(made++ % kKeptTables);
        make_tables(in, tables[i]);
        inputs[i] = in;
    }
    last_inputs = in;
    last = &tables[i];
    return *last;
}

// A modulated colour stage without the specular add (the renderer's flat
// textured polygons, each of its own colour): a channel's table depends on
// the texture's kind, whether the draw is opaque and that channel's diffuse
// value alone, so the tables are kept per value, as made for a diffuse grey
// of that value (red's table is apart: an opaque draw's has its 5-bit values
// where the pixel's red field lies), and only the alpha's depend on the rest.
struct ChannelTables {
    alignas(64) u8 red[32], other[32];
};
// By the texture's kind (4-4-4-4 or not), opaque and the value; made on
// first use.
ChannelTables g_channel_tables[2][2][256];
bool g_channel_made[2][2][256];
inline const ChannelTables& channel_tables(TexKind kind, bool opaque, u32 value) {
    const int four = kind == TexKind::A4R4G4B4;
    ChannelTables& c = g_channel_tables[four][opaque][value];
    if (!g_channel_made[four][opaque][value]) [[unlikely]] {
        TableInputs grey{kind, Stage::Mod, Stage::Tex, opaque, value * 0x010101u, 0, 0, 255, false, false};
        TexelTables t{};
        make_tables(grey, t);
        std::memcpy(c.red, t.r, sizeof c.red);
        std::memcpy(c.other, t.g, sizeof c.other);
        g_channel_made[four][opaque][value] = true;
    }
    return c;
}

inline TableRefs tables_for(const TableInputs& in) {
    if (in.colour == Stage::Mod && in.specular == 0) {
        TableInputs alpha = in;
        alpha.colour = Stage::Tex;
        alpha.diffuse &= 0xFF000000u;
        const TexelTables& a = last_tables(alpha);
        // The inputs read once: making a table writes memory they might lie in.
        const TexKind kind = in.kind;
        const bool opaque = in.opaque;
        const u32 diffuse = in.diffuse;
        return TableRefs{channel_tables(kind, opaque, ch(diffuse, 16)).red, channel_tables(kind, opaque, ch(diffuse, 8)).other,
                         channel_tables(kind, opaque, ch(diffuse, 0)).other, &a};
    }
    const TexelTables& t = last_tables(in);
    return TableRefs{t.r, t.g, t.b, &t};
}

// clamp8 of the diffuse (ARGB) and specular (RGB) planes' values at the
// box's top left corner, for a triangle whose colours are the same all over
// it: their values then fit 32 bits (span_fits), and >> 16 leaves them within
// 16, so the signed and unsigned saturating packs clamp them.
static_assert(offsetof(Interp, sr) == offsetof(Interp, a) + 32);
inline void base_colours(const Tri& tri, u32& diffuse, u32& specular) {
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&tri.base.a));   // a, r, g, b
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&tri.base.sr)); // sr, sg, sb, s
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(first, low)), kFrac),
                                          _mm_srai_epi32(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(second, low)), kFrac));
    // Bytes a, r, g, b, sr, sg, sb to B, G, R, A and B, G, R, 0.
    const __m128i bytes = _mm_shuffle_epi8(_mm_packus_epi16(words, words),
                                           _mm_setr_epi8(3, 2, 1, 0, 6, 5, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    diffuse = static_cast<u32>(_mm_cvtsi128_si32(bytes));
    specular = static_cast<u32>(_mm_extract_epi32(bytes, 1));
}
#else
// Without byte shuffles the tables are not read (kByteShuffle): declared for
// the code that is compiled out, never made.
template <int = 0>
TableRefs tables_for(const TableInputs& in);
template <int = 0>
void base_colours(const Tri& tri, u32& diffuse, u32& specular);
#endif

// The tables of a tabled shape as lanes: entries 0..15 and 16..31 of each
// channel, and a 1-5-5-5 texel's two alphas.
struct TableLanes {
    V r[2], g[2], b[2], a, alpha_of[2];
    u8 alpha_byte[2];  // alpha_of's value
};

// The tables of a triangle shaded by table (one colour all over it), as
// lanes.
template <TexKind K>
[[gnu::always_inline]] inline TableLanes table_lanes(const Pipe& p, const SpanDraw& d, const Tri& tri) {
    // (The planes the set leaves out, and those not read, are 0.)
    u32 diffuse, specular;
    base_colours(tri, diffuse, specular);
    TableInputs in{K,
                   d.colour,
                   d.alpha,
                   d.blend == BlendKind::None,
                   diffuse,
                   p.specular ? specular : 0,
                   d.alpha_low,
                   d.alpha_high,
                   d.alpha_test,
                   d.alpha_outside};
    const TableRefs refs = tables_for(in);
    TableLanes tables;
    // A 4-4-4-4 texel's fields have 16 values: the second half of each
    // table and the two alphas of a 1-5-5-5 texel are not read.
    for (int h = 0; h < (K == TexKind::A4R4G4B4 ? 1 : 2); ++h) {
        tables.r[h] = table_v(refs.r + 16 * h);
        tables.g[h] = table_v(refs.g + 16 * h);
        tables.b[h] = table_v(refs.b + 16 * h);
        const u8 a = refs.alpha->alpha[h];
        tables.alpha_of[h] = splat16(in.opaque ? (a ? 0xFFFF : 0) : a);
        tables.alpha_byte[h] = a;
    }
    tables.a = table_v(refs.alpha->a);
    return tables;
}

// Texels through a tabled shape's tables: `br` holds blue's entry in the low
// byte of each lane, red's in the high one; `gv` green's in the low byte
// (and, 4-4-4-4, alpha's in the high one). An opaque shape's alpha is its
// alpha test (all ones where it passes), a blended one's the alpha.
struct Tabled {
    V br, gv, alpha;
    // An opaque shape's 16-bit pixels.
    V packed() const { return or_v(br, slli16<5>(and_v(gv, splat16(0x00FF)))); }
};

template <TexKind K, bool Opaque>
[[gnu::always_inline]] inline Tabled look_up(V raw, const TableLanes& t) {
    // A byte-shuffle table has 16 entries: the 32 of a 5-bit field take
    // two, chosen by bit 4 of the index (its byte's top bit, shifted).
    const V high_bytes = splat16(0xFF00);
    Tabled x;
    if constexpr (K == TexKind::A4R4G4B4) {
        const V nibbles = splat16(0x0F0F);
        const V low = and_v(raw, nibbles), high = and_v(srli16<4>(raw), nibbles);
        x.br = select_v(high_bytes, shuffle_bytes(t.r[0], low), shuffle_bytes(t.b[0], low));
        x.gv = select_v(high_bytes, shuffle_bytes(t.a, high), shuffle_bytes(t.g[0], high));
        x.alpha = Opaque ? srai16<15>(x.gv) : srli16<8>(x.gv);
    } else {
        const V field = splat16(0x001F);
        const V index = or_v(and_v(raw, field), and_v(srli16<2>(raw), splat16(0x1F00)));
        const V upper = slli16<3>(index);
        auto look = [&](const V(&table)[2], V at, V half) __attribute__((always_inline)) {
            return select_v(half, shuffle_bytes(table[1], at), shuffle_bytes(table[0], at));
        };
        x.br = select_v(high_bytes, look(t.r, index, upper), look(t.b, index, upper));
        const V green = and_v(srli16<5>(raw), field);
        x.gv = look(t.g, green, slli16<3>(green));
        x.alpha = select_v(srai16<15>(raw), t.alpha_of[1], t.alpha_of[0]);
    }
    return x;
}

// The alpha test of a blended draw in lanes: where the alpha lies within
// [alpha_low, alpha_high], or outside it where alpha_outside.
struct AlphaRange {
    V above, below, flip;
    explicit AlphaRange(const SpanDraw& d)
        : above(splat16(d.alpha_low - 1)), below(splat16(d.alpha_high + 1)), flip(d.alpha_outside ? ones_v() : zero_v()) {}
    [[gnu::always_inline]] V passes(V a) const { return xor_v(and_v(cmpgt16(a, above), cmpgt16(below, a)), flip); }
};

// Whether alpha `a` passes a draw's alpha test (see AlphaRange).
inline bool alpha_passes_at(const SpanDraw& d, i32 a) { return (a >= d.alpha_low && a <= d.alpha_high) != d.alpha_outside; }

// A chunk's pixels `old` with shade(under) written in the lanes `pass`.
// The subtractive passes drawn as one (`subtractive`, see triangle_span)
// draw over the inverted destination and invert the result back; the lanes
// that only the inverting passes cover (`cover1`) keep their colour and
// lose the top bit.
template <class Shade>
[[gnu::always_inline]] inline V drawn_over(V old, V pass, bool subtractive, V cover1, Shade&& shade) {
    if (!subtractive) return select_v(pass, shade(old), old);
    const V low15 = splat16(0x7FFF);
    return select_v(pass, xor_v(shade(andnot_v(old, low15)), low15), select_v(cover1, and_v(old, low15), old));
}

// One chunk of a tabled shape's row: its texels `raw`, the lanes `pass` of
// the run not keyed out, written over the m pixels from dst (see
// store_run_end); `blend()` the blended draw's blend kind; `subtractive`
// and `cover1` as drawn_over reads them. Returns the lanes drawn.
template <TexKind K, bool Opaque, class Blend>
[[gnu::always_inline]] inline V tabled_chunk(const Pipe& p, const TableLanes& tl, const AlphaRange& alpha_range, bool alpha_test,
                                             V raw, V pass, u16* dst, int m, bool whole, Blend blend, bool subtractive = false,
                                             V cover1 = V{}) {
    const Tabled x = look_up<K, Opaque>(raw, tl);
    auto over = [&](V old, auto shade) __attribute__((always_inline)) { return drawn_over(old, pass, subtractive, cover1, shade); };
    if constexpr (Opaque) {
        if (alpha_test) pass = and_v(pass, x.alpha);
        if (!any_v(subtractive ? cover1 : pass)) return pass;
        const V packed = x.packed();
        store_run_end(dst, m, whole, [&](V old) __attribute__((always_inline)) {
            return over(old, [&](V) __attribute__((always_inline)) { return packed; });
        });
    } else {
        const V a = x.alpha;
        if (alpha_test) pass = and_v(pass, alpha_range.passes(a));
        if (!any_v(subtractive ? cover1 : pass)) return pass;
        const V r = srli16<8>(x.br), g = and_v(x.gv, splat16(0x00FF)), b = and_v(x.br, splat16(0x00FF));
        store_run_end(dst, m, whole, [&](V old) __attribute__((always_inline)) {
            return over(old, [&](V under) __attribute__((always_inline)) { return blend_v(p, blend(), r, g, b, a, under); });
        });
    }
    return pass;
}

// The depth buffer's values under one chunk, the m from zp in the run:
// read and written whole where the buffer has a chunk's room from zp
// (`whole`), else through a copy of the m values.
struct DepthChunk {
    u32* zp;
    int m;
    bool whole;
    alignas(32) u32 part[kLanes] = {};
    V lo, hi;
    [[gnu::always_inline]] DepthChunk(u32* at, int count, bool room) : zp(at), m(count), whole(room) {
        if (!whole)
            for (int j = 0; j < m; ++j) part[j] = zp[j];
        load_depth(whole ? zp : part, lo, hi);
    }
    // The lanes where depths z_lo, z_hi pass the test `func` (16-bit lanes).
    [[gnu::always_inline]] V passes(u32 func, V z_lo, V z_hi) const {
        return packs32(compare_u32(func, z_lo, lo), compare_u32(func, z_hi, hi));
    }
    // Writes the depths in the lanes drawn.
    [[gnu::always_inline]] void write(V drawn, V z_lo, V z_hi) {
        store_depth(whole ? zp : part, select_v(widen_lo16(drawn), z_lo, lo), select_v(widen_hi16(drawn), z_hi, hi));
        if (!whole)
            for (int j = 0; j < m; ++j) zp[j] = part[j];
    }
};

// A mapped rectangle's texel row at texel row coordinate `row_t`, addressed
// as the lanes are (clamped, else wrapped).
[[gnu::always_inline]] inline const u16* mapped_texel_row(const u16* texels, const SpanDraw& d, Address addr_v, i64 row_t) {
    i32 ty = static_cast<i32>(static_cast<u32>(row_t)) >> kFrac;
    ty = addr_v == Address::Clamp ? (ty < 0 ? 0 : ty > d.mask_v ? d.mask_v : ty) : ty & d.mask_v;
    return texels + static_cast<size_t>(ty) * static_cast<size_t>(d.pitch);
}

// The columns of a mapped rectangle's chunks (see triangle_span), the
// `chunks` of them from its left column, addressed as the lanes are.
template <bool Full>
inline void map_columns(const SpanDraw& d, const Tri& tri, int chunks, ChunkColumns* columns) {
    const bool in_pieces = d.mask_u >= 63 && tri.dx.s >= -131072 && tri.dx.s <= 131072;
    const PlaneLanes s_lanes = lanes_of(tri.dx.s);
    const V s = splat32(static_cast<u32>(tri.base.s)), mask_u = splat32(static_cast<u32>(d.mask_u));
    V s_lo = add32(s, s_lanes.lo), s_hi = add32(s, s_lanes.hi);
    for (int c = 0; c < chunks; ++c) {
        V x_lo = srai32<kFrac>(s_lo), x_hi = srai32<kFrac>(s_hi), outside = zero_v();
        address_lanes<Full>(d.addr_u, x_lo, x_hi, mask_u, outside);
        columns_of(d, x_lo, x_hi, in_pieces, columns[c]);
        s_lo = add32(s_lo, s_lanes.step);
        s_hi = add32(s_hi, s_lanes.step);
    }
}

// The rows of a tabled rectangle whose texel columns are worked out once
// (a mapped rectangle, see triangle_span: the renderer's sprites and upright
// flat quads): the row loop below with nothing else to carry, so the tables
// stay in registers. Every row reads the same chunks' columns in its own
// texel row. The same bytes as the row loop.
struct MappedRows {
    const u16* texels;
    const ChunkColumns* columns;
    i64 row_t;  // the texel row coordinate at the top row
    bool alpha_test;
};

// The test of the sprite rows besides the alpha test and the key: none, the
// depth test (the rectangle lying at one depth all over, as an upright
// sprite's corners share theirs), or the subtractive passes drawn as one.
enum class SpriteTest : u8 { None, Depth, Subtractive };

template <TexKind K, bool Opaque, SpriteTest T = SpriteTest::None>
void mapped_rows(const Target& t, const Pipe& p, const SpanDraw& d, const Tri& tri, const TableLanes& tables,
                 const MappedRows& rows) {
    const TableLanes tl = tables;
    const i32 x0 = tri.left, n = tri.right - tri.left + 1, width = t.width;
    const V tail = cmpgt16(splat16((n - 1) % kLanes + 1), iota16());  // the last chunk's lanes in the run
    const bool whole_tail = x0 + (n - 1) / kLanes * kLanes + kLanes <= width;
    const V key_value = splat16(d.key_value);
    const AlphaRange alpha_range(d);
    bool alpha_test = rows.alpha_test, key = d.key;
    // An opaque 1-5-5-5 texel passes the alpha test or not by its top bit
    // alone (its tables' alpha_byte): where both values of the bit pass
    // there is no test, where one does the test is that bit (flipped where
    // it is the clear one), and then a key whose own top bit fails keys
    // out texels that fail anyway.
    // (The subtractive passes cover the texels that fail the test, and the
    // keyed ones unless they skip those.)
    constexpr bool depth = T == SpriteTest::Depth, subtractive = T == SpriteTest::Subtractive;
    const bool invert_keyed = subtractive && p.invert_keyed;
    bool by_top = false;
    [[maybe_unused]] V top_flip = zero_v();
    if constexpr (Opaque && K == TexKind::A1R5G5B5) {
        if (alpha_test && !subtractive) {
            const bool clear = tl.alpha_byte[0] != 0, set = tl.alpha_byte[1] != 0;
            if (!clear && !set) return;
            alpha_test = false;
            by_top = clear != set;
            if (by_top) {
                top_flip = set ? zero_v() : ones_v();
                if ((d.key_value >> 15 ? set : clear) == false) key = false;
            }
        }
    }
    // `top`: the alpha test by the top bit; `blend`: a blended draw's blend
    // kind, compiled in for the renderer's semi-transparency modes.
    [[maybe_unused]] const V z = splat32(depth ? depth_value(tri.base.z) : 0);
    [[maybe_unused]] const u32 zfunc = p.zfunc;
    [[maybe_unused]] const bool zwrite = p.zwrite;
    // The texel columns that the rows read lie between the first pixel's
    // and the last one's: those of the next row's texel row are fetched
    // into the cache while a row is drawn, and that texel row is the next
    // row's.
    const i32 first_column = rows.columns[0].x[0];
    const i32 last_column = rows.columns[(n - 1) / kLanes].x[(n - 1) % kLanes];
    auto each_row = [&](auto top, auto blend) __attribute__((always_inline)) {
        i64 row_t = rows.row_t;
        const u16* texel_row = mapped_texel_row(rows.texels, d, d.addr_v, row_t);
        for (i32 y = tri.top; y <= tri.bottom; ++y) {
            row_t += tri.dy.t;
            const u16* const next_row = mapped_texel_row(rows.texels, d, d.addr_v, row_t);
            __builtin_prefetch(next_row + first_column);
            __builtin_prefetch(next_row + last_column);
            const ChunkColumns* column = rows.columns;
            u16* dst = pixel_at(t, x0, y);
            [[maybe_unused]] u32* zp = depth ? t.depth + static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0)
                                             : nullptr;
            auto chunk = [&](V cover, int m, bool whole) __attribute__((always_inline)) {
                const V raw = fetch_columns(texel_row, *column++, m);
                V pass = cover;
                if constexpr (depth || subtractive) {
                    V cover1 = cover;
                    if (key) {
                        const V keyed = cmpeq16(raw, key_value);
                        pass = andnot_v(keyed, pass);
                        if (invert_keyed) cover1 = andnot_v(keyed, cover1);
                    }
                    if constexpr (decltype(top)::value) pass = and_v(pass, xor_v(srai16<15>(raw), top_flip));
                    if constexpr (depth) {
                        DepthChunk under(zp, m, whole);
                        pass = and_v(pass, under.passes(zfunc, z, z));
                        const V drawn = tabled_chunk<K, Opaque>(p, tl, alpha_range, alpha_test, raw, pass, dst, m, whole, blend,
                                                                subtractive, cover1);
                        if (zwrite) under.write(drawn, z, z);
                        zp += kLanes;
                    } else {
                        tabled_chunk<K, Opaque>(p, tl, alpha_range, alpha_test, raw, pass, dst, m, whole, blend, subtractive, cover1);
                    }
                } else {
                    if (key) pass = andnot_v(cmpeq16(raw, key_value), pass);
                    if constexpr (decltype(top)::value) pass = and_v(pass, xor_v(srai16<15>(raw), top_flip));
                    tabled_chunk<K, Opaque>(p, tl, alpha_range, alpha_test, raw, pass, dst, m, whole, blend);
                }
            };
            i32 i = 0;
            for (; i + kLanes < n; i += kLanes, dst += kLanes) chunk(ones_v(), kLanes, true);
            chunk(tail, n - i, whole_tail);
            texel_row = next_row;
        }
    };
    using std::false_type, std::true_type, std::integral_constant;
    auto runtime_blend = [&] { return d.blend; };
    if constexpr (Opaque) {
        if constexpr (K == TexKind::A1R5G5B5)
            if (by_top) return each_row(true_type{}, runtime_blend);
    } else {
        switch (d.blend) {
            case BlendKind::Alpha: return each_row(false_type{}, integral_constant<BlendKind, BlendKind::Alpha>{});
            case BlendKind::OneSrcAlpha: return each_row(false_type{}, integral_constant<BlendKind, BlendKind::OneSrcAlpha>{});
            case BlendKind::AddAlpha: return each_row(false_type{}, integral_constant<BlendKind, BlendKind::AddAlpha>{});
            default: break;
        }
    }
    each_row(false_type{}, runtime_blend);
}

// The edge walks of a row loop, as bound_row steps them: each row's bounds
// on x (the box's, narrowed by every walk), then the walks moved to the next
// row. With AVX2 the three walks and the box step together in the four
// 64-bit lanes of one register (the box as a walk that never moves), and a
// row's bounds are the lanes' largest lower and smallest upper bound.
#if defined(__AVX2__)
class RowWalks {
public:
    RowWalks() = default;
    RowWalks(const EdgeWalk (&w)[3], int, i32 left, i32 right) {
        auto lanes = [&](i64 EdgeWalk::*field, i64 box) {
            return _mm256_setr_epi64x(w[0].*field, w[1].*field, w[2].*field, box);
        };
        q_ = lanes(&EdgeWalk::q, 0);
        r_ = lanes(&EdgeWalk::r, 0);
        s_ = lanes(&EdgeWalk::s, 1);
        dq_ = lanes(&EdgeWalk::dq, 0);
        dr_ = lanes(&EdgeWalk::dr, 0);
        to_lower_ = lanes(&EdgeWalk::to_lower, left);
        to_upper_ = lanes(&EdgeWalk::to_upper, right);
        below_s_ = _mm256_sub_epi64(s_, _mm256_set1_epi64x(1));
    }
    [[gnu::always_inline]] void next(i64& lo, i64& hi) {
        __m256i low = _mm256_add_epi64(q_, to_lower_), high = _mm256_add_epi64(q_, to_upper_);
        // Across the lanes: the pairs swapped, then the halves.
        __m256i other = _mm256_permute4x64_epi64(low, 0xB1);
        low = _mm256_blendv_epi8(low, other, _mm256_cmpgt_epi64(other, low));
        other = _mm256_permute4x64_epi64(high, 0xB1);
        high = _mm256_blendv_epi8(high, other, _mm256_cmpgt_epi64(high, other));
        other = _mm256_permute4x64_epi64(low, 0x4E);
        low = _mm256_blendv_epi8(low, other, _mm256_cmpgt_epi64(other, low));
        other = _mm256_permute4x64_epi64(high, 0x4E);
        high = _mm256_blendv_epi8(high, other, _mm256_cmpgt_epi64(high, other));
        lo = _mm_cvtsi128_si64(_mm256_castsi256_si128(low));
        hi = _mm_cvtsi128_si64(_mm256_castsi256_si128(high));
        r_ = _mm256_add_epi64(r_, dr_);
        const __m256i carry = _mm256_cmpgt_epi64(r_, below_s_);  // r >= s: all ones
        q_ = _mm256_sub_epi64(_mm256_add_epi64(q_, dq_), carry);
        r_ = _mm256_sub_epi64(r_, _mm256_and_si256(s_, carry));
    }

private:
    // Not cleared when made empty: a loop that uses the walks gives them
    // their values first.
    __m256i q_, r_, s_, below_s_, dq_, dr_, to_lower_, to_upper_;
};
#else
class RowWalks {
public:
    RowWalks() = default;
    RowWalks(const EdgeWalk (&w)[3], int bounding, i32 left, i32 right)
        : w0_(w[0]), w1_(w[1]), w2_(w[2]), third_(bounding > 2), left_(left), right_(right) {}
    [[gnu::always_inline]] void next(i64& lo, i64& hi) {
        lo = left_;
        hi = right_;
        bound_row(w0_, lo, hi);
        bound_row(w1_, lo, hi);
        if (third_) bound_row(w2_, lo, hi);
    }

private:
    EdgeWalk w0_{}, w1_{}, w2_{};
    bool third_ = false;
    i32 left_ = 0, right_ = 0;
};
#endif

// The rows of an untextured triangle whose colours change across it (the
// renderer's Gouraud polygons, often large and translucent), or of one
// colour, with one alpha all over it, no alpha test, and opaque or blended
// by a factor pair of its own: the row loop below with nothing else to carry, so the edges, the
// three colour planes and the blend stay in registers, and the chunks
// inside a row's run are written whole. The same bytes as the row loop.
struct ShadedRows {
    EdgeWalk walks[3];
    int bounding;             // the walks that bound x (two or three)
    i32 first_row, last_row;
    i64 row[3];               // red, green and blue at the left of first_row
    u32 alpha;                // the one alpha (unread when opaque)
};

// The destination's term of a blend whose destination factor f is one value
// over a triangle: mul255(widen5(d), f) for each 5-bit field d of the
// destination, 32 bytes that byte shuffles read (two tables of 16), made
// once per factor.
struct DestTerms {
    alignas(16) u8 term[32];
    bool made = false;
};
inline const u8* dest_terms(u32 f) {
    static DestTerms by_factor[256];
    DestTerms& t = by_factor[f & 255];
    if (!t.made) {
        for (u32 d = 0; d < 32; ++d) t.term[d] = static_cast<u8>(mul255(widen5(d), f & 255));
        t.made = true;
    }
    return t.term;
}

// The destination factor of a blend of one source alpha `a` (blend_v).
template <BlendKind B>
constexpr u32 dest_factor(u32 a) {
    if constexpr (B == BlendKind::OneSrcAlpha) return a;
    else if constexpr (B == BlendKind::Alpha || B == BlendKind::OneInvSrcAlpha) return 255 - a;
    else return 255;  // one
}

// blend_v of a blend whose destination factor is one value, its destination
// terms looked up (see dest_terms, `terms_lo` entries 0..15, `terms_hi`
// 16..31): red's and green's in the high and low byte of one lane, blue's
// in the low byte of another, each channel's sum saturating in its byte
// (min255 of the sum, both terms being 0..255), and the bytes' top five
// bits are the pixel's fields.
// The source's terms in those bytes (`rg` red's and green's, `b` blue's).
template <BlendKind B>
[[gnu::always_inline]] inline void source_terms(V r, V g, V b, V a, V& rg, V& b_out) {
    if constexpr (B == BlendKind::Alpha || B == BlendKind::AddAlpha) {
        r = mul255_v(r, a);
        g = mul255_v(g, a);
        b = mul255_v(b, a);
    }
    rg = or_v(slli16<8>(r), g);
    b_out = b;
}
// The pixels of source terms so placed with the destination's added.
[[gnu::always_inline]] inline V add_dest_terms(V src_rg, V src_b, V under, V terms_lo, V terms_hi) {
    // A shuffle reads an index's low four bits; bit 4, moved to the byte's
    // top bit, picks the table.
    auto look = [&](V at) __attribute__((always_inline)) {
        return select_v(slli16<3>(at), shuffle_bytes(terms_hi, at), shuffle_bytes(terms_lo, at));
    };
    const V field = splat16(0x001F);
    const V d_rg = look(or_v(and_v(srli16<5>(under), field), and_v(srli16<2>(under), splat16(0x1F00))));
    const V d_b = look(and_v(under, field));  // (its high byte looks up entry 0, which is 0)
    const V rg = adds_u8(src_rg, d_rg), bs = adds_u8(src_b, d_b);
    // Red's and green's top five bits moved into place at once: their bytes
    // times −128 and −4, summed (within 16 bits), taken from blue's.
    return sub16(srli16<3>(bs), maddubs(and_v(rg, splat16(0xF8F8)), splat16(0x80FC)));
}

// The value of a vertex colour's channel at a pixel that the triangle
// draws, from its plane's values in 32-bit lanes: clamp8 there does nothing,
// so it is left out. The pixel lies in the closed triangle, where the exact
// plane through the corners' values c × 2^16 + 2^15 stays between the
// smallest and largest of them. The plane's value at a pixel ix, iy from
// the box's top left corner (where planes() made it) is base + dx × ix +
// dy × iy, each of the three rounded to a whole number from doubles whose
// own error is far below 2^-10 (the products and differences are exact, a
// gradient within 32 bits rounds once more), so it lies within
// 0.5 + 0.5 (ix + iy) + 2^-10 of the exact value: under 2^15 where the
// target's width and height add up to at most kExactChannels, so its top
// bits are still a corner's channel or one between. (In lanes past a row's
// run the values may leave 0..255; those lanes are not written.)
inline constexpr i32 kExactChannels = 32768;
inline V inside8_v(V lo, V hi) { return packus32(srai32<kFrac>(lo), srai32<kFrac>(hi)); }

// The shading of the Gouraud rows: the pixels of a triangle's colours over
// the destination, blended by B. `Flat`: the triangle's colour is the same
// all over (flat shading, or one colour at every vertex), worked out once,
// and so is its opaque pixel or its blend's source terms.
//
// Where the blend's destination term is looked up (kByTerms) and the colours
// change, the planes' lanes alternate (alternate_lanes_of), so that one
// blend of words takes a channel's bits 16..31 back to pixel order, and red's
// plane is kept times 256 (wrapping, as every plane: its bits 24..31 are its
// channel): a blend of bytes puts red beside green (whose bits 24..31 are 0
// where the channel is 0..255) in the high half of a lane, the source's
// red and green term of a pixel. The lanes past a row's run hold anything.
template <BlendKind B, bool Flat>
struct ShadedPixels {
    // Where the lanes have byte shuffles, the blend's destination term by
    // table.
    static constexpr bool kByTerms = kByteShuffle && B != BlendKind::None;
    static constexpr bool kAlternate = kByTerms && !Flat;
    // The lane offsets of a channel's plane (0 red, 1 green, 2 blue), and
    // its value `v` at a row's left as the lanes hold it.
    static PlaneLanes lanes(int channel, i64 d) {
        if constexpr (kAlternate) return alternate_lanes_of(channel == 0 ? d * 256 : d);
        else return lanes_of(d);
    }
    static u32 at_left(int channel, i64 v) { return static_cast<u32>(v) << (kAlternate && channel == 0 ? 8 : 0); }
    V a;
    [[maybe_unused]] V terms_lo{}, terms_hi{};
    [[maybe_unused]] V flat_r{}, flat_g{}, flat_b{}, flat_rg{}, flat_bs{}, flat_pixel{};
    // `rgb`: red, green and blue (the planes' values anywhere when Flat).
    [[gnu::always_inline]] ShadedPixels(u32 alpha, const i64 (&rgb)[3]) : a(splat16(static_cast<int>(alpha))) {
        if constexpr (kByTerms) {
            const u8* terms = dest_terms(dest_factor<B>(alpha));
            terms_lo = table_v(terms);
            terms_hi = table_v(terms + 16);
        }
        if constexpr (Flat) {
            flat_r = splat16(static_cast<int>(clamp8(rgb[0])));
            flat_g = splat16(static_cast<int>(clamp8(rgb[1])));
            flat_b = splat16(static_cast<int>(clamp8(rgb[2])));
            if constexpr (kByTerms) source_terms<B>(flat_r, flat_g, flat_b, a, flat_rg, flat_bs);
            else if constexpr (B == BlendKind::None) flat_pixel = pack555(flat_r, flat_g, flat_b);
        }
    }
    // The pixels over `under` (unread when opaque) of the colours whose
    // plane values are in the 32-bit lanes (unread when Flat).
    [[gnu::always_inline]] V over(const Pipe& p, V under, V r_lo, V r_hi, V g_lo, V g_hi, V b_lo, V b_hi) const {
        if constexpr (Flat && kByTerms) {
            return add_dest_terms(flat_rg, flat_bs, under, terms_lo, terms_hi);
        } else if constexpr (Flat && B == BlendKind::None) {
            return flat_pixel;
        } else if constexpr (Flat) {
            return blend_v(p, B, flat_r, flat_g, flat_b, a, under);
        } else if constexpr (kByTerms) {
            const V b = high_halves(b_lo, b_hi);
            if constexpr (B == BlendKind::Alpha || B == BlendKind::AddAlpha) {
                V rg, bs;
                source_terms<B>(srli16<8>(high_halves(r_lo, r_hi)), high_halves(g_lo, g_hi), b, a, rg, bs);
                return add_dest_terms(rg, bs, under, terms_lo, terms_hi);
            } else {
                const V red = splat32(0xFF000000u);
                return add_dest_terms(high_halves(select_v(red, r_lo, g_lo), select_v(red, r_hi, g_hi)), b, under, terms_lo,
                                      terms_hi);
            }
        } else {
            return blend_v(p, B, inside8_v(r_lo, r_hi), inside8_v(g_lo, g_hi), inside8_v(b_lo, b_hi), a, under);
        }
    }
};

// The colour planes' values at the left of each row's run of the Gouraud
// rows, as a ShadedPixels' lanes hold them (wrapping 32-bit arithmetic, as
// the lanes step them): from the values at the box's left column, stepped
// from row to row. With AVX2 the three channels work in the 32-bit lanes
// of one register.
template <class Px>
class RowColours {
public:
    RowColours(const Tri& tri, const i64 (&row)[3])
#if defined(__AVX2__)
        : row_(three(row[0], row[1], row[2])), dx_(three(tri.dx.r, tri.dx.g, tri.dx.b)), dy_(three(tri.dy.r, tri.dy.g, tri.dy.b)) {
    }
#else
        : row_{row[0], row[1], row[2]}, dx_{tri.dx.r, tri.dx.g, tri.dx.b}, dy_{tri.dy.r, tri.dy.g, tri.dy.b} {
    }
#endif
    // Red, green and blue in every lane, `ix` columns right of the box's left.
    [[gnu::always_inline]] void at(i32 ix, V& r, V& g, V& b) const {
#if defined(__AVX2__)
        const __m128i v = _mm_add_epi32(row_, _mm_mullo_epi32(dx_, _mm_set1_epi32(ix)));
        r = splat_lane32<0>(v);
        g = splat_lane32<1>(v);
        b = splat_lane32<2>(v);
#else
        r = splat32(Px::at_left(0, row_[0] + dx_[0] * ix));
        g = splat32(Px::at_left(1, row_[1] + dx_[1] * ix));
        b = splat32(Px::at_left(2, row_[2] + dx_[2] * ix));
#endif
    }
    [[gnu::always_inline]] void next_row() {
#if defined(__AVX2__)
        row_ = _mm_add_epi32(row_, dy_);
#else
        for (int c = 0; c < 3; ++c) row_[c] += dy_[c];
#endif
    }

private:
#if defined(__AVX2__)
    static __m128i three(i64 r, i64 g, i64 b) {
        return _mm_setr_epi32(static_cast<int>(Px::at_left(0, r)), static_cast<int>(Px::at_left(1, g)),
                              static_cast<int>(Px::at_left(2, b)), 0);
    }
    __m128i row_, dx_, dy_;
#else
    i64 row_[3], dx_[3], dy_[3];
#endif
};

template <BlendKind B, bool Flat>
void shaded_rows(const Target& t, const Pipe& p, const Tri& tri, const ShadedRows& s) {
    ++g_shaded_triangles;
    using Px = ShadedPixels<B, Flat>;
    const PlaneLanes lr = Px::lanes(0, tri.dx.r), lg = Px::lanes(1, tri.dx.g), lb = Px::lanes(2, tri.dx.b);
    const Px px(s.alpha, s.row);
    const i32 width = t.width;
    // A run's last chunk past the target's right edge lies in the target's
    // memory where a row follows: read and written whole there too, the
    // pixels it takes from that row rewritten unchanged.
    const i32 spill_rows = width >= kLanes ? t.height - 1 : 0;
    RowColours<Px> colours(tri, s.row);
    const i32 left = tri.left;
    RowWalks walks(s.walks, s.bounding, left, tri.right);
    u8* row = reinterpret_cast<u8*>(pixel_at(t, 0, s.first_row));
    for (i32 y = s.first_row; y <= s.last_row; ++y, row += t.pitch, colours.next_row()) {
        i64 lo, hi;
        walks.next(lo, hi);
        if (lo > hi) continue;
        const i32 x0 = static_cast<i32>(lo), n = static_cast<i32>(hi - lo + 1);
        V r_lo{}, r_hi{}, g_lo{}, g_hi{}, b_lo{}, b_hi{};
        if constexpr (!Flat) {
            V vr, vg, vb;
            colours.at(x0 - left, vr, vg, vb);
            r_lo = add32(vr, lr.lo), r_hi = add32(vr, lr.hi), g_lo = add32(vg, lg.lo), g_hi = add32(vg, lg.hi);
            b_lo = add32(vb, lb.lo), b_hi = add32(vb, lb.hi);
        }
        auto shade = [&](V under) __attribute__((always_inline)) { return px.over(p, under, r_lo, r_hi, g_lo, g_hi, b_lo, b_hi); };
        auto step = [&] __attribute__((always_inline)) {
            if constexpr (!Flat) {
                r_lo = add32(r_lo, lr.step);
                r_hi = add32(r_hi, lr.step);
                g_lo = add32(g_lo, lg.step);
                g_hi = add32(g_hi, lg.step);
                b_lo = add32(b_lo, lb.step);
                b_hi = add32(b_hi, lb.step);
            }
        };
        u16* dst = reinterpret_cast<u16*>(row) + x0;
        if constexpr (B != BlendKind::None) {
            // Blended, every chunk reads its pixels: one loop over them
            // all, the last one's lanes past the run rewritten unchanged
            // (or, at the right edge of the target's last row, its pixels
            // copied through: where fewer than `tight` are left; a copy of
            // the loop of its own, so that the row loop keeps its values in
            // registers).
            auto chunks = [&](auto last_row) __attribute__((always_inline)) {
                [[maybe_unused]] const i32 tight = n + kLanes - (width - x0);
                for (i32 rest = n;; rest -= kLanes, dst += kLanes) {
                    const V cover = cmpgt16(splat16(rest), iota16());
                    auto over = [&](V old) __attribute__((always_inline)) { return select_v(cover, shade(old), old); };
                    if (decltype(last_row)::value && rest < tight) store_run_end(dst, rest < kLanes ? rest : kLanes, false, over);
                    else store_v(dst, over(load_v(dst)));
                    if (rest <= kLanes) break;
                    step();
                }
            };
            if (y < spill_rows) [[likely]] chunks(std::false_type{});
            else chunks(std::true_type{});
            continue;
        }
        i32 i = 0;
        for (; i + kLanes <= n; i += kLanes, dst += kLanes) {
            store_v(dst, shade(zero_v()));
            step();
        }
        if (i == n) continue;
        // The run's last chunk: its lanes past the run rewritten unchanged
        // (or, at the right edge of the target's last row, its pixels
        // copied through). The chunk is shaded before either way of
        // writing it, so that its planes need not be kept for both.
        const int m = n - i;
        const V cover = cmpgt16(splat16(m), iota16());
        const V opaque = shade(zero_v());
        store_run_end(dst, m, x0 + i + kLanes <= width || y < spill_rows,
                      [&](V old) __attribute__((always_inline)) { return select_v(cover, opaque, old); });
    }
}

// A triangle no wider than the lanes drawn a chunk a row from the box's
// left column: its pixels in each row are those where every edge function
// holds (E − bias ≥ 0), tested in the lanes instead of walking the edges.
// Where E − bias fits 32 bits over the box's rows and the lanes' columns (it
// is linear, so at their corners), the lanes step it exactly. A rectangle's
// pixels are its box.
struct ChunkEdges {
    struct Lanes {
        V lo, hi, step;  // E − bias at the row's lanes; its change per row
    };
    Lanes e[3];
    int tested = 0;  // the first of e
    // The lanes outside the triangle in this row (all ones), and the edges
    // moved to the next row.
    [[gnu::always_inline]] V next_row() {
        if (tested == 0) return zero_v();  // a rectangle
        V any_lo = e[0].lo, any_hi = e[0].hi;
        e[0].lo = add32(e[0].lo, e[0].step);
        e[0].hi = add32(e[0].hi, e[0].step);
        if (tested > 1) {
            any_lo = or_v(any_lo, e[1].lo);
            any_hi = or_v(any_hi, e[1].hi);
            e[1].lo = add32(e[1].lo, e[1].step);
            e[1].hi = add32(e[1].hi, e[1].step);
            if (tested > 2) {
                any_lo = or_v(any_lo, e[2].lo);
                any_hi = or_v(any_hi, e[2].hi);
                e[2].lo = add32(e[2].lo, e[2].step);
                e[2].hi = add32(e[2].hi, e[2].step);
            }
        }
        return packs32(srai32<31>(any_lo), srai32<31>(any_hi));
    }
};

// The edges of a triangle drawn a chunk a row; false when it is wider than
// the lanes or its edge functions leave 32 bits there.
[[gnu::always_inline]] inline bool chunk_edges_of(const Tri& tri, ChunkEdges& out) {
    if (tri.right - tri.left >= kLanes) return false;
    out.tested = 0;
    if (tri.rect) return true;
    // A triangle less than kNear subpixels across each way (each edge's
    // a and b below it) needs no test: the box's rows lie within its
    // height of every corner and the lanes' columns within its width
    // and the lanes', so |E| < 2 kNear (kNear + kLanes × kSub) < 2^30.
    // (|v| < kNear when v + kNear − 1, as unsigned, is below 2 kNear − 1;
    // all six at once by their bits, kNear a power of two, which lets
    // |v| = kNear through as well: the bound still holds.)
    constexpr i64 kNear = i64(1) << 14;
    u64 bits = 0;
    for (const Edge& e : tri.e) bits |= static_cast<u64>(e.a + (kNear - 1)) | static_cast<u64>(e.b + (kNear - 1));
    const bool small = bits < static_cast<u64>(2 * kNear);
    // An edge along a row or a column holds all over the box, which lies
    // on its inner side (see box_of), and fails only in lanes past the
    // box, which are not drawn: only the other edges are tested.
    int tested = 0;
    for (const Edge& e : tri.e) {
        if (e.a == 0 || e.b == 0) continue;
        const i64 first = e.b * (i64(tri.top) * kSub - e.ya) + e.a * (i64(tri.left) * kSub - e.xa) - e.bias;
        if (!small) {
            const i64 across = e.a * kSub * (kLanes - 1), down = e.b * kSub * (tri.bottom - tri.top);
            if (!fits32(first + min_i64(across, 0) + min_i64(down, 0)) || !fits32(first + max_i64(across, 0) + max_i64(down, 0)))
                return false;
        }
        const PlaneLanes across = lanes_of(e.a * kSub);
        const V at_left = splat32(static_cast<u32>(first));
        out.e[tested++] = ChunkEdges::Lanes{add32(at_left, across.lo), add32(at_left, across.hi), splat32(static_cast<u32>(e.b * kSub))};
    }
    out.tested = tested;
    return true;
}

// The rows of an untextured triangle no wider than the lanes that the
// Gouraud rows would draw (see shaded_rows): one chunk a row from the box's
// left column (see ChunkEdges), its colours stepped from row to row by
// their change per row; none of the row loop's set-up. The same bytes as
// the row loop. False, having drawn nothing, where the edges leave 32 bits
// in the box.
template <BlendKind B, bool Flat>
bool shaded_chunk_rows(const Target& t, const Pipe& p, const Tri& tri, u32 alpha) {
    ChunkEdges edges;
    if (!chunk_edges_of(tri, edges)) return false;
    ++g_shaded_triangles;
    using Px = ShadedPixels<B, Flat>;
    const Px px(alpha, {tri.base.r, tri.base.g, tri.base.b});
    const i32 n = tri.right - tri.left + 1;
    const V in_box = cmpgt16(splat16(n), iota16());
    const bool whole = tri.left + kLanes <= t.width;
    // The colours' values in the row's lanes, and their change per row.
    [[maybe_unused]] V r_lo{}, r_hi{}, g_lo{}, g_hi{}, b_lo{}, b_hi{}, dr{}, dg{}, db{};
    if constexpr (!Flat) {
        auto start = [](int channel, i64 base, i64 dx, i64 dy, V& lo, V& hi, V& down) __attribute__((always_inline)) {
            const PlaneLanes across = Px::lanes(channel, dx);
            const V v = splat32(Px::at_left(channel, base));
            lo = add32(v, across.lo);
            hi = add32(v, across.hi);
            down = splat32(Px::at_left(channel, dy));
        };
        start(0, tri.base.r, tri.dx.r, tri.dy.r, r_lo, r_hi, dr);
        start(1, tri.base.g, tri.dx.g, tri.dy.g, g_lo, g_hi, dg);
        start(2, tri.base.b, tri.dx.b, tri.dy.b, b_lo, b_hi, db);
    }
    u8* row = reinterpret_cast<u8*>(pixel_at(t, tri.left, tri.top));
    const i32 pitch = t.pitch;
    for (i32 y = tri.top; y <= tri.bottom; ++y, row += pitch) {
        const V cover = andnot_v(edges.next_row(), in_box);
        if (any_v(cover))
            store_run_end(reinterpret_cast<u16*>(row), n, whole, [&](V old) __attribute__((always_inline)) {
                return select_v(cover, px.over(p, old, r_lo, r_hi, g_lo, g_hi, b_lo, b_hi), old);
            });
        if constexpr (!Flat) {
            r_lo = add32(r_lo, dr);
            r_hi = add32(r_hi, dr);
            g_lo = add32(g_lo, dg);
            g_hi = add32(g_hi, dg);
            b_lo = add32(b_lo, db);
            b_hi = add32(b_hi, db);
        }
    }
    return true;
}

// Calls f with a blend kind that has Gouraud rows of its own (see
// shaded_rows), as a constant, and returns what it returns; false for the
// others.
template <class F>
[[gnu::always_inline]] inline bool by_shaded_blend(BlendKind b, F&& f) {
    using std::integral_constant;
    switch (b) {
        case BlendKind::None: return f(integral_constant<BlendKind, BlendKind::None>{});
        case BlendKind::Alpha: return f(integral_constant<BlendKind, BlendKind::Alpha>{});
        case BlendKind::Add: return f(integral_constant<BlendKind, BlendKind::Add>{});
        case BlendKind::AddAlpha: return f(integral_constant<BlendKind, BlendKind::AddAlpha>{});
        case BlendKind::OneSrcAlpha: return f(integral_constant<BlendKind, BlendKind::OneSrcAlpha>{});
        case BlendKind::OneInvSrcAlpha: return f(integral_constant<BlendKind, BlendKind::OneInvSrcAlpha>{});
        default: return false;
    }
}

// Whether a triangle's texels may be read a row piece at a time (see
// fetch_texels): its texel coordinates advance by at most two texels a pixel
// and the texture is wide and tall enough for the pieces.
inline bool texel_rows_fit(const SpanDraw& d, const Tri& tri) {
    return d.mask_u >= 63 && d.mask_v >= 31 && tri.dx.s >= -131072 && tri.dx.s <= 131072 && tri.dx.t >= -131072 &&
           tri.dx.t <= 131072;
}

// The rows of a tabled triangle no wider than the lanes (see triangle_span),
// without the depth test, border addressing and the subtractive passes: one
// chunk a row from the box's left column (see ChunkEdges), its place and
// texel coordinates stepped from row to row; the row loop below with nothing
// else to carry, and none of its set-up. The same bytes as the row loop.
// False, having drawn nothing, where the edges leave 32 bits in the box.
template <TexKind K, bool Opaque>
bool chunk_rows(const Target& t, const Pipe& p, const SpanDraw& d, const Tri& tri, bool alpha_test) {
    ChunkEdges edges;
    if (!chunk_edges_of(tri, edges)) return false;
    const TableLanes tl = table_lanes<K>(p, d, tri);
    const i32 n = tri.right - tri.left + 1;
    const V in_box = cmpgt16(splat16(n), iota16());
    const bool whole = tri.left + kLanes <= t.width;
    const PlaneLanes s_lanes = lanes_of(tri.dx.s), t_lanes = lanes_of(tri.dx.t);
    const V s = splat32(static_cast<u32>(tri.base.s)), tc = splat32(static_cast<u32>(tri.base.t));
    V s_lo = add32(s, s_lanes.lo), s_hi = add32(s, s_lanes.hi), t_lo = add32(tc, t_lanes.lo), t_hi = add32(tc, t_lanes.hi);
    const V ds = splat32(static_cast<u32>(tri.dy.s)), dt = splat32(static_cast<u32>(tri.dy.t));
    const u16* const texels = reinterpret_cast<const u16*>(p.tex->pixels);
    const V mask_u = splat32(static_cast<u32>(d.mask_u)), mask_v = splat32(static_cast<u32>(d.mask_v));
    const V wrap = splat32(static_cast<u32>(d.mask_u) << 16 | static_cast<u32>(d.mask_v));
    const V pitch_pair = splat32(static_cast<u32>(d.pitch) | 1u << 16);
    const bool by_rows = texel_rows_fit(d, tri);
    const V key_value = splat16(d.key_value);
    const AlphaRange alpha_range(d);
    const Address addr_u = d.addr_u, addr_v = d.addr_v;
    const bool key = d.key;
    u8* row = reinterpret_cast<u8*>(pixel_at(t, tri.left, tri.top));
    const i32 pitch = t.pitch;
    // Coordinates that wrap both ways (border addressing reads as wrapping
    // here) are cut to the texture together (see fetch_wrapped).
    auto rows = [&](auto wrapped) __attribute__((always_inline)) {
        for (i32 y = tri.top; y <= tri.bottom; ++y, row += pitch, s_lo = add32(s_lo, ds), s_hi = add32(s_hi, ds),
                 t_lo = add32(t_lo, dt), t_hi = add32(t_hi, dt)) {
            const V cover = andnot_v(edges.next_row(), in_box);
            if (!any_v(cover)) continue;
            V raw;
            if constexpr (decltype(wrapped)::value) {
                raw = fetch_wrapped(texels, d, pitch_pair, wrap, s_lo, s_hi, t_lo, t_hi, n, by_rows);
            } else {
                V x_lo = srai32<kFrac>(s_lo), x_hi = srai32<kFrac>(s_hi), y_lo = srai32<kFrac>(t_lo), y_hi = srai32<kFrac>(t_hi);
                V outside = zero_v();  // not read: no border addressing
                address_lanes<false>(addr_u, x_lo, x_hi, mask_u, outside);
                address_lanes<false>(addr_v, y_lo, y_hi, mask_v, outside);
                raw = fetch_texels(texels, d, pitch_pair, x_lo, x_hi, y_lo, y_hi, n, by_rows);
            }
            const V pass = key ? andnot_v(cmpeq16(raw, key_value), cover) : cover;
            tabled_chunk<K, Opaque>(p, tl, alpha_range, alpha_test, raw, pass, reinterpret_cast<u16*>(row), n, whole,
                                    [&] { return d.blend; });
        }
    };
    if (addr_u != Address::Clamp && addr_v != Address::Clamp) rows(std::true_type{});
    else rows(std::false_type{});
    return true;
}

// Draws one triangle, or rectangle, on the span path (the texture's kind
// compiled in; `Full`: the depth test, border addressing and the
// subtractive passes may be used, else none of them is). The caller has
// checked that the planes fit 32-bit lanes.
// The planes stepped are those of the set S, known when compiling (the
// draw's own planes are among them; the others are 0 throughout, as the
// set-up leaves them).
template <TexKind K, bool Full, PlaneSet S>
void triangle_span(const Target& t, const Pipe& p, const SpanDraw& d, const Tri& tri) {
    constexpr u32 read = kPlaneSetMask[S];
    auto planes = [&](auto&& f) __attribute__((always_inline)) { for_planes(read, f); };
    const i64 bw = tri.right - tri.left, bh = tri.bottom - tri.top;
    // Colours that do not change along a row (flat shading, one colour per
    // triangle) are worked out once per row, and once per triangle when
    // they do not change at all.
    bool row_constant = true, tri_constant = true;
    if (!tri.one_colour) {
        planes([&](auto c) {
            row_constant = row_constant && tri.dx.*kPlane[c] == 0;
            tri_constant = tri_constant && tri.dy.*kPlane[c] == 0;
        });
        tri_constant = tri_constant && row_constant;
    }
    // A diffuse alpha the same all over the triangle (the drawers give every
    // vertex of a draw one alpha) is worked out once, whatever its colours do.
    const bool one_alpha = (read & kDiffuseAlpha) && tri.dx.a == 0 && tri.dy.a == 0;
    auto stepped = [&](auto c) __attribute__((always_inline)) { return !(c == 0 && one_alpha); };
    const bool depth = Full && p.depth && t.depth;
    const bool subtractive = Full && p.subtractive;
    // Where the pixels' alpha is that diffuse alpha, the alpha test comes out
    // the same at every pixel: it is decided here (the subtractive passes
    // still cover the pixels that fail it).
    bool alpha_test = d.alpha_test;
    if (alpha_test && one_alpha && d.alpha == Stage::Diff && !subtractive) {
        const i32 a = static_cast<i32>(clamp8(tri.base.a));
        if (!alpha_passes_at(d, a)) return;
        alpha_test = false;
    }
    // An untextured triangle no wider than the lanes that the Gouraud rows
    // would draw (see shaded_rows: the stage passes the diffuse colour, one
    // alpha all over it or opaque, no alpha test, a blend of its own) takes
    // rows of its own before anything else is made.
    if constexpr (kSpanShapes && K == TexKind::None && !Full && S == kPlanesDiffuse) {
        if (tri.right - tri.left < kLanes && d.colour == Stage::Diff && d.alpha == Stage::Diff && !p.specular && !alpha_test &&
            (one_alpha || d.blend == BlendKind::None) && t.width + t.height <= kExactChannels) {
            const u32 alpha = one_alpha ? clamp8(tri.base.a) : 0;
            auto narrow = [&](auto flat) __attribute__((always_inline)) {
                return by_shaded_blend(d.blend, [&](auto blend) __attribute__((always_inline)) {
                    return shaded_chunk_rows<decltype(blend)::value, decltype(flat)::value>(t, p, tri, alpha);
                });
            };
            if (tri_constant ? narrow(std::true_type{}) : narrow(std::false_type{})) return;
        }
    }
    // A triangle of one colour no wider than the lanes, shaded by table
    // (see TexelTables), takes rows of its own before anything else is made
    // (an upright rectangle takes the mapped rows below).
    if constexpr (kSpanShapes && kByteShuffle && K != TexKind::None && !Full) {
        if (tri.right - tri.left < kLanes && tri_constant && d.colour != Stage::Generic && d.alpha != Stage::Generic &&
            !(tri.rect && tri.dx.t == 0 && tri.dy.s == 0) &&
            (d.blend == BlendKind::None ? chunk_rows<K, true>(t, p, d, tri, alpha_test) : chunk_rows<K, false>(t, p, d, tri, alpha_test)))
            return;
    }
    // An upright sprite of one colour shaded by table takes the sprite rows
    // (see mapped_rows) before anything else is made; with the depth test,
    // one at one depth all over, and not as the subtractive passes.
    const bool bordered = Full && (d.addr_u == Address::Border || d.addr_v == Address::Border);
    const int rect_chunks = tri.rect ? (tri.right - tri.left + kLanes) / kLanes : 0;
    const bool mapped = K != TexKind::None && tri.rect && tri.dx.t == 0 && tri.dy.s == 0 && !bordered &&
                        rect_chunks <= kMappedChunks;
    if constexpr (kSpanShapes && kByteShuffle && K != TexKind::None) {
        if (mapped && tri_constant && d.colour != Stage::Generic && d.alpha != Stage::Generic &&
            (!depth || (!subtractive && tri.dx.z == 0 && tri.dy.z == 0))) {
            ChunkColumns* const columns = mapped_columns();
            map_columns<Full>(d, tri, rect_chunks, columns);
            const TableLanes tables = table_lanes<K>(p, d, tri);
            const MappedRows rows{reinterpret_cast<const u16*>(p.tex->pixels), columns, tri.base.t, alpha_test};
            auto draw = [&](auto test) __attribute__((always_inline)) {
                if (d.blend == BlendKind::None) mapped_rows<K, true, decltype(test)::value>(t, p, d, tri, tables, rows);
                else mapped_rows<K, false, decltype(test)::value>(t, p, d, tri, tables, rows);
            };
            using std::integral_constant;
            if constexpr (Full) {
                if (subtractive) return draw(integral_constant<SpriteTest, SpriteTest::Subtractive>{});
                if (depth) return draw(integral_constant<SpriteTest, SpriteTest::Depth>{});
            }
            return draw(integral_constant<SpriteTest, SpriteTest::None>{});
        }
    }
    // Only the planes read are stepped; colours not read stay 0.
    PlaneLanes lanes[kColourPlanes];
    i64 row[kColourPlanes];
    V colour[kColourPlanes], lane_lo[kColourPlanes], lane_hi[kColourPlanes];
    // The colours of planes not read are 0; the stepping state of a plane is
    // only touched where it is read, and where it changes along the rows.
    for_planes(0x7F, [&](auto c) { colour[c] = zero_v(); });
    planes([&](auto c) {
        row[c] = tri.base.*kPlane[c];
        if (!row_constant) {
            lanes[c] = lanes_of(tri.dx.*kPlane[c]);
            lane_lo[c] = lane_hi[c] = zero_v();
        }
    });
    if (one_alpha) colour[0] = splat16(static_cast<int>(clamp8(tri.base.a)));
    const bool depth_lanes = depth && plane_fits32(tri.base.z, tri.dx.z, tri.dy.z, bw, bh);
    const PlaneLanes z_lanes = depth_lanes ? lanes_of(tri.dx.z) : PlaneLanes{};
    PlaneLanes s_lanes{}, t_lanes{};
    if constexpr (K != TexKind::None) {
        s_lanes = lanes_of(tri.dx.s);
        t_lanes = lanes_of(tri.dx.t);
    }
    i64 row_s = tri.base.s, row_t = tri.base.t, row_z = tri.base.z;
    const V iota = iota16();
    const Quad white = splat_argb(0xFFFFFFFFu);
    const u16* const texels = K != TexKind::None ? reinterpret_cast<const u16*>(p.tex->pixels) : nullptr;
    const V mask_u = splat32(static_cast<u32>(d.mask_u)), mask_v = splat32(static_cast<u32>(d.mask_v));
    const V pitch_pair = splat32(static_cast<u32>(d.pitch) | 1u << 16);
    const V key_value = splat16(d.key_value);
    const AlphaRange alpha_range(d);
    // Texels may be read a row piece at a time where a chunk's texel
    // coordinates advance by at most two texels a pixel (see fetch_texels).
    [[maybe_unused]] const bool by_rows = K != TexKind::None && !bordered && texel_rows_fit(d, tri);
    // A rectangle whose texel column depends on x alone and texel row on y
    // alone (an upright sprite, tile or quad): its chunks' columns are
    // worked out once, and each row reads them in its own texel row.
    ChunkColumns* const columns = mapped ? mapped_columns() : nullptr;
    if constexpr (K != TexKind::None)
        if (mapped) map_columns<Full>(d, tri, rect_chunks, columns);

    // A triangle no wider than the lanes is drawn a chunk a row from the
    // box's left column (see ChunkEdges).
    ChunkEdges chunk_edges;
    auto narrow_edges = [&]() __attribute__((always_inline)) { return chunk_edges_of(tri, chunk_edges); };
    const bool tabled = kSpanShapes && kByteShuffle && K != TexKind::None && tri_constant && d.colour != Stage::Generic &&
                        d.alpha != Stage::Generic;
    // (Without the tests, those drawn a chunk a row took their own rows above.)
    const bool tabled_narrow = Full && tabled && narrow_edges();
    // Elsewhere each row's run is bounded by walking the edges, from the
    // rows where the flat edges hold (outside them there are no pixels).
    i32 first_row = tri.top, last_row = tri.bottom;
    // The edges that bound x come first; a triangle has two or three.
    EdgeWalk walks[3];
    int bounding = 0;
    RowWalks row_walks;  // the walks as the row loop steps them
    auto walk_edges = [&]() __attribute__((always_inline)) {
        walks[0] = walks[1] = walks[2] = kNoWalk;
        if (!tri.rect) {
            for (const Edge& e : tri.e) rows_of(e, tri.top, first_row, last_row);
            for (const Edge& e : tri.e)
                if (e.a != 0) walks[bounding++] = walk_of(e, first_row);
        }
        if (first_row > last_row) return false;
        if (first_row != tri.top) {
            const i64 skipped = first_row - tri.top;
            if (!tri_constant) planes([&](auto c) { row[c] += tri.dy.*kPlane[c] * skipped; });
            row_s += tri.dy.s * skipped;
            row_t += tri.dy.t * skipped;
            row_z += tri.dy.z * skipped;
        }
        row_walks = RowWalks(walks, bounding, tri.left, tri.right);
        return true;
    };
    // The draw's settings that the loop tests, read once.
    const bool key = d.key, invert_keyed = subtractive && p.invert_keyed;
    const Address addr_u = d.addr_u, addr_v = d.addr_v;
    const u32 zfunc = p.zfunc;
    const bool zwrite = p.zwrite;
    const i32 width = t.width;
    // The tables of a tabled shape, as lanes.
    TableLanes tables;
    // The row loop, compiled once per shape (see KnownShape), and for some
    // shapes once more for a triangle no wider than the lanes (see rows):
    // each of its rows is one chunk, and the loop keeps nothing for a second.
    auto row_loop = [&](auto shape, auto chunk_a_row) __attribute__((always_inline)) {
        using Sh = decltype(shape);
        constexpr bool kOneChunk = decltype(chunk_a_row)::value;
        constexpr u32 used = shape_planes<Sh>(read);
        auto used_planes = [&](auto&& f) __attribute__((always_inline)) { for_planes(used, f); };
        const Stage colour_stage = Sh::known ? Sh::colour : d.colour;
        const Stage alpha_stage = Sh::known ? Sh::alpha : d.alpha;
        const bool specular = Sh::known ? Sh::specular : p.specular;
        [[maybe_unused]] const BlendKind blend = Sh::opaque ? BlendKind::None : d.blend;
        // The texture factor is read by the generic stage alone, the border
        // colour by bordered draws alone.
        const Quad factor = Sh::known ? Quad{} : splat_argb(d.factor);
        const Quad border = bordered ? splat_argb(d.border) : Quad{};
        // Colours the same all over, once (the tabled shapes read none).
        if (tri_constant) used_planes([&](auto c) { colour[c] = splat16(static_cast<int>(clamp8(row[c]))); });
        // One chunk: the lanes of the box's columns.
        [[maybe_unused]] const V in_box = cmpgt16(splat16(tri.right - tri.left + 1), iota);
        // The value written over `old`: the blend where the pixel is drawn,
        // else `old` (see the subtractive passes below).
        // An opaque untextured triangle of one colour, without tests, writes
        // one 16-bit value over each row's run (see fill_run). A one-chunk
        // row is the box's, its pixels picked by the edge functions: it keeps
        // the masked store below.
        constexpr bool kFillShape =
            !kOneChunk && K == TexKind::None && Sh::known && Sh::opaque && Sh::colour == Stage::Diff;
        const bool fill = kFillShape && tri_constant && !alpha_test && !depth && !subtractive;
        [[maybe_unused]] V fill_value = zero_v();
        if (fill) {
            V r = colour[1], g = colour[2], b = colour[3];
            if (Sh::specular) {
                r = min255(add16(r, colour[4]));
                g = min255(add16(g, colour[5]));
                b = min255(add16(b, colour[6]));
            }
            fill_value = pack555(r, g, b);
        }
        // A tabled shape's pixels where a bordered draw reads the border
        // colour: its stage result, one for the whole triangle (a blended
        // draw's channels, an opaque one's 16-bit pixel and whether it passes
        // the alpha test, all ones or 0).
        [[maybe_unused]] Quad border_shade{};
        [[maybe_unused]] V border_packed = zero_v(), border_passes = zero_v();
        if constexpr (Sh::tabled) {
            if (bordered) {
                u32 diffuse, specular_colour;
                base_colours(tri, diffuse, specular_colour);
                if (!p.specular) specular_colour = 0;
                auto channel = [&](int shift) {
                    const u32 c = stage_value(d.colour, ch(d.border, shift), ch(diffuse, shift)) + ch(specular_colour, shift);
                    return c < 255 ? c : 255;
                };
                const u32 r = channel(16), g = channel(8), b = channel(0);
                const u32 a = stage_value(d.alpha, d.border >> 24, diffuse >> 24);
                border_shade = Quad{splat16(static_cast<int>(a)), splat16(static_cast<int>(r)), splat16(static_cast<int>(g)),
                                    splat16(static_cast<int>(b))};
                border_packed = splat16(static_cast<int>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
                border_passes = !alpha_test || alpha_passes_at(d, static_cast<i32>(a)) ? ones_v() : zero_v();
            }
        }
        // One chunk a row: each row's chunk starts at the box's left column,
        // so its place in the target and its texel coordinates step from row
        // to row by constants (wrapping in 32 bits as the lanes do).
        [[maybe_unused]] u8* one_row = nullptr;
        [[maybe_unused]] V one_s_lo{}, one_s_hi{}, one_t_lo{}, one_t_hi{}, one_ds{}, one_dt{};
        if constexpr (kOneChunk) {
            one_row = reinterpret_cast<u8*>(pixel_at(t, tri.left, first_row));
            if constexpr (K != TexKind::None) {
                const V s = splat32(static_cast<u32>(row_s)), tc = splat32(static_cast<u32>(row_t));
                one_s_lo = add32(s, s_lanes.lo);
                one_s_hi = add32(s, s_lanes.hi);
                one_t_lo = add32(tc, t_lanes.lo);
                one_t_hi = add32(tc, t_lanes.hi);
                one_ds = splat32(static_cast<u32>(tri.dy.s));
                one_dt = splat32(static_cast<u32>(tri.dy.t));
            }
        }
        // Textured rows of more than one chunk: the texel coordinates and
        // the colour planes changing along the row (all but the alpha) are
        // kept as their values at the chunk's first pixel, all in one
        // vector of 32-bit lanes that steps to the next chunk at once; each
        // chunk's lanes are those values plus the lanes' offsets (see
        // PlaneLanes). Slots: s, t, then planes 1 to 6.
        constexpr bool kBases = K != TexKind::None && !kOneChunk && !Sh::tabled;
        // A 1-5-5-5 texel's alpha is 0 or 255 by its top bit: where the
        // pixel's alpha is the texel's (not the border colour's), a test
        // that one of the two passes is that bit (flipped where it is the
        // clear one), and one that both pass is none.
        constexpr bool kTopTest = K == TexKind::A1R5G5B5 && Sh::known && !Sh::tabled && Sh::alpha == Stage::Tex;
        [[maybe_unused]] bool top_test = false, range_test = alpha_test;
        [[maybe_unused]] V top_flip = zero_v();
        if constexpr (kTopTest) {
            if (alpha_test && !bordered) {
                const bool clear = alpha_passes_at(d, 0), set = alpha_passes_at(d, 255);
                top_test = clear != set;
                range_test = !clear && !set;
                top_flip = set ? zero_v() : ones_v();
            }
        }
        alignas(32) u32 bases[8] = {}, base_steps[8] = {};
        if constexpr (kBases) {
            base_steps[0] = static_cast<u32>(tri.dx.s * kLanes);
            base_steps[1] = static_cast<u32>(tri.dx.t * kLanes);
            if (!row_constant)
                used_planes([&](auto c) {
                    if constexpr (decltype(c)::value >= 1)
                        if (stepped(c)) base_steps[1 + c] = static_cast<u32>(tri.dx.*kPlane[c] * kLanes);
                });
        }
        const i32 pitch = t.pitch;
        for (i32 y = first_row; y <= last_row; ++y) {
            i64 lo = tri.left, hi = tri.right;
            [[maybe_unused]] V outside = zero_v();  // one chunk: the lanes outside the triangle
            if constexpr (kOneChunk) {
                outside = chunk_edges.next_row();
            } else if (!tri.rect) {
                row_walks.next(lo, hi);
            }
            if (kOneChunk ? any_v(andnot_v(outside, in_box)) : lo <= hi) {
                const i32 x0 = static_cast<i32>(lo), n = static_cast<i32>(hi - lo + 1);
                const i64 ix = x0 - tri.left;
                if (!tri_constant) {
                    used_planes([&](auto c) {
                        if (row_constant) {
                            colour[c] = splat16(static_cast<int>(clamp8(row[c])));
                        } else if (stepped(c)) {
                            const u32 at = static_cast<u32>(row[c] + tri.dx.*kPlane[c] * ix);
                            if constexpr (kBases && decltype(c)::value >= 1) {
                                bases[1 + c] = at;
                            } else {
                                const V v = splat32(at);
                                lane_lo[c] = add32(v, lanes[c].lo);
                                lane_hi[c] = add32(v, lanes[c].hi);
                            }
                        }
                    });
                }
                V s_lo{}, s_hi{}, t_lo{}, t_hi{};
                if constexpr (K != TexKind::None && kOneChunk) {
                    s_lo = one_s_lo;
                    s_hi = one_s_hi;
                    t_lo = one_t_lo;
                    t_hi = one_t_hi;
                } else if constexpr (kBases) {
                    bases[0] = static_cast<u32>(row_s + tri.dx.s * ix);
                    bases[1] = static_cast<u32>(row_t + tri.dx.t * ix);
                } else if constexpr (K != TexKind::None) {
                    const V s = splat32(static_cast<u32>(row_s + tri.dx.s * ix));
                    const V tc = splat32(static_cast<u32>(row_t + tri.dx.t * ix));
                    s_lo = add32(s, s_lanes.lo);
                    s_hi = add32(s, s_lanes.hi);
                    t_lo = add32(tc, t_lanes.lo);
                    t_hi = add32(tc, t_lanes.hi);
                }
                i64 z = row_z + tri.dx.z * ix;
                V z_lo{}, z_hi{};
                if (depth_lanes) {
                    const V zr = splat32(static_cast<u32>(z));
                    z_lo = add32(zr, z_lanes.lo);
                    z_hi = add32(zr, z_lanes.hi);
                }
                u16* dst = kOneChunk ? reinterpret_cast<u16*>(one_row) : pixel_at(t, x0, y);
                if constexpr (kFillShape) {
                    if (fill) {
                        fill_run(dst, n, width - x0, fill_value);
                        continue;  // nothing is stepped from row to row
                    }
                }
                u32* zb = depth ? t.depth + static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x0)
                                : nullptr;
                // A mapped rectangle's texel row (addressed as the lanes are),
                // and the columns of its next chunk.
                [[maybe_unused]] const u16* texel_row = nullptr;
                [[maybe_unused]] const ChunkColumns* column = columns;
                if constexpr (K != TexKind::None) {
                    if (mapped) texel_row = mapped_texel_row(texels, d, addr_v, row_t);
                }
                for (i32 i = 0; kOneChunk ? i == 0 : i < n; i += kLanes, dst += kLanes) {
                    // The run's pixels from this chunk's first on (more than a
                    // chunk's before its last chunk), and those in the chunk.
                    const int to_end = kOneChunk ? n : n - i;
                    const int m = to_end < kLanes ? to_end : kLanes;
                    // Lanes inside the run; those the inverting passes cover; those drawn.
                    const V cover = kOneChunk ? andnot_v(outside, in_box) : cmpgt16(splat16(to_end), iota);
                    V cover1 = cover, pass = cover;
                    // Texels: all lanes (addressing keeps every fetch inside the
                    // texture; lanes past the run are masked).
                    Quad tex = white;
                    [[maybe_unused]] V raw = zero_v();
                    [[maybe_unused]] V at_border = zero_v();  // a bordered draw's lanes that read the border
                    if constexpr (K != TexKind::None) {
                        if (mapped) {
                            raw = fetch_columns(texel_row, *column++, to_end);
                        } else {
                            if constexpr (kBases) {
                                const V s = splat32(bases[0]), tc = splat32(bases[1]);
                                s_lo = add32(s, s_lanes.lo);
                                s_hi = add32(s, s_lanes.hi);
                                t_lo = add32(tc, t_lanes.lo);
                                t_hi = add32(tc, t_lanes.hi);
                            }
                            V x_lo = srai32<kFrac>(s_lo), x_hi = srai32<kFrac>(s_hi);
                            V y_lo = srai32<kFrac>(t_lo), y_hi = srai32<kFrac>(t_hi);
                            address_lanes<Full>(addr_u, x_lo, x_hi, mask_u, at_border);
                            address_lanes<Full>(addr_v, y_lo, y_hi, mask_v, at_border);
                            raw = fetch_texels(texels, d, pitch_pair, x_lo, x_hi, y_lo, y_hi, to_end, by_rows);
                            if constexpr (!kBases) {
                                s_lo = add32(s_lo, s_lanes.step);
                                s_hi = add32(s_hi, s_lanes.step);
                                t_lo = add32(t_lo, t_lanes.step);
                                t_hi = add32(t_hi, t_lanes.step);
                            }
                        }
                        if constexpr (!Sh::tabled) tex = decode_v<K>(raw);
                        if (key) {
                            V keyed = cmpeq16(raw, key_value);
                            if (bordered) keyed = andnot_v(at_border, keyed);  // the border colour is never keyed
                            pass = andnot_v(keyed, pass);
                            if (invert_keyed) cover1 = andnot_v(keyed, cover1);
                        }
                        if constexpr (!Sh::tabled)
                            if (bordered) tex = select_quad(at_border, border, tex);
                    }
                    // Interpolated colours.
                    if (!row_constant) {
                        used_planes([&](auto c) {
                            if (!stepped(c)) return;
                            if constexpr (kBases && decltype(c)::value >= 1) {
                                const V v = splat32(bases[1 + c]);
                                colour[c] = clamp8_v(add32(v, lanes[c].lo), add32(v, lanes[c].hi));
                            } else {
                                colour[c] = clamp8_v(lane_lo[c], lane_hi[c]);
                                lane_lo[c] = add32(lane_lo[c], lanes[c].step);
                                lane_hi[c] = add32(lane_hi[c], lanes[c].step);
                            }
                        });
                    }
                    if constexpr (kBases) {
                        constexpr int kPer = kLanes / 2;  // 32-bit lanes a vector
                        for (int q = 0; q < 8; q += kPer)
                            store_v(reinterpret_cast<u16*>(bases + q), add32(load_v(reinterpret_cast<const u16*>(bases + q)),
                                                                               load_v(reinterpret_cast<const u16*>(base_steps + q))));
                        asm("" : "+m"(bases));  // read back from memory, one lane at a time
                    }
                    // Stage 0.
                    V r = zero_v(), g = zero_v(), b = zero_v(), a = zero_v();
                    [[maybe_unused]] V packed = zero_v();  // a tabled opaque shape's 16-bit pixels
                    if constexpr (Sh::tabled) {
                        const Tabled x = look_up<K, Sh::opaque>(raw, tables);
                        if constexpr (Sh::opaque) {
                            packed = x.packed();
                            V passes = x.alpha;
                            if (bordered) {
                                packed = select_v(at_border, border_packed, packed);
                                passes = select_v(at_border, border_passes, passes);
                            }
                            if (alpha_test) pass = and_v(pass, passes);
                        } else {
                            r = srli16<8>(x.br);
                            g = and_v(x.gv, splat16(0x00FF));
                            b = and_v(x.br, splat16(0x00FF));
                            a = x.alpha;
                            if (bordered) {
                                r = select_v(at_border, border_shade.r, r);
                                g = select_v(at_border, border_shade.g, g);
                                b = select_v(at_border, border_shade.b, b);
                                a = select_v(at_border, border_shade.a, a);
                            }
                        }
                    } else if (!Sh::known && colour_stage == Stage::Generic) {
                        Quad src[4];
                        src[kSrcTexture] = tex;
                        src[kSrcDiffuse] = Quad{colour[0], colour[1], colour[2], colour[3]};
                        src[kSrcSpecular] = Quad{zero_v(), colour[4], colour[5], colour[6]};
                        src[kSrcFactor] = factor;
                        if (p.cop == D3DTOP_DISABLE) {
                            r = src[kSrcDiffuse].r;
                            g = src[kSrcDiffuse].g;
                            b = src[kSrcDiffuse].b;
                        } else {
                            Quad x = arg_quad(d.c1, src), yq = arg_quad(d.c2, src);
                            r = combine_v(p.cop, x.r, yq.r);
                            g = combine_v(p.cop, x.g, yq.g);
                            b = combine_v(p.cop, x.b, yq.b);
                        }
                        if (p.aop == D3DTOP_DISABLE) a = src[kSrcDiffuse].a;
                        else a = combine_v(p.aop, arg_quad(d.a1, src).a, arg_quad(d.a2, src).a);
                    } else {
                        switch (colour_stage) {
                            case Stage::Tex:
                                r = tex.r;
                                g = tex.g;
                                b = tex.b;
                                break;
                            case Stage::Diff:
                                r = colour[1];
                                g = colour[2];
                                b = colour[3];
                                break;
                            default:
                                r = mul255_v(tex.r, colour[1]);
                                g = mul255_v(tex.g, colour[2]);
                                b = mul255_v(tex.b, colour[3]);
                                break;
                        }
                        switch (alpha_stage) {
                            case Stage::Tex: a = tex.a; break;
                            case Stage::Diff: a = colour[0]; break;
                            default: a = mul255_v(tex.a, colour[0]); break;
                        }
                    }
                    if (specular) {
                        r = min255(add16(r, colour[4]));
                        g = min255(add16(g, colour[5]));
                        b = min255(add16(b, colour[6]));
                    }
                    if constexpr (kTopTest) {
                        if (top_test) pass = and_v(pass, xor_v(srai16<15>(raw), top_flip));
                        else if (range_test) pass = and_v(pass, alpha_range.passes(a));
                    } else if (alpha_test && !(Sh::tabled && Sh::opaque)) {
                        pass = and_v(pass, alpha_range.passes(a));
                    }
                    // Depth: in lanes where the depth plane fits 32 bits, else
                    // lane by lane.
                    if (depth && depth_lanes) {
                        const V one = splat32(kDepthOne);
                        const V zv_lo = clamp_lanes(z_lo, one), zv_hi = clamp_lanes(z_hi, one);
                        z_lo = add32(z_lo, z_lanes.step);
                        z_hi = add32(z_hi, z_lanes.step);
                        DepthChunk under(zb + i, m, x0 + i + kLanes <= width);
                        pass = and_v(pass, under.passes(zfunc, zv_lo, zv_hi));
                        if (zwrite) under.write(pass, zv_lo, zv_hi);
                    } else if (depth) {
                        alignas(32) u16 keep[kLanes];
                        store_v(keep, pass);
                        for (int j = 0; j < m; ++j, z += tri.dx.z) {
                            if (!keep[j]) continue;
                            u32 zv = depth_value(z);
                            u32& zr = zb[i + j];
                            if (!compare(zfunc, zv, zr)) keep[j] = 0;
                            else if (zwrite) zr = zv;
                        }
                        pass = load_v(keep);
                    }
                    // Blend and write. A chunk within the row is read and written
                    // whole, its lanes outside the run rewritten unchanged. The
                    // subtractive passes drawn as one: the pipeline sees the
                    // inverted destination and its result is inverted back;
                    // lanes that only the inverting passes cover keep their
                    // colour and lose the top bit.
                    if (!any_v(subtractive ? cover1 : pass)) continue;
                    auto over = [&](V old) __attribute__((always_inline)) {
                        if constexpr (Sh::tabled && Sh::opaque)
                            return drawn_over(old, pass, subtractive, cover1, [&](V) __attribute__((always_inline)) { return packed; });
                        else
                            return drawn_over(old, pass, subtractive, cover1, [&](V under) __attribute__((always_inline)) {
                                return blend_v(p, blend, r, g, b, a, under);
                            });
                    };
                    if (x0 + i + kLanes <= width) {
                        store_v(dst, over(load_v(dst)));
                    } else {
                        alignas(32) u16 part[kLanes] = {};
                        for (int j = 0; j < m; ++j) part[j] = dst[j];
                        store_v(part, over(load_v(part)));
                        for (int j = 0; j < m; ++j) dst[j] = part[j];
                    }
                }
            }
            if constexpr (kOneChunk) {
                one_row += pitch;
                if constexpr (K != TexKind::None) {
                    one_s_lo = add32(one_s_lo, one_ds);
                    one_s_hi = add32(one_s_hi, one_ds);
                    one_t_lo = add32(one_t_lo, one_dt);
                    one_t_hi = add32(one_t_hi, one_dt);
                }
            }
            if (!tri_constant) used_planes([&](auto c) { row[c] += tri.dy.*kPlane[c]; });
            row_s += tri.dy.s;
            row_t += tri.dy.t;
            row_z += tri.dy.z;
        }
    };
    // The narrow rows are compiled for the tabled shapes and for the known
    // untextured ones (the renderer's flat and Gouraud polygons), without
    // the depth test, border addressing and the subtractive passes. (Given
    // to the textured Gouraud shapes as well, they cost the tabled rows
    // beside them more in registers than they saved.)
    // The Gouraud rows (see shaded_rows), where they apply.
    auto shaded = [&](auto shape) __attribute__((always_inline)) {
        using Sh = decltype(shape);
        if constexpr (kSpanShapes && K == TexKind::None && !Full && Sh::known && Sh::colour == Stage::Diff &&
                      Sh::alpha == Stage::Diff && !Sh::specular) {
            if (alpha_test || !(one_alpha || Sh::opaque) || t.width + t.height > kExactChannels) return false;
            const ShadedRows s{{walks[0], walks[1], walks[2]}, bounding, first_row, last_row, {row[1], row[2], row[3]},
                               one_alpha ? clamp8(tri.base.a) : 0};
            auto by_blend = [&](auto flat) __attribute__((always_inline)) {
                return by_shaded_blend(Sh::opaque ? BlendKind::None : d.blend, [&](auto blend) __attribute__((always_inline)) {
                    shaded_rows<decltype(blend)::value, decltype(flat)::value>(t, p, tri, s);
                    return true;
                });
            };
            return tri_constant ? by_blend(std::true_type{}) : by_blend(std::false_type{});
        }
        return false;
    };
    auto rows = [&](auto shape) __attribute__((always_inline)) {
        using Sh = decltype(shape);
        if constexpr (Sh::tabled) {
            // (The sprite rows took those they apply to above.)
            if (tabled_narrow) return row_loop(shape, std::true_type{});
        } else if constexpr (Sh::known && !Full && K == TexKind::None) {
            if (narrow_edges()) return row_loop(shape, std::true_type{});
        }
        if (walk_edges() && !shaded(shape)) row_loop(shape, std::false_type{});
    };
    // The common shapes: textured draws plain, modulated, or modulated with
    // the specular add (the renderer's textured polygons); untextured ones
    // with the diffuse colour, with or without the specular add. Each opaque
    // or blended; anything else takes the generic shape.
    const bool opaque = d.blend == BlendKind::None;
    auto known = [&](auto opaque_shape, auto blended_shape) __attribute__((always_inline)) {
        if (opaque) rows(opaque_shape);
        else rows(blended_shape);
    };
    // (The subtractive passes drawn as one take the known shapes as well:
    // what they change is in the row loop, for every shape.)
    auto is = [&](Stage c, Stage a, bool specular) {
        return d.colour == c && d.alpha == a && p.specular == specular;
    };
    if constexpr (kSpanShapes && kByteShuffle && K != TexKind::None) {
        if (tabled) {
            tables = table_lanes<K>(p, d, tri);
            return known(TabledShape<true>{}, TabledShape<false>{});
        }
    }
    if constexpr (kSpanShapes) {
        if constexpr (K != TexKind::None && S == kPlanesNone) {
            if (is(Stage::Tex, Stage::Tex, false))
                return known(KnownShape<Stage::Tex, Stage::Tex, false, true>{}, KnownShape<Stage::Tex, Stage::Tex, false, false>{});
        } else if constexpr (K != TexKind::None && S == kPlanesDiffuse) {
            if (is(Stage::Mod, Stage::Mod, false))
                return known(KnownShape<Stage::Mod, Stage::Mod, false, true>{}, KnownShape<Stage::Mod, Stage::Mod, false, false>{});
            if (is(Stage::Mod, Stage::Tex, false))
                return known(KnownShape<Stage::Mod, Stage::Tex, false, true>{}, KnownShape<Stage::Mod, Stage::Tex, false, false>{});
        } else if constexpr (K != TexKind::None && S == kPlanesAll) {
            if (is(Stage::Mod, Stage::Tex, true)) {
                // A specular colour 0 over the whole triangle adds nothing (the
                // colours stay within 255): the most common case in the game.
                bool none = true;
                for_planes(kSpecularColour, [&](auto c) {
                    none = none && tri.dx.*kPlane[c] == 0 && tri.dy.*kPlane[c] == 0 && clamp8(tri.base.*kPlane[c]) == 0;
                });
                if (none)
                    return known(KnownShape<Stage::Mod, Stage::Tex, false, true>{},
                                 KnownShape<Stage::Mod, Stage::Tex, false, false>{});
                return known(KnownShape<Stage::Mod, Stage::Tex, true, true>{}, KnownShape<Stage::Mod, Stage::Tex, true, false>{});
            }
        } else if constexpr (K == TexKind::None && S == kPlanesDiffuse) {
            if (is(Stage::Diff, Stage::Diff, false))
                return known(KnownShape<Stage::Diff, Stage::Diff, false, true>{}, KnownShape<Stage::Diff, Stage::Diff, false, false>{});
        } else if constexpr (K == TexKind::None && S == kPlanesAll) {
            if (is(Stage::Diff, Stage::Diff, true))
                return known(KnownShape<Stage::Diff, Stage::Diff, true, true>{}, KnownShape<Stage::Diff, Stage::Diff, true, false>{});
        }
    }
    rows(AnyShape{});
}

// The span paths of this translation unit's lanes.
template <TexKind K, bool Full>
constexpr SpanFn kBySet[kPlaneSets] = {triangle_span<K, Full, kPlanesNone>, triangle_span<K, Full, kPlanesDiffuse>,
                                       triangle_span<K, Full, kPlanesAll>};
template <TexKind K>
constexpr SpanFn kByFull[2][kPlaneSets] = {{kBySet<K, false>[0], kBySet<K, false>[1], kBySet<K, false>[2]},
                                          {kBySet<K, true>[0], kBySet<K, true>[1], kBySet<K, true>[2]}};
constexpr SpanKernels span_kernels() {
    SpanKernels k{};
    auto fill = [&](int kind, const SpanFn (&f)[2][kPlaneSets]) {
        for (int full = 0; full < 2; ++full)
            for (int set = 0; set < kPlaneSets; ++set) k.triangle[kind][full][set] = f[full][set];
    };
    fill(0, kByFull<TexKind::None>);
    fill(1, kByFull<TexKind::A4R4G4B4>);
    fill(2, kByFull<TexKind::A1R5G5B5>);
    return k;
}

}  // namespace
}  // namespace host::raster::detail
