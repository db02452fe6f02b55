#include "platform/display/uv_calibration.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/debug.h"
#include "host/fs.h"
#include "host/le_bytes.h"
#include "host/release.h"
#include "platform/app/app_frame.h"
#include "platform/display/device_textures.h"
#include "platform/display/screen_notice.h"

using namespace host;

float g_uv_tables[2][256] = {};

namespace {

constexpr float kScale = std::bit_cast<float>(0x3B803348u);   // 1/255.6
constexpr float kLinear = std::bit_cast<float>(0x3B808081u);  // 1/255
constexpr float kCoarse = 0.0002f;
constexpr float kFine = 0.00005f;
// A trial coordinate above this means the device never showed the white texel.
constexpr float kGiveUp = 1.2f;
constexpr u16 kWhite = 0xFFFF, kBlack = 0xF000;
const u32 kSavedStates[5] = {D3DRENDERSTATE_FOGENABLE, D3DRENDERSTATE_LIGHTING, D3DRENDERSTATE_CULLMODE,
                             D3DRENDERSTATE_COLORKEYENABLE, D3DRENDERSTATE_ALPHABLENDENABLE};

// The second line of every message about the file.
constexpr const char* kUvSaveLine = "FILE: UVSAVE.BIN";

constexpr UvCalibration kInitial = {0, 0, 0, 0, 0.0f, kCoarse, nullptr, {}, {}, 0.0f, 0.002f, false};

float start_coordinate(u32 column) { return static_cast<float>(column) * kScale; }

// Lets `paint(row)` change the texture's rows while it is locked.
template <typename F>
void paint_texture(F&& paint) {
    Surface* t = g_uv_calibration.texture;
    SurfaceDesc d;
    if (!t || !succeeded(t->lock(&d, DDLOCK_WAIT))) return;
    for (u32 y = 0; y < d.height; ++y) paint(reinterpret_cast<u16*>(static_cast<u8*>(d.surface) + static_cast<size_t>(y) * d.pitch));
    t->unlock();
}

// Whether a measurement can give v for a column: 0.0 for column 0 only,
// else a positive normal number no larger than the last trial coordinate
// before the device is given up on.
bool measurable(float v, u32 column) {
    return v == 0.0f ? column == 0 && !std::signbit(v) : std::isnormal(v) && v > 0.0f && v <= kGiveUp + kCoarse;
}

// A stored result that cannot be taken: the terminal and the screen say
// why, and that the measurement runs again.
void stored_tables_damaged(const std::string& why) {
    tell_player(std::string(kUvSaveName) + " is damaged (" + why + "): the display is measured again and the file rewritten",
                "CALIBRATION FILE DAMAGED: MEASURING AGAIN", kUvSaveLine);
}

// Reads a stored result. Mended: only a whole, sound file is taken; a
// damaged one (wrong size, a value no measurement gives) is ignored, so the
// measurement runs again and rewrites it, and says why.
void load_stored_tables() {
    std::vector<u8> bytes;
    if (!read_file(resolve_path(kUvSaveName), bytes)) return;  // none yet
    if (bytes.size() != kUvSaveSize)
        return stored_tables_damaged(std::to_string(bytes.size()) + " bytes where " + std::to_string(kUvSaveSize) +
                                     " belong");
    float tables[2][256];
    for (u32 i = 0; i < 512; ++i) {
        const u32 bits = host::load_le32(&bytes[i * 4]);
        float v = std::bit_cast<float>(bits);
        if (!measurable(v, i % 256))
            return stored_tables_damaged("value " + std::to_string(i) + " is one no measurement gives");
        tables[i / 256][i % 256] = v;
    }
    std::memcpy(g_uv_tables, tables, sizeof tables);
}

// A result that could not be stored: the terminal and the screen say why,
// and that the next start measures again.
void tables_not_saved(int error) {
    const std::string why = error ? std::strerror(error) : "reason unknown";
    tell_player("cannot save the measurement to " + std::string(kUvSaveName) + " (" + why +
                    "): the display is measured again at the next start",
                "CALIBRATION NOT SAVED: " + upper_case(why), kUvSaveLine);
}

// Stores the tables, unless the file already holds these very bytes (the
// usual start, whose stored result matched); the leftovers of writes of it
// that never finished go either way. A failure keeps the tables for this
// run, and is told.
void save_tables() {
    std::vector<u8> bytes(kUvSaveSize);
    for (u32 i = 0; i < 512; ++i) host::store_le32(&bytes[i * 4], std::bit_cast<u32>(g_uv_tables[i / 256][i % 256]));
    const std::string path = resolve_path(kUvSaveName);
    std::vector<u8> stored;
    if (read_file(path, stored) && stored == bytes) return host::remove_leftover_temps_of(path);
    errno = 0;
    if (!write_file_atomic(path, bytes.data(), bytes.size())) tables_not_saved(errno);
}

void draw_quad() {
    set_texture_cached(0, g_uv_calibration.texture);
    if (g_d3d_device)
        g_d3d_device->draw_primitive(D3DPT_TRIANGLESTRIP, kScreenVertexFvf, g_uv_calibration.quad, 4, D3DDP_WAIT);
}

// Whether the back buffer shows white at (x, y).
bool pixel_is_white(u32 x, u32 y) {
    if (!g_d3dx_context) return false;
    Surface* back = g_d3dx_context->get_back_buffer(0);
    if (!back) return false;
    bool white = false;
    SurfaceDesc d;
    if (succeeded(back->lock(&d, DDLOCK_WAIT))) {
        if (x < d.width && y < d.height) {
            const u8* p = static_cast<const u8*>(d.surface) + static_cast<size_t>(y) * d.pitch;
            switch (d.pixel_format.bit_count) {
                case 16: {
                    u32 v = u32(p[x * 2]) | u32(p[x * 2 + 1]) << 8;
                    white = (v & 0x0FFF) == 0x0FFF;
                    break;
                }
                case 24: white = p[x * 3] == 0xFF && p[x * 3 + 1] == 0xFF && p[x * 3 + 2] == 0xFF; break;
                case 32: white = p[x * 4] == 0xFF && p[x * 4 + 1] == 0xFF && p[x * 4 + 2] == 0xFF; break;
                default: break;
            }
        }
        back->unlock();
    }
    back->release();
    return white;
}

}  // namespace

