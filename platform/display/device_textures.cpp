/*
 * Creates textures in formats the device offers and spares it repeated state and texture calls.
 * texture_formats_enumerate fills the format slots through its callback, and until it has run
 * texture_surface_create finds them empty and returns null. The state setters and
 * device_states_apply compare each value with g_device_state_cache and call the device only on a
 * difference, so a state changed on the device directly makes the cache stale. The texture binding
 * works the same way with one remembered surface.
 */
#include "platform/display/device_textures.h"

#include <algorithm>

#include "host/release.h"
#include "platform/app/core_settings.h"
#include "platform/display/display_device.h"

using namespace host;

PixelFormat g_texture_formats[kTextureFormatSlots] = {};

// A state's position here is also its position in the cache and in a DeviceStateBlock, so
// reordering the table changes what an existing snapshot means.
const u32 g_cached_render_states[20] = {
    D3DRENDERSTATE_ALPHABLENDENABLE, D3DRENDERSTATE_CULLMODE,       D3DRENDERSTATE_FOGENABLE,
    D3DRENDERSTATE_LIGHTING,         D3DRENDERSTATE_ZWRITEENABLE,   D3DRENDERSTATE_ZENABLE,
    D3DRENDERSTATE_SRCBLEND,         D3DRENDERSTATE_DESTBLEND,      D3DRENDERSTATE_COLORKEYENABLE,
    D3DRENDERSTATE_CLIPPLANEENABLE,  D3DRENDERSTATE_SHADEMODE,      D3DRENDERSTATE_SPECULARENABLE,
    D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DRENDERSTATE_FILLMODE,  D3DRENDERSTATE_VERTEXBLEND,
    D3DRENDERSTATE_ANTIALIAS,        D3DRENDERSTATE_FOGCOLOR,       D3DRENDERSTATE_FOGSTART,
    D3DRENDERSTATE_FOGEND,           D3DRENDERSTATE_ZBIAS,
};
// The setters below name these entries by number, so an entry that moves needs its setter's index
// changed too.
const u32 g_cached_stage_states[13] = {
    D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER, D3DTSS_COLOROP,  D3DTSS_COLORARG1,
    D3DTSS_COLORARG2, D3DTSS_ALPHAOP,   D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_ADDRESS,
    D3DTSS_ADDRESSU,  D3DTSS_ADDRESSV,  D3DTSS_BORDERCOLOR,
};
static_assert(std::size(g_cached_render_states) + std::size(g_cached_stage_states) == kCachedStateCount);

// The start value stands for "not known", so the first real value given for a state differs from
// it and reaches the device.
u32 g_device_state_cache[kCachedStateCount] = {
    kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue,
    kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue,
    kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue,
    kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue,
    kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue, kNoStateValue,
};

