// The render-state cache: the handful of device states the primitive drawers
// set for almost every packet, each behind a setter that remembers the last
// value and calls the device only when the value changes; the map from the
// console's semi-transparency modes to blend factors; the console colour
// conversions; and the depth-test switch.
//
// Each cached state has its last value and a force flag (1 at start). A
// setter calls the device when the flag is 1 or the value differs, then
// stores the value and clears the flag, so the first call of each setter
// always reaches the device. renderer_reset_states (gpu_renderer.h) sets
// every flag again, so that a re-created device receives every state anew.
// Without a device (g_d3d_device null) the setters do nothing and remember
// nothing.
//
// Device state and constant names are the platform's (host/d3d.h).
#pragma once
#include <emmintrin.h>

#include "host/types.h"

// The cached states, their last values and force flags. The setters below
// test them inline (most calls set the value a state already has) and call
// out, to make the device call, only when the value changes or the flag is
// set.
namespace state_cache {
enum CachedState : int {
    kAlphaBlending,
    kSrcBlend,
    kDestBlend,
    kShadeMode,
    kSpecular,
    kAlphaOp,
    kAlphaOpState,
    kAlphaArg1,
    kAlphaArg2,
    kColourOp,
    kColourOpState,
    kColourArg1,
    kColourArg2,
    kCachedStateCount,
};
struct RenderStateCache {
    u32 value[kCachedStateCount];
    u32 force[kCachedStateCount];
};
extern RenderStateCache g_render_state_cache;
// Records state S's new value and sets it on the device (without a device,
// does nothing): one function a state, reached only for a change.
template <CachedState S>
void set_changed(u32 value);
template <CachedState S>
inline void set(u32 value) {
    if (g_render_state_cache.force[S] == 0 && g_render_state_cache.value[S] == value) return;
    set_changed<S>(value);
}
}  // namespace state_cache

// Cached setters (argument = the device value to set).
// ALPHABLENDENABLE = (on != 0); COLORKEYENABLE = TRUE either way.
inline void set_alpha_blending(u32 on) { state_cache::set<state_cache::kAlphaBlending>(on); }
// SRCBLEND, DESTBLEND, SHADEMODE (1 flat, 2 gouraud), SPECULARENABLE.
inline void set_src_blend(u32 blend) { state_cache::set<state_cache::kSrcBlend>(blend); }
inline void set_dest_blend(u32 blend) { state_cache::set<state_cache::kDestBlend>(blend); }
inline void set_shade_mode(u32 mode) { state_cache::set<state_cache::kShadeMode>(mode); }
inline void set_specular(u32 on) { state_cache::set<state_cache::kSpecular>(on); }
// Stage-0 alpha and colour operations with the select-argument-2 fall-back:
// on a device without D3DTEXOPCAPS_SELECTARG2 (g_texture_op_caps bit 0x4),
// SELECTARG1 sets arguments (texture, diffuse), SELECTARG2 becomes
// SELECTARG1 with the arguments swapped (diffuse, texture), and any other op
// becomes MODULATE with the arguments left as they are. Cached on the
// requested op.
inline void set_alpha_op(u32 op) { state_cache::set<state_cache::kAlphaOp>(op); }
inline void set_colour_op(u32 op) { state_cache::set<state_cache::kColourOp>(op); }
// D3DTSS_ALPHAOP and D3DTSS_COLOROP of stage 0, and its arguments.
inline void set_alpha_op_state(u32 op) { state_cache::set<state_cache::kAlphaOpState>(op); }
inline void set_colour_op_state(u32 op) { state_cache::set<state_cache::kColourOpState>(op); }
inline void set_alpha_arg1(u32 arg) { state_cache::set<state_cache::kAlphaArg1>(arg); }
inline void set_alpha_arg2(u32 arg) { state_cache::set<state_cache::kAlphaArg2>(arg); }
inline void set_colour_arg1(u32 arg) { state_cache::set<state_cache::kColourArg1>(arg); }
inline void set_colour_arg2(u32 arg) { state_cache::set<state_cache::kColourArg2>(arg); }

// Console semi-transparency mode to blend factors (source, destination):
// 0 half + half: SRCALPHA, INVSRCALPHA; 1 add: ONE, SRCALPHA; 3 add a
// quarter: SRCALPHA, ONE; 2 (subtract) sets nothing here: the drawers build
// it from several passes.
void set_blend_mode(u32 mode);

// The console scales a texel by colour / 128. Diffuse: each channel 2c below
// 128, else 255; specular: (c - 128) >> 1 above 128, else 0; both with alpha
// 0xFF, packed A R G B.
// Worked on the three bytes together: 2c below 128 is c + c saturated at
// 255, and (c - 128) >> 1 above 128 is c - 128 saturated at 0, halved.
inline __m128i console_rgb_bytes(u8 r, u8 g, u8 b) { return _mm_cvtsi32_si128(static_cast<i32>(u32{r} << 16 | u32{g} << 8 | b)); }
inline u32 console_colour_to_diffuse(u8 r, u8 g, u8 b) {
    const __m128i c = console_rgb_bytes(r, g, b);
    return 0xFF000000u | static_cast<u32>(_mm_cvtsi128_si32(_mm_adds_epu8(c, c)));
}
inline u32 console_colour_to_specular(u8 r, u8 g, u8 b) {
    const __m128i excess = _mm_subs_epu8(console_rgb_bytes(r, g, b), _mm_set1_epi8(static_cast<char>(128)));
    // The halving shifts 16-bit lanes: each byte's low bit that falls into
    // the byte below is masked off.
    return 0xFF000000u | (static_cast<u32>(_mm_cvtsi128_si32(_mm_srli_epi16(excess, 1))) & 0x7F7F7Fu);
}

// Not cached. On: ZWRITEENABLE TRUE, ZENABLE TRUE, ZFUNC LESSEQUAL; off:
// FALSE, FALSE, ALWAYS.
void set_depth_test(u32 on);

// Sets every force flag, so each setter's next call reaches the device.
void render_state_cache_force();
