// Depth fog of the model renderer: colours blended toward one far colour by
// a factor that grows with screen depth.
//
// Depths are the geometry unit's screen depths 0..65535. g_fog_table entry i
// serves depths 64i .. 64i + 63: 0 in front of near, a linear ramp from near
// to far, 4096 (all far colour) from far on. The far colour itself lives in
// the geometry unit (set_far_color keeps each byte x 16).
//
// The fog blend, per component c (0..255), far component x 16 F16, 4.12
// factor f (taken as i16):
//   t = sat16(F16 - 16c); v = sat16(16c + ((f t) >> 12)); out = clamp(v >> 4)
// It sets the unit's saturation bits and pushes the colour queue.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

inline constexpr i32 kFogTableSize = 1024;
inline constexpr i32 kFogDepthMax = 65535;

extern i32 g_fog_near;            // 65535 when fog is off
extern i32 g_fog_far;             // near .. 65535
extern u32 g_fog_colour;          // bytes r, g, b and a kept fourth byte
extern u8 g_fog_enabled;
extern u8 g_fog_change_pending;
extern u8 g_fog_countdown;        // frames during which far-side instances re-light
extern u32 g_fog_last_colour;     // 0xFFFFFFFF after fog_change_reset
extern u16 g_fog_table[kFogTableSize];

// Near below 0 becomes 0 and above 65535 becomes 65535; far is kept to
// near .. 65535. A new colour word marks a fog change.
void fog_set(i32 near, i32 far, const u8* colour);
void fog_reset();
void fog_change_reset();
// Once per game frame after the tasks; nothing while the scene is frozen.
void fog_change_tick();
void fog_table_build();

// The blend of one colour word toward the far colour (fourth byte kept).
u32 fog_blend(u32 colour, i32 factor);
// One channel (0 red, 1 green, 2 blue) of the blend, on a level of 16 x the
// component (lit kinds pass their lit level): the output byte. Sets the
// channel's saturation and clamp bits; the colour queue is not touched.
u8 fog_blend_level(i32 level, i32 far16, i32 factor, u32 channel);
// The depth cue by distance: factor f = min(4096, sqrt(a a + b) x 4096 / c)
// (c <= 0 taken as 1; the first argument is not read), then the colour
// register RGBC blended toward the far colour by f (its code byte kept):
// the colour word, also stored at out. With a black far colour a point at
// distance 0 keeps the full colour and one at c or beyond is black. The
// lattice backgrounds colour their points with it.
u32 depth_cue_colour(const ShortVector* unused, i32 a, i32 b, i32 c, u32* out);
// Table lookups: flat (average depth 0..16383) and per vertex (0..65535).
inline u16 fog_factor_flat(u32 average_depth) { return g_fog_table[(average_depth & 0x3FFFFF) >> 4 & 1023]; }
inline u16 fog_factor_vertex(u32 screen_depth) { return g_fog_table[(screen_depth & 0x3FFFFF) >> 6 & 1023]; }

// Blends count 15-bit colours toward the far colour (0 stays 0; bit 15 is
// carried). count <= 0 does nothing.
void fog_colour_pass(const u16* source, u16* destination, i32 count, u16 factor);
// The same toward the given colour; the far colour is then set back to the
// fog colour.
void fog_colour_pass_with(const u16* source, u16* destination, i32 count, u16 factor, const u8* colour);
