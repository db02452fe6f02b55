/*
 * Keeps the fog range, the fog colour and the depth-to-factor table, and blends colours toward the
 * geometry unit's far colour. fog_set stores the clamped range, loads the far colour and rebuilds
 * the table; callers then look up a factor by depth and hand it to a blend. The blends of colour
 * words and 15-bit colours read the far colour from the unit's registers, so it must be set before
 * they run. A changed colour raises a pending flag, which fog_change_tick turns into a short
 * countdown.
 */
#include "game/render/fog.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/gte_arith.h"
#include "game/runtime/display.h"
#include "host/le_bytes.h"

i32 g_fog_near = kFogDepthMax;
i32 g_fog_far = kFogDepthMax;
u32 g_fog_colour = 0;
u8 g_fog_enabled = 0;
u8 g_fog_change_pending = 0;
u8 g_fog_countdown = 0;
u32 g_fog_last_colour = 0xFFFFFFFFu;
u16 g_fog_table[kFogTableSize];

namespace {

// The bit names the FLAG bit that belongs to the channel being saturated.
i32 saturate16(i32 v, u32 bit) { return gte::clamp(v, -32768, 32767, bit); }

constexpr u32 kSatBit[3] = {GeoFlag::kIr1, GeoFlag::kIr2, GeoFlag::kIr3};
constexpr u32 kClampBit[3] = {GeoFlag::kColorR, GeoFlag::kColorG, GeoFlag::kColorB};

// The newest colour always sits in RGB2 and the oldest of the three is dropped.
void push_colour(u32 word) {
    ColorQueue& q = g_color_queue;
    q.RGB0 = q.RGB1;
    q.RGB1 = q.RGB2;
    std::memcpy(&q.RGB2, &word, 4);
}

}  // namespace

// With level 2048 (component 128), a far level of 0 and factor 2048 (one half), t is -2048, v is
// 2048 - 1024 = 1024 and the byte is 64.
u8 fog_blend_level(i32 level, i32 far16, i32 factor, u32 channel) {
    const i32 t = saturate16(gte::sub(far16, level), kSatBit[channel]);
    const i32 v = saturate16(gte::add(level, (factor * t) >> 12), kSatBit[channel]);
    if (v < 0) {
        g_geometry_registers.FLAG |= kClampBit[channel];
        return 0;
    }
    // 4095 >> 4 is already 255, so holding larger values to 255 leaves no jump in the output.
    if (v >= 4096) {
        g_geometry_registers.FLAG |= kClampBit[channel];
        return 255;
    }
    return u8(v >> 4);
}

// The three channels of fog_blend_level side by side: red, green and blue
// in lanes 0 to 2 (the code byte's lane is worked too and left out).
u32 fog_blend(u32 colour, i32 factor) {
    // The far colour is read with one 16-byte load from RFC, so the three components must lie side
    // by side and the fourth lane must still be inside the structure.
    static_assert(offsetof(GeometryRegisters, GFC) == offsetof(GeometryRegisters, RFC) + 4 &&
                  offsetof(GeometryRegisters, BFC) == offsetof(GeometryRegisters, RFC) + 8 &&
                  offsetof(GeometryRegisters, RFC) + 16 <= sizeof(GeometryRegisters));
    GeometryRegisters& r = g_geometry_registers;
    const __m128i zero = _mm_setzero_si128();
    const __m128i level = _mm_slli_epi32(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<i32>(colour)), zero), zero), 4);
    const __m128i far16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&r.RFC));
    // Each step saturated to 16 bits: the lanes packed with saturation, and
    // the lanes where that changed the value noted.
    const __m128i t = _mm_sub_epi32(far16, level);
    // Packing saturates to 16 bits; widening the result again and comparing it with t shows which
    // lanes were left unchanged.
    const __m128i t16 = _mm_packs_epi32(t, t);
    const __m128i t_kept = _mm_cmpeq_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(t16, t16), 16), t);
    const __m128i f = _mm_set1_epi32(static_cast<u16>(u32(factor)));  // (f, 0) pairs: f x t exactly
    const __m128i v = _mm_add_epi32(level, _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(t16, zero), f), 12));
    const __m128i v16 = _mm_packs_epi32(v, v);
    const __m128i v_kept = _mm_cmpeq_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(v16, v16), 16), v);
    const __m128i top = _mm_set1_epi16(4095);
    const __m128i clamped = _mm_or_si128(_mm_cmpgt_epi16(zero, v16), _mm_cmpgt_epi16(v16, top));
    const __m128i level8 = _mm_srli_epi16(_mm_min_epi16(_mm_max_epi16(v16, zero), top), 4);
    // One sign bit per 32-bit lane: a channel counts as saturated when either step changed it, and
    // the mask 7 drops the code byte's lane.
    const u32 saturated = ~static_cast<u32>(_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(t_kept, v_kept)))) & 7;
    const u32 clamp = static_cast<u32>(_mm_movemask_epi8(clamped)) & 0x15;  // bit 2k for channel k
    // Bits are only added to FLAG here, so those already set by earlier work stay.
    if (saturated | clamp) {
        for (u32 k = 0; k < 3; ++k) {
            if (saturated >> k & 1) r.FLAG |= kSatBit[k];
            if (clamp >> (2 * k) & 1) r.FLAG |= kClampBit[k];
        }
    }
    const u32 rgb = static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(level8, level8))) & 0xFFFFFFu;
    const u32 out = rgb | (colour & 0xFF000000u);
    push_colour(out);
    return out;
}

