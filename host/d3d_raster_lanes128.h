// The 128-bit lanes of the span paths: eight pixels, their 32-bit values in
// lanes 0..3 (lo) and 4..7 (hi). Included before d3d_raster_span.h by
// d3d_raster.cpp, built for SSE2 (part of every x86-64 processor), and by
// d3d_raster_avx2_narrow.cpp, built for AVX2: there the same lanes take the
// later instructions where they do in one what SSE2 does in several (blends,
// unsigned packs, 32-bit products, byte shuffles), and the span paths whose
// texels go through byte-shuffle tables are compiled (kByteShuffle).
// Both give the same bytes.
#pragma once
#if defined(__AVX2__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

#include "host/d3d_raster_internal.h"

namespace host::raster::detail {
namespace {

using V = __m128i;
constexpr int kLanes = 8;
#if defined(__AVX2__)
constexpr bool kByteShuffle = true;
#else
constexpr bool kByteShuffle = false;
#endif

inline V splat16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
inline V splat32(u32 v) { return _mm_set1_epi32(static_cast<int>(v)); }
inline V zero_v() { return _mm_setzero_si128(); }
inline V ones_v() { return _mm_set1_epi32(-1); }
inline V add16(V a, V b) { return _mm_add_epi16(a, b); }
inline V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
inline V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
inline V mulhi_u16(V a, V b) { return _mm_mulhi_epu16(a, b); }
inline V and_v(V a, V b) { return _mm_and_si128(a, b); }
inline V or_v(V a, V b) { return _mm_or_si128(a, b); }
inline V xor_v(V a, V b) { return _mm_xor_si128(a, b); }
inline V andnot_v(V a, V b) { return _mm_andnot_si128(a, b); }  // ~a & b
inline V min16(V a, V b) { return _mm_min_epi16(a, b); }
inline V max16(V a, V b) { return _mm_max_epi16(a, b); }
inline V cmpeq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
inline V cmpgt16(V a, V b) { return _mm_cmpgt_epi16(a, b); }
inline V subs_u16(V a, V b) { return _mm_subs_epu16(a, b); }
inline V adds_u8(V a, V b) { return _mm_adds_epu8(a, b); }  // min(255, a + b) in each byte
template <int n> inline V srli16(V a) { return _mm_srli_epi16(a, n); }
template <int n> inline V slli16(V a) { return _mm_slli_epi16(a, n); }
template <int n> inline V srai16(V a) { return _mm_srai_epi16(a, n); }
template <int n> inline V srai32(V a) { return _mm_srai_epi32(a, n); }
template <int n> inline V slli32(V a) { return _mm_slli_epi32(a, n); }
inline V add32(V a, V b) { return _mm_add_epi32(a, b); }
inline V cmpgt32(V a, V b) { return _mm_cmpgt_epi32(a, b); }
inline V cmpeq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
inline V madd16(V a, V b) { return _mm_madd_epi16(a, b); }
inline V packs32(V lo, V hi) { return _mm_packs_epi32(lo, hi); }
// A 16-bit lane mask as the 32-bit masks of lo and hi.
inline V widen_lo16(V m) { return _mm_unpacklo_epi16(m, m); }
inline V widen_hi16(V m) { return _mm_unpackhi_epi16(m, m); }
inline V iota16() { return _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0); }
inline V load_v(const u16* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
inline void store_v(u16* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
inline void load_depth(const u32* p, V& lo, V& hi) {
    lo = _mm_loadu_si128(reinterpret_cast<const V*>(p));
    hi = _mm_loadu_si128(reinterpret_cast<const V*>(p + 4));
}
inline void store_depth(u32* p, V lo, V hi) {
    _mm_storeu_si128(reinterpret_cast<V*>(p), lo);
    _mm_storeu_si128(reinterpret_cast<V*>(p + 4), hi);
}

#if defined(__AVX2__)
// Signed 32-bit values to 16 bits, negative ones to 0, large ones to 32767
// or more (enough for the clamps that follow).
inline V packus32(V lo, V hi) { return _mm_packus_epi32(lo, hi); }
inline V select_v(V m, V a, V b) { return _mm_blendv_epi8(b, a, m); }
inline bool any_v(V m) { return !_mm_testz_si128(m, m); }
// Byte i of the result is byte index[i] & 15 of `table` (0 where index[i]
// has its top bit set).
inline V shuffle_bytes(V table, V index) { return _mm_shuffle_epi8(table, index); }
// Sixteen table bytes, as shuffle_bytes reads them.
inline V table_v(const u8* bytes) { return _mm_loadu_si128(reinterpret_cast<const V*>(bytes)); }
#else
inline V packus32(V lo, V hi) { return _mm_max_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128()); }
inline V select_v(V m, V a, V b) { return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b)); }
inline bool any_v(V m) { return _mm_movemask_epi8(m) != 0; }
// SSE2 has no byte shuffle: the code that needs one is compiled out
// (kByteShuffle); these declare it and are never made.
template <int = 0>
V shuffle_bytes(V table, V index);
template <int = 0>
V table_v(const u8* bytes);
#endif

