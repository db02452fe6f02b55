// The 256-bit lanes of the span paths (AVX2): sixteen pixels at a time. This
// file alone is compiled for AVX2 (host/CMakeLists.txt); the rasterizer calls
// it only where the processor reports AVX2 (d3d_raster.cpp). Everything here
// has internal linkage, so no function compiled for AVX2 can take the place
// of one of the baseline build at link time. No floating point is used.
//
// 32-bit values: lo holds pixels 0..3 and 8..11, hi pixels 4..7 and 12..15,
// the order in which the 256-bit packs (which work within 128-bit halves)
// give pixels 0..15.
#include <immintrin.h>

#include "host/d3d_raster_internal.h"

namespace host::raster::detail {
namespace {

using V = __m256i;
constexpr int kLanes = 16;
constexpr bool kByteShuffle = true;

inline V splat16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
inline V splat32(u32 v) { return _mm256_set1_epi32(static_cast<int>(v)); }
inline V zero_v() { return _mm256_setzero_si256(); }
inline V ones_v() { return _mm256_set1_epi32(-1); }
inline V add16(V a, V b) { return _mm256_add_epi16(a, b); }
inline V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
inline V mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
inline V mulhi_u16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
inline V and_v(V a, V b) { return _mm256_and_si256(a, b); }
inline V or_v(V a, V b) { return _mm256_or_si256(a, b); }
inline V xor_v(V a, V b) { return _mm256_xor_si256(a, b); }
inline V andnot_v(V a, V b) { return _mm256_andnot_si256(a, b); }  // ~a & b
inline V min16(V a, V b) { return _mm256_min_epi16(a, b); }
inline V max16(V a, V b) { return _mm256_max_epi16(a, b); }
inline V cmpeq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
inline V cmpgt16(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
inline V subs_u16(V a, V b) { return _mm256_subs_epu16(a, b); }
inline V adds_u8(V a, V b) { return _mm256_adds_epu8(a, b); }  // min(255, a + b) in each byte
template <int n> inline V srli16(V a) { return _mm256_srli_epi16(a, n); }
template <int n> inline V slli16(V a) { return _mm256_slli_epi16(a, n); }
template <int n> inline V srai16(V a) { return _mm256_srai_epi16(a, n); }
template <int n> inline V srai32(V a) { return _mm256_srai_epi32(a, n); }
template <int n> inline V slli32(V a) { return _mm256_slli_epi32(a, n); }
inline V add32(V a, V b) { return _mm256_add_epi32(a, b); }
inline V cmpgt32(V a, V b) { return _mm256_cmpgt_epi32(a, b); }
inline V cmpeq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
inline V madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
inline V packs32(V lo, V hi) { return _mm256_packs_epi32(lo, hi); }
// Signed 32-bit values to 16 bits, negative ones to 0, large ones to 32767
// or more (enough for the clamps that follow).
inline V packus32(V lo, V hi) { return _mm256_packus_epi32(lo, hi); }
// A 16-bit lane mask as the 32-bit masks of lo and hi.
inline V widen_lo16(V m) { return _mm256_unpacklo_epi16(m, m); }
inline V widen_hi16(V m) { return _mm256_unpackhi_epi16(m, m); }
inline V select_v(V m, V a, V b) { return _mm256_blendv_epi8(b, a, m); }
inline bool any_v(V m) { return !_mm256_testz_si256(m, m); }
inline V iota16() { return _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
// Byte i of the result is byte index[i] & 15 of the table, within each
// 128-bit half (0 where index[i] has its top bit set).
inline V shuffle_bytes(V table, V index) { return _mm256_shuffle_epi8(table, index); }
// Sixteen table bytes, in both halves.
inline V table_v(const u8* bytes) { return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))); }
inline V load_v(const u16* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
inline void store_v(u16* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
inline void load_depth(const u32* p, V& lo, V& hi) {
    const V a = _mm256_loadu_si256(reinterpret_cast<const V*>(p));      // pixels 0..7
    const V b = _mm256_loadu_si256(reinterpret_cast<const V*>(p + 8));  // pixels 8..15
    lo = _mm256_permute2x128_si256(a, b, 0x20);
    hi = _mm256_permute2x128_si256(a, b, 0x31);
}
inline void store_depth(u32* p, V lo, V hi) {
    _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<V*>(p + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
}

// Lane offsets of a plane in the lo and hi order, and the step 16d, in
// wrapping 32-bit arithmetic.
struct PlaneLanes {
    V lo, hi, step;
};

PlaneLanes lanes_of(i64 d) {
    const V u = _mm256_set1_epi32(static_cast<int>(static_cast<u32>(d)));
    return PlaneLanes{_mm256_mullo_epi32(u, _mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11)),
                      _mm256_mullo_epi32(u, _mm256_setr_epi32(4, 5, 6, 7, 12, 13, 14, 15)), _mm256_slli_epi32(u, 4)};
}

// Lane offsets of a plane whose pixels alternate between lo (the even
// ones, 0, 2 .. 14) and hi (the odd ones), and the step 16d, in wrapping
// 32-bit arithmetic: high_halves takes the lanes back to pixel order.
PlaneLanes alternate_lanes_of(i64 d) {
    const V u = _mm256_set1_epi32(static_cast<int>(static_cast<u32>(d)));
    return PlaneLanes{_mm256_mullo_epi32(u, _mm256_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14)),
                      _mm256_mullo_epi32(u, _mm256_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15)), _mm256_slli_epi32(u, 4)};
}
// 32-bit lane k of x in every 32-bit lane.
template <int k>
inline V splat_lane32(__m128i x) {
    return _mm256_broadcastd_epi32(k == 0 ? x : _mm_shuffle_epi32(x, k * 0x55));
}
// The high 16 bits of the 32-bit lanes of alternating lo and hi (see
// alternate_lanes_of), in pixel order.
inline V high_halves(V lo, V hi) { return _mm256_blend_epi16(_mm256_srli_epi32(lo, 16), hi, 0xAA); }
// Each 16-bit lane's two bytes, unsigned, times b's two bytes, signed,
// summed (saturating to 16 bits).
inline V maddubs(V a, V b) { return _mm256_maddubs_epi16(a, b); }

// Sixteen texels of one texture row that lie within 32 texels of each other,
// taken from the row piece of 32 texels at `base` with byte shuffles.
struct Piece {
    V bytes;  // the bytes 2i, 2i + 1 of each lane's texel i of the piece
    V second, upper_half, fourth;  // lanes whose i is 8 or more, 16 or more, 24 or more
    i32 base;
};

// The piece of the texel columns x_lo, x_hi, when they lie within 32
// texels of each other (their coordinates advance by at most two texels a
// pixel, the texture is at least 64 texels wide, so a chunk that wraps
// around shows as a jump of more than 31).
[[gnu::always_inline]] inline bool piece_of(const SpanDraw& d, V x_lo, V x_hi, Piece& piece) {
    const int x_first = _mm256_cvtsi256_si32(x_lo), x_last = _mm256_extract_epi32(x_hi, 7);
    const int spread = x_last - x_first;
    if (spread < -31 || spread > 31) return false;
    const int low = spread < 0 ? x_last : x_first;
    piece.base = low <= d.mask_u - 31 ? low : d.mask_u - 31;  // 32 texels inside the row
    const V b = _mm256_set1_epi32(piece.base);
    const V index = _mm256_packs_epi32(_mm256_sub_epi32(x_lo, b), _mm256_sub_epi32(x_hi, b));  // 0..31
    // A shuffle reads the low four bits of a byte index, so it picks texel
    // i mod 8 of a piece of eight; the piece is chosen by i / 8.
    piece.bytes = _mm256_add_epi16(_mm256_mullo_epi16(index, splat16(0x0202)), splat16(0x0100));
    piece.second = _mm256_cmpgt_epi16(index, splat16(7));
    piece.upper_half = _mm256_cmpgt_epi16(index, splat16(15));
    piece.fourth = _mm256_cmpgt_epi16(index, splat16(23));
    return true;
}

// The texels of a piece, from the row's texel at its base.
[[gnu::always_inline]] inline V pick(const u16* at, const Piece& piece) {
    auto eight = [&](int k) {
        return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8 * k))),
                                   piece.bytes);
    };
    const V low16 = _mm256_blendv_epi8(eight(0), eight(1), piece.second);
    const V high16 = _mm256_blendv_epi8(eight(2), eight(3), piece.fourth);
    return _mm256_blendv_epi8(low16, high16, piece.upper_half);
}