UvCalibration g_uv_calibration = kInitial;

void uv_calibration_release_texture() { release_and_clear(g_uv_calibration.texture); }

u32 uv_calibration_measure() {
    UvCalibration& c = g_uv_calibration;
    c.u += c.step;
    const float right = static_cast<float>(c.column + 1);
    const float xs[4] = {0.0f, right, 0.0f, right};
    const float mirrored_xs[4] = {right, 0.0f, right, 0.0f};
    const float us[4] = {0.0f, c.u, 0.0f, c.u};
    const float vs[4] = {0.0f, 0.0f, c.u, c.u};
    const float ys[4] = {0.0f, 0.0f, 256.0f, 256.0f};
    for (int i = 0; i < 4; ++i)
        c.quad[i] = ScreenVertex{c.pass ? mirrored_xs[i] : xs[i], ys[i], 0.0f, 1.0f, 0xFFFFFFFFu, 0, us[i], vs[i]};
    draw_quad();

    if (pixel_is_white(c.pass ? 0 : c.column, 0)) {
        float t = c.step == kCoarse ? c.u - kFine : c.u;
        if (t < 0.0f) t = 0.0f;
        if (c.pass == 0) {
            if (c.column == 1 && g_uv_tables[0][1] == t) {
                // A stored result that matches this device. Mended: entry 0
                // gets 0.0 as after a full measurement, so the file
                // written back is the one that was read.
                g_uv_tables[0][0] = g_uv_tables[1][0] = 0.0f;
                c.phase = 2;
            } else {
                if (c.column == 1 && !c.told) {
                    // No stored result, or one for another device: the whole
                    // measurement runs, and only "Now Starting Check." shows.
                    c.told = true;
                    host::notice("measuring how this display draws textures, once: about 4,300 frames, "
                                 "up to a minute in a window; the result goes to %s", kUvSaveName);
                }
                g_uv_tables[0][c.column] = t;
                c.pass = 1;
                c.u = start_coordinate(c.column);
            }
        } else {
            g_uv_tables[1][c.column] = t;
            if (c.column == 255) {
                g_uv_tables[0][0] = g_uv_tables[1][0] = 0.0f;
                c.phase = 2;
            } else {
                const u32 col = c.column;
                paint_texture([col](u16* row) {
                    row[col] = kBlack;
                    row[col + 1] = kWhite;
                });
                c.column += 1;
                c.pass = 0;
                c.u = start_coordinate(c.column);
            }
        }
    }
    if (c.u > kGiveUp) {
        if (c.step == kCoarse) {
            // The device never showed the white texel: step back and measure
            // finer. The column stays within 0..255.
            c.column = c.column >= 32 ? c.column - 32 : 0;
            c.step = kFine;
            c.u = start_coordinate(c.column);
        } else {
            for (u32 i = 0; i < 256; ++i) g_uv_tables[0][i] = g_uv_tables[1][i] = static_cast<float>(i) * kLinear;
            c.phase = 2;
        }
    }
    for (ScreenVertex& v : c.quad) v.diffuse = 0xFF000000u;
    draw_quad();
    return 0;
}