namespace {

Surface* g_last_cached_texture = nullptr;

constexpr u32 kDescFlagsTexture = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_CKSRCBLT | DDSD_TEXTURESTAGE;
static_assert(kDescFlagsTexture == 0x111007);

// Index of the first stage state in the cache.
constexpr u32 kStageBase = 20;

// Stage entries follow the render states: index 10, ADDRESSU, lives in cache slot 30.
void cached_stage_state(u32 index, u32 value) {
    u32& slot = g_device_state_cache[kStageBase + index];
    if (slot == value) return;
    slot = value;
    if (g_d3d_device) g_d3d_device->set_texture_stage_state(0, g_cached_stage_states[index], value);
}

// 300 gives 512, 256 stays 256 and 0 gives 1. The loop stops at 0x80000000, because one more shift
// would make p zero and it would never end.
u32 pow2_at_least(u32 v) {
    u32 p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

}  // namespace

// Returns "continue" in every case so that the device lists its remaining formats too. When two
// formats match one slot, the later one stays.
HResult texture_format_callback(PixelFormat* f, void*) {
    constexpr HResult kContinue = D3DDevice::D3DENUMRET_OK;
    if (!f) return kContinue;
    // Palette formats are sorted out first, since their flags can include DDPF_RGB as well and the
    // bit-count tests would then misplace them.
    if (f->flags & DDPF_PALETTEINDEXED4) {
        g_texture_formats[0] = *f;
    } else if (f->flags & DDPF_PALETTEINDEXED8) {
        g_texture_formats[1] = *f;
    } else if ((f->flags & (DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV)) || f->fourcc != 0 ||
               !(f->flags & DDPF_RGB)) {
        // not a plain RGB format
    } else if (f->bit_count == 16) {
        // The masks tell the 16-bit layouts apart: 5-6-5 goes to slot 2, 5-5-5 to slot 5 with
        // alpha or 3 without, and 4-4-4-4 to slot 6.
        if (f->r_mask == 0xF800 && f->g_mask == 0x07E0 && f->b_mask == 0x001F) g_texture_formats[2] = *f;
        else if (f->r_mask == 0x7C00 && f->g_mask == 0x03E0 && f->b_mask == 0x001F)
            g_texture_formats[(f->flags & DDPF_ALPHAPIXELS) ? 5 : 3] = *f;
        else if (f->r_mask == 0x0F00 && f->g_mask == 0x00F0 && f->b_mask == 0x000F) g_texture_formats[6] = *f;
    } else if (f->bit_count == 32) {
        // Alpha is not looked at here, so 32-bit formats with and without it share slot 7.
        if (f->r_mask == 0xFF0000 && f->g_mask == 0xFF00 && f->b_mask == 0xFF) g_texture_formats[7] = *f;
    } else if (f->bit_count == 24) {
        g_texture_formats[4] = *f;
    }
    return kContinue;
}

bool texture_formats_enumerate() {
    if (g_d3d_device) g_d3d_device->enum_texture_formats(texture_format_callback, nullptr);
    // A nonzero size marks a slot as filled; texture_surface_create relies on the same test.
    return g_texture_formats[kFormat4444].size != 0;
}

// The order of the steps matters. On a device that wants square powers of two, 300 × 100 becomes
// 512 × 128 and then 512 × 512; with a maximum of 256 it ends as 256 × 256. The small-texture
// limits come first and are powers of two themselves, so the rounding cannot push a size back over
// them.
void texture_fit_size(u32 width, u32 height, u32* out_width, u32* out_height) {
    if (g_zgl_core_flags & kCoreSmallTexture256) {
        width = std::min(width, 256u);
        height = std::min(height, 256u);
    }
    if (g_zgl_core_flags & kCoreSmallTexture128) {
        width = std::min(width, 128u);
        height = std::min(height, 128u);
    }
    const u32 caps = g_device_caps.tri_caps.texture_caps;
    if (caps & D3DPTEXTURECAPS_POW2) {
        width = pow2_at_least(width);
        height = pow2_at_least(height);
    }
    if ((caps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) width = height = std::max(width, height);
    width = std::max(std::min(width, g_device_caps.max_texture_width), g_device_caps.min_texture_width);
    height = std::max(std::min(height, g_device_caps.max_texture_height), g_device_caps.min_texture_height);
    *out_width = width;
    *out_height = height;
}

Surface* texture_surface_create(u32 width, u32 height, u32 slot) {
    if (slot >= kTextureFormatSlots || g_texture_formats[slot].size == 0) return nullptr;
    SurfaceDesc d;
    d.flags = kDescFlagsTexture;
    d.width = width;
    d.height = height;
    d.ck_src_blt = ColorKey{0, 0};
    // With no caps set, texture_surface_create_from_desc decides where the surface goes.
    d.caps = 0;
    d.texture_stage = 0;
    d.pixel_format = g_texture_formats[slot];
    return texture_surface_create_from_desc(&d);
}

Surface* texture_surface_create_from_desc(SurfaceDesc* d) {
    if (!d || !g_ddraw) return nullptr;
    // A caller that already asks for system memory or an offscreen surface keeps its choice.
    // Otherwise the size decides: if fitting leaves it unchanged, the surface becomes a managed
    // texture, else it stays a plain system-memory surface at the requested size. On a
    // power-of-two device 256 × 128 can be a texture while 300 × 200 is not scaled, only placed in
    // system memory. The caller's descriptor is modified.
    if (!(d->caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN))) {
        d->caps |= DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN;
        u32 w, h;
        texture_fit_size(d->width, d->height, &w, &h);
        if (w == d->width && h == d->height) {
            // The device takes this size: a managed texture.
            d->caps &= ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN);
            d->caps |= DDSCAPS_TEXTURE;
            d->caps2 = DDSCAPS2_TEXTUREMANAGE;
        }
    }
    // Surfaces made here have a single level, so the mipmap caps, flag and count are cleared
    // together to keep the descriptor consistent.
    d->caps &= ~(DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
    d->flags &= ~DDSD_MIPMAPCOUNT;
    d->mipmap_count = 0;
    d->texture_stage = 0;
    Surface* s = nullptr;
    if (!succeeded(g_ddraw->create_surface(d, &s))) return nullptr;
    return s;
}

i32 set_texture_cached(u32 stage, Surface* surface) {
    if (surface == g_last_cached_texture) return -1;
    // Held by a reference, so the address cannot come back as another surface.
    if (surface) surface->add_ref();
    if (g_last_cached_texture) g_last_cached_texture->release();
    // Remembered before the device answers, so repeating a bind that failed returns -1 without
    // another try. Null is a valid argument: it releases the old surface and unbinds.
    g_last_cached_texture = surface;
    return g_d3d_device ? g_d3d_device->set_texture(stage, surface) : DDERR_GENERIC;
}

// Gives up the reference without telling the device, so the next surface bound goes through to it.
void set_texture_cached_forget() { release_and_clear(g_last_cached_texture); }

i32 com_release(ComObject* object) { return object ? static_cast<i32>(object->release()) : -1; }

// The numbers index g_cached_stage_states. Entry 0, MAGFILTER, has no setter here and is written
// through device_states_apply.
void cached_tss_min_filter(u32 v) { cached_stage_state(1, v); }
void cached_tss_mip_filter(u32 v) { cached_stage_state(2, v); }
void cached_tss_color_op(u32 v) { cached_stage_state(3, v); }
void cached_tss_color_arg1(u32 v) { cached_stage_state(4, v); }
void cached_tss_color_arg2(u32 v) { cached_stage_state(5, v); }
void cached_tss_alpha_op(u32 v) { cached_stage_state(6, v); }
void cached_tss_alpha_arg1(u32 v) { cached_stage_state(7, v); }
void cached_tss_alpha_arg2(u32 v) { cached_stage_state(8, v); }
void cached_tss_address(u32 v) { cached_stage_state(9, v); }
void cached_tss_address_u(u32 v) { cached_stage_state(10, v); }
void cached_tss_address_v(u32 v) { cached_stage_state(11, v); }
void cached_tss_border_color(u32 v) { cached_stage_state(12, v); }

// Copies the cache without asking the device; states not set through the cache hold kNoStateValue.
DeviceStateBlock device_states_snapshot() {
    DeviceStateBlock b;
    std::copy(std::begin(g_device_state_cache), std::end(g_device_state_cache), b.begin());
    return b;
}

void device_states_apply(const DeviceStateBlock& b) {
    // A block equal to the cache causes no device calls. Render states are compared here, stage
    // states inside cached_stage_state.
    for (u32 i = 0; i < 20; ++i) {
        if (b[i] == g_device_state_cache[i]) continue;
        g_device_state_cache[i] = b[i];
        if (g_d3d_device) g_d3d_device->set_render_state(g_cached_render_states[i], b[i]);
    }
    for (u32 i = 0; i < std::size(g_cached_stage_states); ++i) cached_stage_state(i, b[kStageBase + i]);
}

void device_textures_reset() {
    std::fill(std::begin(g_texture_formats), std::end(g_texture_formats), PixelFormat{});
    // With the cache back at "not known", the next value set for a state reaches the device again.
    std::fill(std::begin(g_device_state_cache), std::end(g_device_state_cache), kNoStateValue);
    set_texture_cached_forget();
}
