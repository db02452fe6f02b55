// The software device as the rasterizer benchmarks set it up: a 16-bit
// target of the given size (with a depth buffer when asked), a 256 x 256
// 4-4-4-4 texture of varied opaque colours bound with the colour key
// 0xF000, and the renderer's usual states (no culling, alpha test >= 1,
// colour key on, texture and diffuse as the stage's arguments). The caller
// picks the stage's operations and the blending.
#pragma once
#include "host/d3d.h"

namespace bench_support {

// The texel at (x, y) of the benchmarks' texture.
inline u16 bench_texel(u32 x, u32 y) {
    return static_cast<u16>(0xF000 | ((x * 7) & 0xF) << 8 | ((y * 3) & 0xF) << 4 | ((x ^ y) & 0xF));
}

struct TexturedDevice {
    host::D3DXContext* ctx = nullptr;
    host::D3DDevice* dev = nullptr;
    host::Surface* tex = nullptr;

    TexturedDevice(u32 width, u32 height, u32 depth_bits) {
        using namespace host;
        d3d_set_present_to_window(false);
        d3dx_initialize();
        d3dx_create_context_ex(0, 0, 0, 0, 16, D3DX_DEFAULT, depth_bits, 0, D3DX_DEFAULT, width, height, D3DX_DEFAULT,
                               &ctx);
        dev = ctx->get_d3d_device();
        DirectDraw* dd = ctx->get_dd();
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.width = d.height = 256;
        d.pixel_format = kFormatA4R4G4B4;
        d.caps = DDSCAPS_TEXTURE;
        dd->create_surface(&d, &tex);
        dd->release();
        for (u32 y = 0; y < 256; ++y)
            for (u32 x = 0; x < 256; ++x) reinterpret_cast<u16*>(tex->row(y))[x] = bench_texel(x, y);
        const ColorKey key{0xF000, 0xF000};
        tex->set_color_key(DDCKEY_SRCBLT, &key);
        dev->set_texture(0, tex);
        dev->set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev->set_render_state(D3DRENDERSTATE_ALPHATESTENABLE, 1);
        dev->set_render_state(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        dev->set_render_state(D3DRENDERSTATE_ALPHAREF, 1);
        dev->set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
        dev->set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev->set_texture_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        dev->set_texture_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    ~TexturedDevice() {
        dev->set_texture(0, nullptr);
        tex->release();
        dev->release();
        ctx->release();
        host::d3dx_uninitialize();
    }
    TexturedDevice(const TexturedDevice&) = delete;
    TexturedDevice& operator=(const TexturedDevice&) = delete;
};

}  // namespace bench_support