u32 uv_calibration_step() {
    UvCalibration& c = g_uv_calibration;
    switch (c.phase) {
        case 0: {
            uv_calibration_release_texture();
            c.texture = texture_surface_create(256, 256, kFormat4444);
            const u32 col = c.column;
            paint_texture([col](u16* row) {
                for (u32 x = 0; x < 256; ++x) row[x] = x <= col ? kWhite : kBlack;
            });
            if (g_d3d_device) {
                D3DDevice& d = *g_d3d_device;
                for (int i = 0; i < 5; ++i) d.get_render_state(kSavedStates[i], &c.saved_states[i]);
                d.set_render_state(D3DRENDERSTATE_FOGENABLE, 0);
                d.set_render_state(D3DRENDERSTATE_LIGHTING, 0);
                d.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
                d.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
                d.set_texture_stage_state(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
                d.set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_BORDER);
                d.set_texture_stage_state(0, D3DTSS_BORDERCOLOR, 0);
                d.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 0);
                d.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
                d.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
            }
            load_stored_tables();
            c.phase = 1;
            c.done = 0;
            c.u = start_coordinate(c.column);
            break;
        }
        case 1: c.done = uv_calibration_measure(); break;
        case 2:
            if (g_d3d_device)
                for (int i = 0; i < 5; ++i) g_d3d_device->set_render_state(kSavedStates[i], c.saved_states[i]);
            uv_calibration_release_texture();
            save_tables();
            c.done = 1;
            break;
        default: break;
    }
    if (g_d3dx_context) {
        const float h = static_cast<float>(g_target_size.height);
        const u32 v = static_cast<u32>(c.fade * 255.0f);
        g_d3dx_context->draw_debug_text(0.0f, (h - 24.0f) / h, 0xFF000000u | v * 0x010101u, "Now Starting Check.");
    }
    c.fade += c.fade_step;
    if (c.fade > 1.0f) {
        c.fade = 1.0f;
        c.fade_step = -c.fade_step;
    } else if (c.fade < 0.0f) {
        c.fade = 0.0f;
        c.fade_step = -c.fade_step;
    }
    return c.done;
}

void uv_calibration_reset() {
    uv_calibration_release_texture();
    g_uv_calibration = kInitial;
    std::memset(g_uv_tables, 0, sizeof g_uv_tables);
}
