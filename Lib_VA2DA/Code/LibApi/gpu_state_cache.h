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
#include "host/types.h"

// Cached setters (argument = the device value to set).
// ALPHABLENDENABLE = (on != 0); COLORKEYENABLE = TRUE either way.
void set_alpha_blending(u32 on);
void set_src_blend(u32 blend);       // SRCBLEND
void set_dest_blend(u32 blend);      // DESTBLEND
void set_shade_mode(u32 mode);       // SHADEMODE (1 flat, 2 gouraud)
void set_specular(u32 on);           // SPECULARENABLE
// Stage-0 alpha and colour operations with the select-argument-2 fall-back:
// on a device without D3DTEXOPCAPS_SELECTARG2 (g_texture_op_caps bit 0x4),
// SELECTARG1 sets arguments (texture, diffuse), SELECTARG2 becomes
// SELECTARG1 with the arguments swapped (diffuse, texture), and any other op
// becomes MODULATE with the arguments left as they are. Cached on the
// requested op.
void set_alpha_op(u32 op);
void set_colour_op(u32 op);
void set_alpha_op_state(u32 op);     // D3DTSS_ALPHAOP of stage 0
void set_colour_op_state(u32 op);    // D3DTSS_COLOROP of stage 0
void set_alpha_arg1(u32 arg);
void set_alpha_arg2(u32 arg);
void set_colour_arg1(u32 arg);
void set_colour_arg2(u32 arg);

// Console semi-transparency mode to blend factors (source, destination):
// 0 half + half: SRCALPHA, INVSRCALPHA; 1 add: ONE, SRCALPHA; 3 add a
// quarter: SRCALPHA, ONE; 2 (subtract) sets nothing here: the drawers build
// it from several passes.
void set_blend_mode(u32 mode);

// The console scales a texel by colour / 128. Diffuse: each channel 2c below
// 128, else 255; specular: (c - 128) >> 1 above 128, else 0; both with alpha
// 0xFF, packed A R G B.
inline u32 console_colour_to_diffuse(u32 r, u32 g, u32 b) {
    auto twice = [](u32 c) { return c < 128 ? 2 * c : 255u; };
    return 0xFF000000u | twice(r) << 16 | twice(g) << 8 | twice(b);
}
inline u32 console_colour_to_specular(u32 r, u32 g, u32 b) {
    auto excess = [](u32 c) { return c > 128 ? (c - 128) >> 1 : 0u; };
    return 0xFF000000u | excess(r) << 16 | excess(g) << 8 | excess(b);
}

// Not cached. On: ZWRITEENABLE TRUE, ZENABLE TRUE, ZFUNC LESSEQUAL; off:
// FALSE, FALSE, ALWAYS.
void set_depth_test(u32 on);

// Sets every force flag, so each setter's next call reaches the device.
void render_state_cache_force();
