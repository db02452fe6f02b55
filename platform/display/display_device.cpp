/*
 * Brings the Direct3D device up, switches it between modes and takes it down again, and carries
 * the small per-frame calls. display_device_start works from g_target_size and g_app_settings: it
 * picks a device, creates the context, takes the interface pointers from it and sets the default
 * states. display_set_mode changes those inputs and, if a context exists, rebuilds the device
 * through release and start. The globals below are shared by all these steps, and the per-frame
 * calls return false while the pointer they need is null.
 */
#include "platform/display/display_device.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/debug.h"
#include "host/msgbox.h"
#include "host/release.h"
#include "host/window.h"
#include "platform/app/app_frame.h"
#include "platform/app/core_settings.h"
#include "platform/display/device_textures.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/uv_calibration.h"

using namespace host;

// The row number is the mode number. Even rows are 320x240 and odd rows 640x480, the depth rises
// every two rows, and adding 8 gives the same mode in full screen. Row 5 is 640x480 at 24 bits in
// a window, row 13 the same in full screen.
const DisplayModeRow g_display_modes[kDisplayModeCount] = {
    {320, 240, 8, 0},  {640, 480, 8, 0},  {320, 240, 16, 0}, {640, 480, 16, 0},
    {320, 240, 24, 0}, {640, 480, 24, 0}, {320, 240, 32, 0}, {640, 480, 32, 0},
    {320, 240, 8, 1},  {640, 480, 8, 1},  {320, 240, 16, 1}, {640, 480, 16, 1},
    {320, 240, 24, 1}, {640, 480, 24, 1}, {320, 240, 32, 1}, {640, 480, 32, 1},
};

u8 g_display_started = 0;
u32 g_device_index = 0;
DeviceDesc g_device_caps{};
D3DXContext* g_d3dx_context = nullptr;
DirectDraw* g_ddraw = nullptr;
Direct3D* g_d3d = nullptr;
D3DDevice* g_d3d_device = nullptr;
u32 g_primary_format = 0;
// Grows with every strip until draw_fps_overlay takes the sum and sets it back to 0.
u32 g_polygon_count = 0;

// The second text of each language is a printf format for display_device_choose, so it must keep
// exactly one %s.
const char* const g_display_messages[2][2] = {
    {"このビデオカードでは動作致しません。\n\nビデオカード ドライバの更新、又は、別のビデオカードを使用してください。",
     "%sを使用します。\n"},
    {"Not Support Graphic Device.\n\nPlease Update Graphic Device Driver or Use another Graphic Device.",
     "%s will be used. \n"},
};

namespace {

// The video-mode search of the device choice stops here at the latest.
constexpr u32 kMaxVideoModes = 4096;

// Language 0 selects the first row and every other value the second, so an unknown language still
// gets a text.
const char* message_text(u32 index) { return g_display_messages[g_app_settings.language == 0 ? 0 : 1][index]; }

void show_not_supported() {
    // A null caption: the system's default one.
    message_box(message_text(0), "", MB_OK | MB_ICONEXCLAMATION);
}

// A device that passed all the checks of collect. The index is the D3DX device number that later
// becomes g_device_index, not a position in the vector.
struct Candidate {
    u32 index;
    D3DXDeviceDesc desc;
    VideoMode mode;
};

// Collects the devices of one kind that can run the target mode.
void collect(const Guid& wanted, std::vector<Candidate>& out) {
    const u32 count = d3dx_get_device_count();
    const VideoMode target{g_target_size.width, g_target_size.height, g_app_settings.color_bits, 0};
    for (u32 d = 0; d < count; ++d) {
        DeviceDesc caps;
        // The capabilities are asked for at the target mode, so a device that fails the query
        // there is passed over, not treated as an error.
        if (!succeeded(d3dx_get_device_caps(d, &target, &caps))) continue;
        if (!(caps.device_guid == wanted)) continue;
        Candidate c{d, {}, {}};
        if (!succeeded(d3dx_get_device_description(d, &c.desc))) continue;
        // The matching video mode. The search ends where the device's list
        // ends; a device without the mode is passed over.
        bool found = false;
        for (u32 m = 0; m < kMaxVideoModes && !found; ++m) {
            VideoMode vm;
            if (!succeeded(d3dx_get_video_mode(d, false, m, &vm))) break;
            // Only size and depth are compared. The first mode that fits ends the search, so a
            // device enters the list at most once.
            if (vm.width == target.width && vm.height == target.height && vm.bpp == target.bpp) {
                c.mode = vm;
                found = true;
            }
        }
        if (found) out.push_back(c);
    }
}

}  // namespace

