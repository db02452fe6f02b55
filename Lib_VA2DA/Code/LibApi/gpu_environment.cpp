/*
 * Turns draw and display environments into the global offset and scales that map packet
 * coordinates onto the render target. The init functions fill a caller's structure with defaults,
 * and the apply functions make it current and derive the globals from it. The current environments
 * are kept as pointers, not copies, so they must outlive their use by the ordering-table walk.
 */
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"

#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"

DrawEnvironment* g_current_draw_env = nullptr;
DisplayEnvironment* g_current_display_env = nullptr;
u32 g_drawing_enabled = 0;
u32 g_texture_region_option = 0;
u32 g_renderer_option = 0;
u32 g_uv_shift_option = 0;

namespace {

// The vertical scale and bias of a display of h lines. A 224-line display
// is always drawn at twice its size, centred on a 480-line target.
void set_vertical_scale(i32 h) {
    // Reads g_display_scale_y, so callers must set that first; it keeps the unforced ratio, which
    // DEPTH_CLIP rectangles use.
    g_screen_scale_y = g_display_scale_y;
    if (h == 224) {
        g_screen_scale_y = 2.0f;
        g_screen_offset_y = 16;
    }
}

}  // namespace

DrawEnvironment* init_draw_environment(DrawEnvironment* env, i32 x, i32 y, i32 w, i32 h) {
    env->clip = VramRect{i16(x), i16(y), i16(w), i16(h)};
    env->offset_x = i16(x);
    env->offset_y = i16(y);
    for (i16& v : env->texture_window) v = 0;
    env->texture_page = 10;
    env->dither = 1;
    env->draw_to_display = 1;
    env->clear_background = 0;
    env->clear_r = env->clear_g = env->clear_b = 0;
    return env;
}

DisplayEnvironment* init_display_environment(DisplayEnvironment* env, i32 x, i32 y, i32 w, i32 h) {
    env->display = VramRect{i16(x), i16(y), i16(w), i16(h)};
    env->screen[0] = 0;
    env->screen[1] = 0;
    env->screen[2] = 256;
    env->screen[3] = 240;
    env->interlace = 0;
    env->colour_24bit = 0;
    // Writes the live scales at once, although env does not become current here.
    g_screen_scale_x = g_target_width_f / 256.0f;
    g_display_scale_y = g_target_height_f / 240.0f;
    set_vertical_scale(h);
    return env;
}

DrawEnvironment* apply_draw_environment(DrawEnvironment* env) {
    g_current_draw_env = env;
    i32 ofx = 0, ofy = 0;
    get_screen_offset(&ofx, &ofy);  // 16.16 pixels
    // With the defaults, offset and clip origin cancel, leaving the screen offset: 256 - 256 +
    // (0x00A00000 >> 16) = 160. A later DRAW_OFFSET packet changes only env, so it takes effect at
    // the next apply.
    g_drawing_offset.x = i32(env->offset_x) - env->clip.x + (ofx >> 16);
    g_drawing_offset.y = i32(env->offset_y) - env->clip.y + (ofy >> 16);
    return env;
}

DisplayEnvironment* apply_display_environment(DisplayEnvironment* env) {
    g_current_display_env = env;
    const i32 w = env->display.w, h = env->display.h;
    // Also keeps zero out of the divisions below; env is already current by then.
    if (w <= 0 || h <= 0) return env;  // the game never shows an empty display
    g_screen_scale_x = g_target_width_f / float(w);
    g_display_scale_y = g_target_height_f / float(h);
    set_vertical_scale(h);
    return env;
}

void set_drawing_enabled(u32 on) { g_drawing_enabled = on; }

u32 set_renderer_option(u32 value) {
    if (value != g_renderer_option) g_renderer_option = value;
    return value;
}

u32 set_uv_shift_option(u32 value) {
    g_uv_shift_option = value;
    return value;
}

i32 gpu_init_stub() { return 0; }
