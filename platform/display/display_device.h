// The Direct3D display device: the sixteen display modes, the device choice,
// the D3DX context in a window or full screen, the start-up states, the
// primary-surface class for the texture cache, and the per-frame device
// calls of the game frame and the renderer.
//
// The target size, full-screen flag and colour depth live in g_target_size
// and g_app_settings (platform/app/app_frame.h). Main thread only.
#pragma once
#include "host/d3d.h"
#include "host/types.h"

// The pre-transformed vertex every drawer fills (format 0x1C4).
using ScreenVertex = host::TLVertex;

struct DisplayModeRow {
    u32 width;
    u32 height;
    u32 color_bits;
    u32 full_screen;
};
static_assert(sizeof(DisplayModeRow) == 16);
inline constexpr u32 kDisplayModeCount = 16;
extern const DisplayModeRow g_display_modes[kDisplayModeCount];

// Classes of the primary surface's pixel format (also the texture-format
// slots of device_textures.h).
inline constexpr u32 kFormat8Bit = 1;
inline constexpr u32 kFormat565 = 2;
inline constexpr u32 kFormat555 = 3;
inline constexpr u32 kFormat24Bit = 4;
inline constexpr u32 kFormat1555 = 5;
inline constexpr u32 kFormat4444 = 6;
inline constexpr u32 kFormat32Bit = 7;

extern u8 g_display_started;        // 1 from display_device_start until display_device_release
extern u32 g_device_index;          // the D3DX device chosen by display_device_choose
extern host::DeviceDesc g_device_caps;  // the chosen device's capabilities at the target mode
extern host::D3DXContext* g_d3dx_context;
extern host::DirectDraw* g_ddraw;
extern host::Direct3D* g_d3d;
extern host::D3DDevice* g_d3d_device;
extern u32 g_primary_format;        // class of the primary surface's pixel format
extern u32 g_polygon_count;         // triangles drawn through draw_triangle_strip

// Message texts by language (0 Japanese, 1 English): 0 "not supported",
// 1 the device offer ("%s will be used. \n").
extern const char* const g_display_messages[2][2];

// Stores the mode; with a context, re-creates the device in it (and re-applies
// the cached device states). False when that re-creation fails.
bool display_set_mode(i32 width, i32 height, u8 full_screen, u32 color_bits);
// Switches to a row of g_display_modes and fits the window to it; 1.
u32 display_select_mode_row(u32 row);
bool display_device_start();
void display_device_release();
bool display_restore_surfaces();
bool display_device_choose();
bool begin_scene();
bool end_scene();
// Clears the target with the context's clear colour (non-zero argument), or
// the target and the depth buffer (0).
bool clear_frame(u32 color_only);
// Draws a triangle strip; adds count − 2 to g_polygon_count whatever the result.
bool draw_triangle_strip(const ScreenVertex* vertices, u32 count);
// Four floats red, green, blue, alpha (0.0 .. 1.0) → ARGB.
u32 pack_color_argb(const float* rgba);
