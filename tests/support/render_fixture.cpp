/*
 * Starts the renderer on a software device for drawing tests and hands out memory for their
 * packets. StartedRenderer sets up the clock, device and settings first, then starts the display
 * and applies its environments; its destructor releases them and resets the globals. PacketBuffer
 * is a bump allocator over one arena block, which it gives back when destroyed.
 */
#include "tests/support/render_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_state_cache.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/arena.h"
#include "host/clock.h"
#include "host/d3d.h"
#include "host/msgbox.h"
#include "platform/app/app_frame.h"
#include "platform/app/core_settings.h"
#include "platform/display/device_textures.h"
#include "platform/display/display_device.h"
#include "platform/display/fps_overlay.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/screen_notice.h"
#include "platform/display/uv_calibration.h"
#include "tests/support/soft_display.h"

namespace test_support {

// The responder answers at once, so a start that complains does not leave a test waiting for a
// click.
void print_message_boxes() {
    host::set_message_box_responder([](const std::string& text, const std::string&, u32) {
        std::fprintf(stderr, "message box: %s\n", text.c_str());
        return host::IDOK;
    });
}

void reset_renderer_globals() {
    std::memset(g_vram, 0, sizeof g_vram);
    std::memset(g_vram_dirty_cells, 0, sizeof g_vram_dirty_cells);
    g_texture_page = 0;
    g_drawing_offset = {0, 0};
    g_current_draw_env = nullptr;
    g_current_display_env = nullptr;
    g_screen_scale_x = g_screen_scale_y = g_display_scale_y = 0.0f;
    g_screen_offset_y = 0;
    g_bound_surface = nullptr;
    g_polygon_count = 0;
    g_frame_skip = 0;
}

void reset_display_state() {
    frame_pacing_reset();
    device_textures_reset();
    uv_calibration_reset();
    fps_overlay_reset();
    screen_notice_reset();
    reset_renderer_globals();
}

StartedRenderer::StartedRenderer(const RendererOptions& options) {
    // Installed before the display start, whose pacing waits on the clock; each query moves the
    // time on, so those waits end without real delay.
    clock_ = std::make_unique<host::FakeClock>(1000);
    clock_->set_step_per_query(100);  // the start-up frames' pacing ends at once
    host::d3d_reset_test_state();
    host::SoftDeviceConfig device;
    device.inv_dest_color = options.inv_dest_color;
    device.select_arg2 = options.select_arg2;
    host::d3d_set_devices({device});
    host::d3d_set_present_to_window(false);
    print_message_boxes();
    g_app_settings = AppSettings{};
    g_app_settings.language = 1;
    g_app_settings.color_bits = 16;
    g_target_size = {options.width, options.height};
    g_zgl_core_flags = 0;
    reset_display_state();
    // Leaves ok_ false, with no display environment applied and the call log not switched on here,
    // so a test has to check ok() before drawing. The destructor still runs.
    if (!display_device_start()) return;
    g_frame_skip = 0;
    renderer_reset_states();
    renderer_reset_states();
    set_cull_mode(host::D3DCULL_NONE);
    use_fixed_uv_tables();
    set_display(i32(options.width / 2), i32(options.height / 2));
    set_drawing_enabled(1);
    clear_frame();
    // Switched on and emptied last, so the log holds the test's own calls and none of the
    // start-up's.
    host::d3d_log_enable(true);
    host::d3d_log_clear();
    ok_ = true;
}

StartedRenderer::~StartedRenderer() {
    // The cached textures go while the device still exists; the release comes after.
    texture_cache_flush();
    display_device_release();
    reset_display_state();
    set_drawing_enabled(0);
    host::set_message_box_responder(nullptr);
    host::d3d_reset_test_state();
}

void StartedRenderer::set_display(i32 w, i32 h) {
    init_display_environment(&display_env, 0, 0, w, h);
    apply_display_environment(&display_env);
    init_draw_environment(&draw_env, 0, 0, w, h);
    apply_draw_environment(&draw_env);
}

void StartedRenderer::clear_frame() {
    // Without a context this does nothing, so it can be called after a failed start.
    if (g_d3dx_context) g_d3dx_context->clear(host::D3DCLEAR_TARGET | host::D3DCLEAR_ZBUFFER);
}

PacketBuffer::PacketBuffer(std::size_t bytes) : size_(bytes) {
    base_ = static_cast<u8*>(host::arena_alloc(bytes, 16));
    if (!base_) {
        std::fprintf(stderr, "PacketBuffer: the arena is exhausted\n");
        std::abort();
    }
}

PacketBuffer::~PacketBuffer() {
    // The table records for this range are dropped before the memory goes back, or they would
    // describe an arena block that may be handed out again.
    ot_forget_tables(base_, size_);
    host::arena_free(base_);
}

void* PacketBuffer::bytes(std::size_t n) {
    // Rounds up to a multiple of 4: with 5 bytes used, the next block starts at 8, and a request
    // for 10 leaves used_ at 18.
    const std::size_t at = (used_ + 3) & ~std::size_t(3);
    if (at + n > size_) {
        std::fprintf(stderr, "PacketBuffer: full\n");
        std::abort();
    }
    used_ = at + n;
    return base_ + at;
}

PacketTag* PacketBuffer::table(i32 n) {
    // Four bytes an entry, so a table of 8 takes 32 bytes of the buffer.
    PacketTag* t = static_cast<PacketTag*>(bytes(std::size_t(n) * 4));
    return clear_ordering_table_reversed(t, n);
}

void PacketBuffer::reset() {
    ot_forget_tables(base_, size_);
    // Clearing up to used_ is enough, since nothing beyond it has been handed out since the last
    // reset. Pointers from before now refer to memory that later calls reuse.
    std::memset(base_, 0, used_);
    used_ = 0;
}

}  // namespace test_support
