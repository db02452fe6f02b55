#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"

#include "host/d3d.h"

// The renderer's state and the screen mapping; the device set-up is in
// gpu_renderer_setup.cpp, so that code which only maps coordinates does not
// link the display.

float g_target_width_f = 0.0f;
float g_target_height_f = 0.0f;
float g_screen_scale_x = 0.0f;
float g_screen_scale_y = 0.0f;
float g_display_scale_y = 0.0f;
i32 g_screen_offset_y = 0;
DrawingOffset g_drawing_offset = {0, 0};
u32 g_texture_page = 0;
RendererTriangleCaps g_triangle_caps = {};
u32 g_texture_op_caps = 0;
u16* g_screen_capture_buffer = nullptr;

static_assert(sizeof(RendererTriangleCaps) == sizeof(host::PrimCaps));