bool display_set_mode(i32 width, i32 height, u8 full_screen, u32 color_bits) {
    g_target_size.width = static_cast<u32>(width);
    g_target_size.height = static_cast<u32>(height);
    g_app_settings.full_screen = full_screen;
    g_app_settings.color_bits = color_bits;
    // Before the first start there is nothing to rebuild; the stored values are picked up when
    // display_device_start runs.
    if (!g_d3dx_context) return true;
    // The snapshot has to be taken while the old device still exists, and applied after the start,
    // because the start writes its own default states to the new device.
    DeviceStateBlock snapshot = device_states_snapshot();
    display_device_release();
    // Mended: the original ignored the start's result and always reported
    // success; a device that cannot be re-created is a failure here.
    bool started = display_device_start();
    device_states_apply(snapshot);
    return started;
}

u32 display_select_mode_row(u32 row) {
    if (row >= kDisplayModeCount) return 0;
    const DisplayModeRow& r = g_display_modes[row];
    bool ok = display_set_mode(static_cast<i32>(r.width), static_cast<i32>(r.height), static_cast<u8>(r.full_screen),
                               r.color_bits);
    // The window follows the stored target size even if the device could not be rebuilt; the
    // return value reports the device alone.
    if (g_app_settings.main_window)
        window_set_mode(g_app_settings.main_window, static_cast<int>(g_target_size.width),
                        static_cast<int>(g_target_size.height), r.full_screen != 0);
    return ok ? 1 : 0;
}

// Devices with hardware transform and lighting come first. Plain HAL devices are looked at only if
// none of those has the target mode, so the two kinds are never offered together. A single
// candidate is taken without asking.
bool display_device_choose() {
    std::vector<Candidate> candidates;
    collect(IID_IDirect3DTnLHalDevice, candidates);
    if (candidates.empty()) collect(IID_IDirect3DHALDevice, candidates);
    if (candidates.empty()) {
        show_not_supported();
        return false;
    }
    size_t chosen = 0;
    if (candidates.size() > 1) {
        cursor_show(1);
        // Offer the candidates in turn, from the first again after the last,
        // until one is accepted. An answer other than No (a box that could
        // not be shown) takes the candidate offered.
        for (size_t i = 0;; i = (i + 1) % candidates.size()) {
            char text[512];
            std::snprintf(text, sizeof text, message_text(1), candidates[i].desc.driver_desc);
            if (message_box(text, "Attention", MB_YESNO | MB_ICONEXCLAMATION) != IDNO) {
                chosen = i;
                break;
            }
        }
        cursor_show(0);
    }
    g_device_index = candidates[chosen].index;
    const VideoMode target{g_target_size.width, g_target_size.height, g_app_settings.color_bits, 0};
    // collect keeps no capabilities, so they are read again for the chosen device.
    // display_device_start bases its depth, fog and depth-buffer decisions on them.
    return succeeded(d3dx_get_device_caps(g_device_index, &target, &g_device_caps));
}