// Lane offsets of a plane: {0, d, 2d, 3d}, {4d .. 7d} and the step 8d,
// in wrapping 32-bit arithmetic.
struct PlaneLanes {
    V lo, hi, step;
};

PlaneLanes lanes_of(i64 d) {
    u32 u = static_cast<u32>(d);
    auto s = [](u32 v) { return static_cast<int>(v); };
    return PlaneLanes{_mm_set_epi32(s(3 * u), s(2 * u), s(u), 0), _mm_set_epi32(s(7 * u), s(6 * u), s(5 * u), s(4 * u)),
                      _mm_set1_epi32(s(8 * u))};
}

#if defined(__AVX2__)
// Lane offsets of a plane whose pixels alternate between lo (the even
// ones, 0, 2, 4, 6) and hi (the odd ones), and the step 8d, in wrapping
// 32-bit arithmetic: high_halves takes the lanes back to pixel order.
PlaneLanes alternate_lanes_of(i64 d) {
    u32 u = static_cast<u32>(d);
    auto s = [](u32 v) { return static_cast<int>(v); };
    return PlaneLanes{_mm_set_epi32(s(6 * u), s(4 * u), s(2 * u), 0), _mm_set_epi32(s(7 * u), s(5 * u), s(3 * u), s(u)),
                      _mm_set1_epi32(s(8 * u))};
}
// 32-bit lane k of x in every 32-bit lane.
template <int k>
inline V splat_lane32(__m128i x) {
    return _mm_shuffle_epi32(x, k * 0x55);
}
// The high 16 bits of the 32-bit lanes of alternating lo and hi (see
// alternate_lanes_of), in pixel order.
inline V high_halves(V lo, V hi) { return _mm_blend_epi16(_mm_srli_epi32(lo, 16), hi, 0xAA); }
// Each 16-bit lane's two bytes, unsigned, times b's two bytes, signed,
// summed (saturating to 16 bits).
inline V maddubs(V a, V b) { return _mm_maddubs_epi16(a, b); }
#else
// Only the byte-shuffle lanes read planes in alternating lanes
// (kByteShuffle): declared for the code that is compiled out, never made.
template <int = 0>
PlaneLanes alternate_lanes_of(i64 d);
template <int = 0>
V high_halves(V lo, V hi);
template <int = 0>
V maddubs(V a, V b);
#endif

// Texels read one by one at eight offsets (a run of m ≤ 4 leaves the upper
// lanes 0; they are masked, and their offsets are not read).
inline V gather(const u16* texels, const i32* at, int m) {
    V rv = _mm_cvtsi32_si128(texels[at[0]]);
    rv = _mm_insert_epi16(rv, texels[at[1]], 1);
    rv = _mm_insert_epi16(rv, texels[at[2]], 2);
    rv = _mm_insert_epi16(rv, texels[at[3]], 3);
    if (m > 4) {
        rv = _mm_insert_epi16(rv, texels[at[4]], 4);
        rv = _mm_insert_epi16(rv, texels[at[5]], 5);
        rv = _mm_insert_epi16(rv, texels[at[6]], 6);
        rv = _mm_insert_epi16(rv, texels[at[7]], 7);
    }
    return rv;
}

// The texels at eight texel coordinates, read one by one.
[[gnu::always_inline]] inline V fetch_texels(const u16* texels, const SpanDraw&, V pitch_pair, V x_lo, V x_hi, V y_lo, V y_hi, int m, bool) {
    alignas(16) i32 at[8];
    _mm_store_si128(reinterpret_cast<V*>(at), _mm_madd_epi16(_mm_or_si128(y_lo, _mm_slli_epi32(x_lo, 16)), pitch_pair));
    if (m > 4)
        _mm_store_si128(reinterpret_cast<V*>(at + 4), _mm_madd_epi16(_mm_or_si128(y_hi, _mm_slli_epi32(x_hi, 16)), pitch_pair));
    asm("" : "+m"(at));  // read the offsets back from memory: cheaper than taking them out of the vector
    return gather(texels, at, m);
}

