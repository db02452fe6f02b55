// Draw and display environments, the renderer's master switch and its option
// words.
//
// Nothing is scanned out of video memory here: applying an environment only
// sets the numbers with which the drawers map console coordinates onto the
// render target (gpu_renderer.h), and tells the walk the background colour
// and the clip origin.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "host/types.h"

struct DrawEnvironment {
    VramRect clip;            // origin used for the drawing offset and by DEPTH_CLIP packets
    i16 offset_x, offset_y;   // drawing offset before the clip origin is taken off
    i16 texture_window[4];    // not used here
    u16 texture_page;         // not used here
    u8 dither;                // not used here
    u8 draw_to_display;       // not used here
    u8 clear_background;      // non-zero: the walk sets the clear colour from the next three bytes
    u8 clear_r, clear_g, clear_b;
};
static_assert(sizeof(DrawEnvironment) == 28 && offsetof(DrawEnvironment, offset_x) == 8 &&
              offsetof(DrawEnvironment, texture_page) == 20 && offsetof(DrawEnvironment, clear_background) == 24 &&
              offsetof(DrawEnvironment, clear_b) == 27);

struct DisplayEnvironment {
    VramRect display;   // w and h set the screen scale
    i16 screen[4];      // not used here
    u8 interlace;       // not used here
    u8 colour_24bit;    // not used here
};
static_assert(sizeof(DisplayEnvironment) == 18 && offsetof(DisplayEnvironment, screen) == 8 &&
              offsetof(DisplayEnvironment, interlace) == 16);

extern DrawEnvironment* g_current_draw_env;
extern DisplayEnvironment* g_current_display_env;

// Master switch: 0 = the walk draws nothing.
extern u32 g_drawing_enabled;
// Option words, 0 at start; the game never changes them, and the walk, the
// texture cache and the drawers are built for 0 only.
extern u32 g_texture_region_option;
extern u32 g_renderer_option;
extern u32 g_uv_shift_option;

// Defaults: clip and offset from the arguments, texture window 0, page 10,
// dither 1, draw to display 1, no background clear, black. Returns env.
DrawEnvironment* init_draw_environment(DrawEnvironment* env, i32 x, i32 y, i32 w, i32 h);
// Defaults: display from the arguments, screen (0, 0, 256, 240), no
// interlace, 15-bit colour. Presets the scales as if the 256 x 240 screen
// area were applied (the 224-line case below included). Returns env.
DisplayEnvironment* init_display_environment(DisplayEnvironment* env, i32 x, i32 y, i32 w, i32 h);
// Makes env current; g_drawing_offset = offset - clip origin + the integer
// part of the geometry unit's screen offset. Returns env.
DrawEnvironment* apply_draw_environment(DrawEnvironment* env);
// Makes env current; scales = target size / display size. A 224-line display
// gets a vertical scale of 2.0 and a bias of 16, and the bias is never set
// back to 0. A display of zero or negative size leaves the scales as they
// were. Returns env.
DisplayEnvironment* apply_display_environment(DisplayEnvironment* env);

void set_drawing_enabled(u32 on);
// Stores and flushes the texture cache when the value changes; the result
// carries no meaning (0).
i32 set_texture_region_option(u32 value);
// Stores the value when it differs; returns it.
u32 set_renderer_option(u32 value);
// Stores the value; returns it.
u32 set_uv_shift_option(u32 value);
// The console's graphics reset: no work here. Returns 0.
i32 gpu_init_stub();