// Texels read one by one at sixteen offsets (pixels 0..3, 8..11 in at[0..7],
// 4..7, 12..15 in at[8..15]): a run of m ≤ 8 leaves the upper lanes 0; they
// are masked.
[[gnu::always_inline]] inline V gather(const u16* texels, const i32* at, int m) {
    // Four texels to the low half of a vector each, in four short chains.
    auto four = [&](int k) __attribute__((always_inline)) {
        __m128i v = _mm_cvtsi32_si128(texels[at[k]]);
        v = _mm_insert_epi16(v, texels[at[k + 1]], 1);
        v = _mm_insert_epi16(v, texels[at[k + 2]], 2);
        return _mm_insert_epi16(v, texels[at[k + 3]], 3);
    };
    const __m128i a = _mm_unpacklo_epi64(four(0), four(8));
    const __m128i b = m > 8 ? _mm_unpacklo_epi64(four(4), four(12)) : _mm_setzero_si128();
    return _mm256_set_m128i(b, a);
}

// The texels at sixteen texel coordinates (addressed): with `by_rows`, where
// all sixteen lie in one texture row within 32 texels of each other, from
// that row's piece (the texture being at least 32 high as well); else one
// by one.
[[gnu::always_inline]] inline V fetch_texels(const u16* texels, const SpanDraw& d, V pitch_pair, V x_lo, V x_hi, V y_lo,
                                             V y_hi, int m, bool by_rows) {
    if (by_rows) {
        const int y_first = _mm256_cvtsi256_si32(y_lo), y_last = _mm256_extract_epi32(y_hi, 7);
        Piece piece;
        if (y_first == y_last && piece_of(d, x_lo, x_hi, piece))
            return pick(texels + static_cast<size_t>(y_first) * static_cast<size_t>(d.pitch) + piece.base, piece);
    }
    alignas(32) i32 at[16];
    _mm256_store_si256(reinterpret_cast<V*>(at), madd16(or_v(y_lo, slli32<16>(x_lo)), pitch_pair));  // pixels 0..3, 8..11
    _mm256_store_si256(reinterpret_cast<V*>(at + 8), madd16(or_v(y_hi, slli32<16>(x_hi)), pitch_pair));  // 4..7, 12..15
    asm("" : "+m"(at));  // read the offsets back from memory: cheaper than taking them out of the vectors
    return gather(texels, at, m);
}

