/*
 * Puts the device and the renderer's shared globals into a known state, and reads the back buffer
 * back as 15-bit colour. The reset takes its sizes and capabilities from g_target_size and
 * g_device_caps, so both must be filled in first. The capture then depends on the buffer and
 * target floats left by the reset, and on the scales set by a display environment. Without a
 * device the reset still refreshes the globals and skips only the device states.
 */
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"

#include <cstring>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_state_cache.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/d3d.h"
#include "platform/app/app_frame.h"
#include "platform/display/display_device.h"

using namespace host;

namespace {

std::vector<u16> g_capture_storage;

}  // namespace

i32 renderer_reset_states() {
    g_target_width_f = float(g_target_size.width);
    g_target_height_f = float(g_target_size.height);

    // Mended: the cache is forced, so a device re-created for a new display
    // mode gets every cached state again instead of keeping its defaults
    // where the cache believes a value was set.
    render_state_cache_force();
    // MODULATE reaches the device as MODULATE with or without SELECTARG2 support, so these calls
    // may run before g_texture_op_caps is refreshed below.
    set_alpha_op(D3DTOP_MODULATE);
    set_alpha_arg1(D3DTA_TEXTURE);
    set_alpha_arg2(D3DTA_DIFFUSE);
    set_colour_op(D3DTOP_MODULATE);
    set_colour_arg1(D3DTA_TEXTURE);
    set_colour_arg2(D3DTA_DIFFUSE);

    if (g_d3d_device) {
        g_d3d_device->set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 0);
        g_d3d_device->set_render_state(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        g_d3d_device->set_render_state(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
        g_d3d_device->set_render_state(D3DRENDERSTATE_LIGHTING, 0);
        g_d3d_device->set_render_state(D3DRENDERSTATE_FOGENABLE, 0);
    }

    // The destination sets the size: 14 words of 4 bytes, 56 bytes in all.
    std::memcpy(g_triangle_caps.words, &g_device_caps.tri_caps, sizeof g_triangle_caps.words);
    g_texture_op_caps = g_device_caps.texture_op_caps;

    std::memset(g_vram_dirty_cells, 0, sizeof g_vram_dirty_cells);

    // A 640 x 480 target gives 320 x 240 = 76800 zeroed pixels. The assignment may move the
    // storage, so the pointer is taken afresh and one kept from before a reset must not be used.
    g_capture_storage.assign(std::size_t(g_target_size.width / 2) * (g_target_size.height / 2), 0);
    g_screen_capture_buffer = g_capture_storage.data();
    return 0;
}

i32 renderer_release_textures() {
    texture_cache_flush();
    return 0;
}

void set_cull_mode(u32 mode) {
    if (g_d3d_device) g_d3d_device->set_render_state(D3DRENDERSTATE_CULLMODE, mode);
}

namespace {

// The top five bits of the channel under mask.
u32 channel5(u32 c, u32 mask) {
    // The bit counts below are undefined for a zero mask.
    if (!mask) return 0;
    const int low = __builtin_ctz(mask), bits = 32 - __builtin_clz(mask) - low;
    const u32 v = (c & mask) >> low;
    // Green of 5-6-5 has mask 0x7E0, so low is 5, bits is 6 and the lowest bit is dropped. A
    // four-bit channel is shifted up instead: 0xF becomes 0x1E.
    return bits >= 5 ? v >> (bits - 5) : v << (5 - bits);
}

}  // namespace

u16* capture_screen_image() {
    u16* out = g_screen_capture_buffer;
    if (!out || !g_d3dx_context || g_target_size.width != 640 || g_target_size.height != 480 ||
        g_screen_scale_x != 2.0f || g_display_scale_y != 2.0f)
        return out;
    Surface* back = g_d3dx_context->get_back_buffer(0);
    if (!back) return out;
    SurfaceDesc desc;
    if (succeeded(back->lock(&desc, DDLOCK_WAIT))) {
        const PixelFormat& f = desc.pixel_format;
        const bool sixteen_bit = f.bit_count == 16;
        // 480 / 2.0 = 240 lines and 640 / 2.0 = 320 pixels fill the buffer exactly, which is why
        // other sizes and scales return early.
        const u32 lines = u32(g_target_height_f / g_display_scale_y);
        const u32 pixels = u32(g_target_width_f / g_screen_scale_x);
        for (u32 j = 0; sixteen_bit && j < lines && 2 * j < desc.height; ++j) {
            const u8* row = static_cast<const u8*>(desc.surface) + std::size_t(2 * j) * desc.pitch;
            for (u32 i = 0; i < pixels && 2 * i < desc.width; ++i) {
                u16 c;
                std::memcpy(&c, row + 4 * i, 2);
                // With a 5-6-5 back buffer this is (c & red) >> 11 | (c & 0x7C0) >> 1 |
                // (c & blue) << 10; other 16-bit formats convert by their own masks.
                out[j * pixels + i] =
                    u16(channel5(c, f.r_mask) | channel5(c, f.g_mask) << 5 | channel5(c, f.b_mask) << 10);
            }
        }
        back->unlock();
    }
    back->release();
    return out;
}
