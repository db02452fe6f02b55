/*
 * Brings up a 640 x 480 software device without the program's own display start, filling in the
 * display layer's globals by hand. SoftDisplay owns that set-up and undoes it when destroyed.
 * start_drawing_320 then readies the renderer for a 320 x 240 picture and needs a display that
 * started, since it uses g_d3d_device without a check.
 */
#include "tests/support/soft_display.h"

#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "host/d3d.h"
#include "platform/app/app_frame.h"
#include "platform/display/device_textures.h"
#include "platform/display/display_device.h"
#include "platform/display/uv_calibration.h"
#include "tools/uv_save.h"

using namespace host;

namespace test_support {

SoftDisplay::SoftDisplay(bool select_arg2, bool inv_dest_color) {
    d3d_reset_test_state();
    SoftDeviceConfig cfg;
    cfg.select_arg2 = select_arg2;
    cfg.inv_dest_color = inv_dest_color;
    d3d_set_devices({cfg});
    d3d_set_present_to_window(false);
    g_target_size = {640, 480};
    // Each failed step returns early and leaves ok_ false; the destructor still runs and cleans up
    // what was made so far.
    if (!succeeded(d3dx_initialize())) return;
    g_display_started = 1;
    g_device_index = 0;
    if (!succeeded(d3dx_create_context_ex(0, 0, 0, 0, 16, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DX_DEFAULT, 640, 480,
                                          D3DX_DEFAULT, &g_d3dx_context)))
        return;
    // These three come from the context, so it has to be created first.
    g_ddraw = g_d3dx_context->get_dd();
    g_d3d = g_d3dx_context->get_d3d();
    g_d3d_device = g_d3dx_context->get_d3d_device();
    const VideoMode mode{640, 480, 16, 0};
    if (!succeeded(d3dx_get_device_caps(0, &mode, &g_device_caps))) return;
    if (!texture_formats_enumerate()) return;
    g_primary_format = kFormat555;
    d3d_log_enable(true);
    d3d_log_clear();
    ok_ = g_ddraw && g_d3d && g_d3d_device;
}

SoftDisplay::~SoftDisplay() {
    // The cache is emptied before the device that its textures belong to is released.
    texture_cache_flush();
    display_device_release();
    device_textures_reset();
    d3d_reset_test_state();
}

void use_fixed_uv_tables() {
    // Overwrites both 256-entry tables, so a calibration run later would replace these values.
    for (int t = 0; t < 2; ++t)
        for (int n = 0; n < 256; ++n) g_uv_tables[t][n] = tools::fixed_uv_entry(t, n);
}

void start_drawing_320(short offset_x, short offset_y) {
    // Keeps the set-up calls out of the log. It is not switched on again here, so a test that
    // reads the log has to enable it afterwards.
    d3d_log_enable(false);
    // With a reference of 1 and greater-or-equal, pixels of alpha 0 are dropped and those of alpha
    // 1 and up are drawn.
    g_d3d_device->set_render_state(D3DRENDERSTATE_ALPHAREF, 1);
    g_d3d_device->set_render_state(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    g_d3d_device->set_render_state(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    renderer_reset_states();
    set_cull_mode(D3DCULL_NONE);
    use_fixed_uv_tables();
    DisplayEnvironment disp{};
    DrawEnvironment draw{};
    init_display_environment(&disp, 0, 0, 320, 240);
    apply_display_environment(&disp);
    init_draw_environment(&draw, 0, 0, 320, 240);
    // Set between the two calls: the initialisation fills in the environment, and the apply is
    // what passes the offsets on.
    draw.offset_x = offset_x;
    draw.offset_y = offset_y;
    apply_draw_environment(&draw);
    set_drawing_enabled(1);
}

}  // namespace test_support