// fetch_texels of texel coordinates that wrap both ways (see the 128-bit
// lanes' fetch_wrapped; here the rows and columns apart, for the pieces).
[[gnu::always_inline]] inline V fetch_wrapped(const u16* texels, const SpanDraw& d, V pitch_pair, V, V s_lo, V s_hi, V t_lo,
                                              V t_hi, int m, bool by_rows) {
    const V mask_u = splat32(static_cast<u32>(d.mask_u)), mask_v = splat32(static_cast<u32>(d.mask_v));
    return fetch_texels(texels, d, pitch_pair, and_v(srai32<kFrac>(s_lo), mask_u), and_v(srai32<kFrac>(s_hi), mask_u),
                        and_v(srai32<kFrac>(t_lo), mask_v), and_v(srai32<kFrac>(t_hi), mask_v), m, by_rows);
}

// One chunk's texel columns, for rows that all read the same ones (see
// triangle_span's mapped rectangles): where each half's eight columns lie
// within eight texels from the first of them (an upright sprite drawn at
// one texel a pixel or fewer), those eight texels of each half; else their
// piece where they lie in one; else each column.
struct ChunkColumns {
    Piece piece;  // bytes: within each half's eight texels, where in_halves
    alignas(32) i32 x[16];
    i32 half[2];  // where in_halves: where the eight texels of pixels 0..7, 8..15 start
    bool in_halves, in_piece;
};

inline void columns_of(const SpanDraw& d, V x_lo, V x_hi, bool by_rows, ChunkColumns& c) {
    // Each half's first and last column (pixels 0..7 lie in the low 128 bits
    // of x_lo and x_hi, pixels 8..15 in the high ones).
    V first = _mm256_min_epi32(x_lo, x_hi), last = _mm256_max_epi32(x_lo, x_hi);
    first = _mm256_min_epi32(first, _mm256_shuffle_epi32(first, 0x4E));
    first = _mm256_min_epi32(first, _mm256_shuffle_epi32(first, 0xB1));
    last = _mm256_max_epi32(last, _mm256_shuffle_epi32(last, 0x4E));
    last = _mm256_max_epi32(last, _mm256_shuffle_epi32(last, 0xB1));
    // A half that wraps around the texture row (at least 64 texels wide
    // where by_rows) spreads wider than eight. Its eight texels are read
    // within the row: from its first column, or the row's last eight.
    c.in_halves = by_rows && _mm256_testz_si256(_mm256_cmpgt_epi32(_mm256_sub_epi32(last, first), splat32(7)), ones_v());
    if (c.in_halves) {
        first = _mm256_min_epi32(first, splat32(static_cast<u32>(d.mask_u - 7)));
        c.half[0] = _mm256_cvtsi256_si32(first);
        c.half[1] = _mm256_extract_epi32(first, 4);
        const V index = _mm256_packs_epi32(_mm256_sub_epi32(x_lo, first), _mm256_sub_epi32(x_hi, first));  // 0..7
        c.piece.bytes = _mm256_add_epi16(_mm256_mullo_epi16(index, splat16(0x0202)), splat16(0x0100));
        c.in_piece = false;
    } else {
        c.in_piece = by_rows && piece_of(d, x_lo, x_hi, c.piece);
    }
    _mm256_store_si256(reinterpret_cast<V*>(c.x), x_lo);
    _mm256_store_si256(reinterpret_cast<V*>(c.x + 8), x_hi);
}

// The texels of a chunk's columns in one texture row.
[[gnu::always_inline]] inline V fetch_columns(const u16* row, const ChunkColumns& c, int m) {
    if (c.in_halves)
        return _mm256_shuffle_epi8(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(row + c.half[1]),
                                                       reinterpret_cast<const __m128i*>(row + c.half[0])),
                                   c.piece.bytes);
    return c.in_piece ? pick(row + c.piece.base, c.piece) : gather(row, c.x, m);
}

}  // namespace
}  // namespace host::raster::detail

#include "host/d3d_raster_span.h"

namespace host::raster::detail {

constinit const SpanKernels kSpanAvx2 = span_kernels();

}  // namespace host::raster::detail