// The texels of eight pixels whose texel coordinates s and t (16 fraction
// bits, in 32-bit lanes) wrap both ways, as fetch_texels reads them: each
// lane's column (s >> 16) and row (t >> 16) side by side in its high and low
// halves, cut to the texture together by `wrap` (the column mask in the
// high half, the row mask in the low one).
[[gnu::always_inline]] inline V fetch_wrapped(const u16* texels, const SpanDraw&, V pitch_pair, V wrap, V s_lo, V s_hi, V t_lo,
                                              V t_hi, int m, bool) {
    auto offsets = [&](V s, V t) __attribute__((always_inline)) {
#if defined(__AVX2__)
        const V both = _mm_blend_epi16(_mm_srli_epi32(t, 16), s, 0xAA);
#else
        const V both = _mm_or_si128(_mm_srli_epi32(t, 16), _mm_and_si128(s, _mm_set1_epi32(static_cast<int>(0xFFFF0000u))));
#endif
        return _mm_madd_epi16(_mm_and_si128(both, wrap), pitch_pair);
    };
    alignas(16) i32 at[8];
    _mm_store_si128(reinterpret_cast<V*>(at), offsets(s_lo, t_lo));
    if (m > 4) _mm_store_si128(reinterpret_cast<V*>(at + 4), offsets(s_hi, t_hi));
    asm("" : "+m"(at));  // read the offsets back from memory: cheaper than taking them out of the vector
    return gather(texels, at, m);
}

// One chunk's texel columns, for rows that all read the same ones (see
// triangle_span's mapped rectangles). With byte shuffles, where the eight
// columns lie within eight texels (an upright sprite drawn at one texel a
// pixel or fewer), those eight texels are read at once and shuffled into
// place.
struct ChunkColumns {
    alignas(16) i32 x[8];
#if defined(__AVX2__)
    V bytes;       // where in_eight: the bytes of each lane's texel among the eight
    i32 first;     // where in_eight: where the eight texels start
    bool in_eight;
#endif
};

inline void columns_of([[maybe_unused]] const SpanDraw& d, V x_lo, V x_hi, [[maybe_unused]] bool by_rows, ChunkColumns& c) {
    _mm_store_si128(reinterpret_cast<V*>(c.x), x_lo);
    _mm_store_si128(reinterpret_cast<V*>(c.x + 4), x_hi);
#if defined(__AVX2__)
    V first = _mm_min_epi32(x_lo, x_hi), last = _mm_max_epi32(x_lo, x_hi);
    first = _mm_min_epi32(first, _mm_shuffle_epi32(first, 0x4E));
    first = _mm_min_epi32(first, _mm_shuffle_epi32(first, 0xB1));
    last = _mm_max_epi32(last, _mm_shuffle_epi32(last, 0x4E));
    last = _mm_max_epi32(last, _mm_shuffle_epi32(last, 0xB1));
    // Columns that wrap around the texture row (at least 64 texels wide
    // where by_rows) spread wider than eight. The eight texels are read
    // within the row: from the first column, or the row's last eight.
    c.in_eight = by_rows && _mm_testz_si128(_mm_cmpgt_epi32(_mm_sub_epi32(last, first), splat32(7)), ones_v());
    if (c.in_eight) {
        first = _mm_min_epi32(first, splat32(static_cast<u32>(d.mask_u - 7)));
        c.first = _mm_cvtsi128_si32(first);
        const V index = _mm_packs_epi32(_mm_sub_epi32(x_lo, first), _mm_sub_epi32(x_hi, first));  // 0..7
        c.bytes = _mm_add_epi16(_mm_mullo_epi16(index, splat16(0x0202)), splat16(0x0100));
    }
#endif
}

// The texels of a chunk's columns in one texture row.
inline V fetch_columns(const u16* row, const ChunkColumns& c, int m) {
#if defined(__AVX2__)
    if (c.in_eight) return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const V*>(row + c.first)), c.bytes);
#endif
    return gather(row, c.x, m);
}

}  // namespace
}  // namespace host::raster::detail