u32 depth_cue_colour(const ShortVector*, i32 a, i32 b, i32 c, u32* out) {
    // Worked in 64 bits because a * a may pass 32; b may be negative, and a sum below 0 is taken
    // as 0 before the root.
    const i64 squared = std::max<i64>(i64(a) * a + b, 0);
    // Beyond 32 bits (far outside any lattice) the root is taken exactly.
    const i64 root = squared > 0x7FFFFFFF ? i64(std::sqrt(double(squared))) : fixed_sqrt(i32(squared));
    // A root of 500 with c = 1000 gives 2048, half way to the far colour.
    const i64 f = std::min<i64>(root * 4096 / std::max(c, 1), 4096);
    g_geometry_registers.IR0 = i16(f);
    u32 colour;
    std::memcpy(&colour, &g_geometry_registers.RGBC, 4);
    *out = fog_blend(colour, i32(f));
    return *out;
}

// With near 100 and far 300, entries 0 and 1 are 0, entries 2 to 4 (depths 128, 192, 256) are 573,
// 1884 and 3194, and entry 5 onward is 4096.
void fog_table_build() {
    const i32 n = g_fog_near;
    const i32 f = g_fog_far;
    i32 i = 0;
    i32 d = 0;
    if (n > 0) {
        // Rounded up, so the ramp starts at the first multiple of 64 not below near and d - n is
        // never negative.
        const i32 zeros = (n + 63) >> 6;
        for (; i < zeros && i < kFogTableSize; ++i) g_fog_table[i] = 0;
        d = 64 * zeros;
    }
    // When near equals far the ramp loop does not run, since d has already reached far; the 1 only
    // keeps the divisor from being 0.
    const i32 divisor = f == n ? 1 : f - n;
    for (; d < f && i < kFogTableSize; d += 64, ++i) g_fog_table[i] = u16(((d - n) * 4096) / divisor);
    for (; i < kFogTableSize; ++i) g_fog_table[i] = 4096;
}

void fog_set(i32 near, i32 far, const u8* colour) {
    // QUIRK kept: near has no upper clamp in the original, which lets a
    // near above 65535 write zero entries past the table. Here it is held
    // to 65535, the last depth the table covers.
    if (near < 0) near = 0;
    if (near > kFogDepthMax) near = kFogDepthMax;
    if (far > kFogDepthMax) far = kFogDepthMax;
    // Done after both upper clamps, so raising far to near cannot take it past the table's last
    // depth.
    if (near > far) far = near;
    // Four bytes are read although the far colour takes three; the fourth still counts when the
    // word is compared for a change.
    const u32 word = host::load_le32(colour);
    g_fog_near = near;
    g_fog_far = far;
    g_fog_colour = word;
    set_far_color(colour[0], colour[1], colour[2]);
    // Reads the range from the globals, so it must come after they are stored.
    fog_table_build();
    g_fog_enabled = 1;
    // Only the colour is compared: a new range alone marks no change.
    if (word != g_fog_last_colour) {
        g_fog_change_pending = 1;
        g_fog_last_colour = word;
    }
}

// The zeroed table gives factor 0 at every depth. The stored colour and the geometry unit's far
// colour are left as they are.
void fog_reset() {
    g_fog_near = kFogDepthMax;
    g_fog_far = kFogDepthMax;
    std::memset(g_fog_table, 0, sizeof g_fog_table);
    g_fog_enabled = 0;
    g_fog_change_pending = 1;
}

void fog_change_reset() {
    g_fog_last_colour = 0xFFFFFFFFu;
    g_fog_change_pending = 0;
    g_fog_countdown = 0;
}

void fog_change_tick() {
    if (g_scene_freeze) return;
    // Counted down before the pending flag is looked at, so a fresh change leaves the full 4 for
    // this frame, and a change during a countdown starts it again.
    if (g_fog_countdown > 0) --g_fog_countdown;
    if (g_fog_change_pending) {
        g_fog_change_pending = 0;
        g_fog_countdown = 4;
    }
}

void fog_colour_pass(const u16* source, u16* destination, i32 count, u16 factor) {
    g_geometry_registers.IR0 = i16(factor);
    for (i32 i = 0; i < count; ++i) {
        const u16 c = source[i];
        if (c == 0) {
            destination[i] = 0;
            continue;
        }
        // Each 5-bit channel is scaled by 8 and later shifted back by 3, so factor 0 returns the
        // same colour: 31 becomes 248 and then 31 again.
        const u32 rgb = u32(c & 31) * 8 | (u32((c >> 5) & 31) * 8) << 8 | (u32((c >> 10) & 31) * 8) << 16;
        const u32 out = fog_blend(rgb, factor);
        destination[i] = u16(((out & 0xFF) >> 3) | ((out >> 8 & 0xFF) >> 3) << 5 | ((out >> 16 & 0xFF) >> 3) << 10 |
                             (c & 0x8000));
    }
}

void fog_colour_pass_with(const u16* source, u16* destination, i32 count, u16 factor, const u8* colour) {
    set_far_color(colour[0], colour[1], colour[2]);
    fog_colour_pass(source, destination, count, factor);
    // Rebuilt from g_fog_colour, not from a saved copy, so a different far colour set before the
    // call is not kept.
    set_far_color(i32(g_fog_colour & 0xFF), i32(g_fog_colour >> 8 & 0xFF), i32(g_fog_colour >> 16 & 0xFF));
}