bool display_device_start() {
    if (!succeeded(d3dx_initialize())) return false;
    // Set as soon as D3DX is initialised, so that after a failure further down
    // display_device_release does not return early and can undo the partial start.
    g_display_started = 1;
    if (!display_device_choose()) return false;
    // Unless kCoreAllDevicePass is set, a device that cannot render to a 16-bit target is refused,
    // whatever depth was asked for.
    if (!(g_zgl_core_flags & kCoreAllDevicePass) && !(g_device_caps.device_render_bit_depth & DDBD_16)) {
        show_not_supported();
        return false;
    }
    if (!succeeded(d3dx_create_context_ex(g_device_index, g_app_settings.full_screen ? D3DX_CONTEXT_FULLSCREEN : 0,
                                          g_app_settings.main_window, 0, g_app_settings.color_bits, D3DX_DEFAULT,
                                          D3DX_DEFAULT, 0, D3DX_DEFAULT, g_target_size.width, g_target_size.height,
                                          D3DX_DEFAULT, &g_d3dx_context)))
        return false;
    g_ddraw = g_d3dx_context->get_dd();
    g_d3d = g_d3dx_context->get_d3d();
    g_d3d_device = g_d3dx_context->get_d3d_device();
    if (!g_ddraw || !g_d3d || !g_d3d_device) return false;

    // Packs to 0xFF000000, opaque black.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    g_d3dx_context->set_clear_color(pack_color_argb(black));

    D3DDevice& d = *g_d3d_device;
    d.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    d.set_texture_stage_state(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
    // Stage 0 multiplies texture and vertex colour, for alpha as well as for colour. Disabling
    // stage 1 ends the chain there.
    d.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d.set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d.set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d.set_texture_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d.set_texture_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d.set_texture_stage_state(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d.set_texture_stage_state(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    const u32 raster = g_device_caps.tri_caps.raster_caps;
    // Table fog is preferred and vertex fog is the fallback. With neither capability both modes
    // stay untouched.
    if (raster & D3DPRASTERCAPS_FOGTABLE) d.set_render_state(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
    else if (raster & D3DPRASTERCAPS_FOGVERTEX) d.set_render_state(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
    d.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    // With reference 1 and greater-or-equal, only pixels of alpha 0 are rejected. They then write
    // no depth either, so the empty parts of a texture do not hide what is drawn behind them
    // later.
    d.set_render_state(D3DRENDERSTATE_ALPHAREF, 1);
    d.set_render_state(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    d.set_render_state(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    d.set_render_state(D3DRENDERSTATE_ZWRITEENABLE, 1);
    // A W-buffer is used wherever the device has one, unless kCoreUseZBuffer forces the Z-buffer.
    bool use_w = (raster & D3DPRASTERCAPS_WBUFFER) && !(g_zgl_core_flags & kCoreUseZBuffer);
    d.set_render_state(D3DRENDERSTATE_ZENABLE, use_w ? D3DZB_USEW : D3DZB_TRUE);
    d.set_render_state(D3DRENDERSTATE_AMBIENT, 0xFF000000u);
    d.set_render_state(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    d.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);

    if (!texture_formats_enumerate()) {
        show_not_supported();
        return false;
    }

    if (Surface* primary = g_d3dx_context->get_primary()) {
        PixelFormat f;
        if (succeeded(primary->get_pixel_format(&f))) {
            switch (f.bit_count) {
                case 8: g_primary_format = kFormat8Bit; break;
                case 16:
                    // Six green bits identify 565 at once. The other 16-bit layouts are told apart
                    // by alpha: no alpha flag means 555, a single top bit (0x8000) means 1555,
                    // anything else counts as 4444.
                    if (f.g_mask == 0x07E0) g_primary_format = kFormat565;
                    else if (!(f.flags & DDPF_ALPHAPIXELS)) g_primary_format = kFormat555;
                    else if (f.a_mask == 0x8000) g_primary_format = kFormat1555;
                    else g_primary_format = kFormat4444;
                    break;
                case 24: g_primary_format = kFormat24Bit; break;
                case 32: g_primary_format = kFormat32Bit; break;
                default: break;
            }
        }
        // Gives back the reference obtained from get_primary.
        primary->release();
    }

    // The buffers start black.
    for (int i = 0; i < 3; ++i) {
        begin_scene();
        g_d3dx_context->clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        end_scene();
        // This also runs the pacing step, so these rounds count as frames there, and a non-zero
        // g_frame_skip suppresses the present itself.
        present_back_buffer_paced();
    }
    return true;
}

// Works from the dependants inwards: first the texture and the texture cache, then the device and
// its interfaces, then the context, and D3DX itself last. A second call does nothing because the
// flag is already 0.
void display_device_release() {
    if (!g_display_started) return;
    uv_calibration_release_texture();
    set_texture_cached_forget();
    host::release_and_clear(g_d3d_device);
    host::release_and_clear(g_d3d);
    host::release_and_clear(g_ddraw);
    host::release_and_clear(g_d3dx_context);
    d3dx_uninitialize();
    g_display_started = 0;
}

bool display_restore_surfaces() { return g_d3dx_context && succeeded(g_d3dx_context->restore_surfaces()); }

bool begin_scene() { return g_d3d_device && succeeded(g_d3d_device->begin_scene()); }
bool end_scene() { return g_d3d_device && succeeded(g_d3d_device->end_scene()); }

bool clear_frame(u32 color_only) {
    if (!g_d3dx_context) return false;
    return succeeded(g_d3dx_context->clear(color_only ? D3DCLEAR_TARGET : D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
}

bool draw_triangle_strip(const ScreenVertex* vertices, u32 count) {
    // A strip of n vertices holds n - 2 triangles, so 4 vertices add 2. The test keeps the
    // unsigned subtraction from wrapping for 0 or 1 vertices.
    if (count >= 2) g_polygon_count += count - 2;
    if (!g_d3d_device) return false;
    return succeeded(g_d3d_device->draw_primitive(D3DPT_TRIANGLESTRIP, kScreenVertexFvf, vertices, count, 0));
}

// Each channel is clamped to 0..255 and rounded to nearest: 0.5 gives 127.5 + 0.5 = 128. Alpha
// comes last in the input but lands in the top byte.
u32 pack_color_argb(const float* rgba) {
    auto channel = [](float c) -> u32 {
        if (c >= 1.0f) return 255;
        if (c <= 0.0f || c != c) return 0;  // NaN too
        return static_cast<u32>(c * 255.0f + 0.5f);
    };
    return channel(rgba[3]) << 24 | channel(rgba[0]) << 16 | channel(rgba[1]) << 8 | channel(rgba[2]);
}
