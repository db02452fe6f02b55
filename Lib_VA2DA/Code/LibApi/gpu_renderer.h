// Renderer state shared by the environments, the ordering-table walk, the
// primitive drawers and the video-memory loads; the screen mapping that
// places console drawing coordinates on the render target; and the
// renderer's device set-up.
//
// Vertex placement, used by every drawer for every vertex:
//   screen x = to_screen_x(x + g_drawing_offset.x)
//   screen y = to_screen_y(y + g_drawing_offset.y)
// x and y being the packet's i16 coordinates; the 32-bit sum is handed over
// as its low 16 bits, read signed (x = 32767 with an offset of 1 lands at
// -32768 x scale). z = 0.0 and rhw = 1.0 for every vertex: the drawers never
// write depth, and the depth-clip packet relies on that.
//
// With the scales of the display environment (gpu_environment.h), a 320 x 240
// display on a 640 x 480 target maps (x, y) to (2x, 2y); a 224-line display
// gets a vertical scale of 2.0 and a bias of 16 rows, so console rows 0-223
// land on target rows 16.0-462.0.
#pragma once
#include "host/types.h"

// Render target size in pixels, as floats; set by renderer_reset_states.
extern float g_target_width_f;
extern float g_target_height_f;

// Target pixels per console pixel; 0 until a display environment is first
// initialised or applied (every vertex then lands at 0.0, 0.0).
extern float g_screen_scale_x;
extern float g_screen_scale_y;    // the drawers' vertical scale
extern float g_display_scale_y;   // target lines per console line
extern i32 g_screen_offset_y;     // vertical bias in target pixels

// Added by the drawers to every packet coordinate; set by
// apply_draw_environment.
struct DrawingOffset {
    i32 x, y;
};
extern DrawingOffset g_drawing_offset;

// The walk's current texture page word. It survives from walk to walk;
// textured polygons, DRAW_MODE packets and load_texture_page set it, sprites
// use it, and the drawers read its semi-transparency bits.
extern u32 g_texture_page;

// v x g_screen_scale_x.
inline float to_screen_x(i16 v) { return float(v) * g_screen_scale_x; }
// v x g_screen_scale_y + g_screen_offset_y (the integer offset added after
// the product).
inline float to_screen_y(i16 v) { return float(v) * g_screen_scale_y + float(g_screen_offset_y); }

// ---- Renderer set-up -------------------------------------------------------

// Copies of the device capabilities, refreshed by renderer_reset_states: the
// triangle capability record (the drawers read its source-blend caps, bit
// 0x200 INVDESTCOLOR) and the texture-operation caps (the state cache reads
// bit 0x4 SELECTARG2).
struct RendererTriangleCaps {
    u32 words[14];  // D3DPRIMCAPS in order: size, misc, raster, z compare, source blend, ...
    u32 src_blend_caps() const { return words[4]; }
};
extern RendererTriangleCaps g_triangle_caps;
extern u32 g_texture_op_caps;

// Puts the device into the renderer's default state: target size as floats;
// through the state cache (all of whose states are forced to reach the device
// again) alpha and colour op MODULATE with arguments TEXTURE and DIFFUSE;
// directly on the device depth writes and depth test off (ZFUNC ALWAYS),
// lighting and fog off; the capability copies; every video-memory cell
// clean. Called at start-up, after a display-mode change and at shutdown.
// Returns 0.
i32 renderer_reset_states();
// Releases every cached texture (texture_cache_flush). Returns 0.
i32 renderer_release_textures();
// D3DRENDERSTATE_CULLMODE, directly on the device (the game passes
// D3DCULL_NONE, 1).
void set_cull_mode(u32 mode);

// The renderer's scratch image: half the target width x half the target
// height pixels, (re)sized by renderer_reset_states.
extern u16* g_screen_capture_buffer;
// Reads the back buffer back into g_screen_capture_buffer at console
// resolution (every second pixel of every second line) as console 15-bit
// colour, and returns the buffer. Only a 640 x 480 target showing a
// 320 x 240 display (both scales 2.0) is supported; otherwise, or when the
// back buffer cannot be locked, the buffer is returned unchanged. The game
// does not use it.
u16* capture_screen_image();
