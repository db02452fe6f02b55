// A small software-device fixture for the device tests.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "host/d3d.h"

namespace d3dtest {

using namespace host;

// The 1.0f after z is the reciprocal w of an already transformed vertex. As it is the same at each
// corner, texture coordinates interpolate without perspective.
inline TLVertex vtx(float x, float y, u32 diffuse = 0xFFFFFFFFu, float u = 0, float v = 0, u32 specular = 0,
                    float z = 0) {
    return TLVertex{x, y, z, 1.0f, diffuse, specular, u, v};
}

// A strip of four vertices for the rectangle (x0, y0)-(x1, y1).
inline std::vector<TLVertex> quad(float x0, float y0, float x1, float y1, u32 diffuse = 0xFFFFFFFFu, float u0 = 0,
                                  float v0 = 0, float u1 = 1, float v1 = 1) {
    // Corners go top left, top right, bottom left, bottom right, so the strip's two triangles
    // share a diagonal and fill the rectangle.
    return {vtx(x0, y0, diffuse, u0, v0), vtx(x1, y0, diffuse, u1, v0), vtx(x0, y1, diffuse, u0, v1),
            vtx(x1, y1, diffuse, u1, v1)};
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { open(64, 48); }
    void TearDown() override {
        close();
        d3d_reset_test_state();
    }
    // Closes first, so a test can call it again for another back buffer size.
    void open(u32 w, u32 h) {
        close();
        d3d_set_present_to_window(false);
        ASSERT_EQ(d3dx_initialize(), D3D_OK);
        ASSERT_EQ(d3dx_create_context_ex(0, 0, 0, 0, 16, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DX_DEFAULT, w, h,
                                         D3DX_DEFAULT, &ctx),
                  D3D_OK);
        dev = ctx->get_d3d_device();
        dd = ctx->get_dd();
        back = ctx->get_back_buffer(0);
        // With culling and depth testing off, either winding draws and later primitives cover
        // earlier ones whatever their z.
        dev->set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev->set_render_state(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        dev->set_render_state(D3DRENDERSTATE_LIGHTING, 0);
    }
    // Null checks and resets let this run before anything is open and twice in a row. The context
    // goes last, after the objects obtained from it.
    void close() {
        if (back) back->release();
        if (dd) dd->release();
        if (dev) dev->release();
        if (ctx) ctx->release();
        back = nullptr;
        dd = nullptr;
        dev = nullptr;
        ctx = nullptr;
        d3dx_uninitialize();
    }
    HResult strip(const std::vector<TLVertex>& v) {
        return dev->draw_primitive(D3DPT_TRIANGLESTRIP, kScreenVertexFvf, v.data(), static_cast<u32>(v.size()), 0);
    }
    u16 px(u32 x, u32 y) const { return static_cast<u16>(back->pixel(x, y)); }
    void fill(u16 v) {
        // Goes through row() for each line, so nothing assumes that rows are contiguous.
        for (u32 y = 0; y < back->height(); ++y)
            for (u32 x = 0; x < back->width(); ++x) reinterpret_cast<u16*>(back->row(y))[x] = v;
    }
    std::vector<u8> bytes() const {
        std::vector<u8> out;
        // Copies only the visible two bytes per pixel, without row padding: 64x48 gives 6144
        // bytes.
        for (u32 y = 0; y < back->height(); ++y)
            out.insert(out.end(), back->row(y), back->row(y) + back->width() * 2);
        return out;
    }
    // A texture of the given format filled with `texel` (16-bit formats).
    Surface* texture(u32 w, u32 h, const PixelFormat& f, u16 texel) {
        SurfaceDesc d;
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.width = w;
        d.height = h;
        d.pixel_format = f;
        d.caps = DDSCAPS_TEXTURE;
        Surface* s = nullptr;
        EXPECT_EQ(dd->create_surface(&d, &s), DD_OK);
        for (u32 y = 0; y < h; ++y)
            for (u32 x = 0; x < w; ++x) reinterpret_cast<u16*>(s->row(y))[x] = texel;
        // The fixture keeps no pointer to the surface and close() does not release it; that is up
        // to the caller.
        return s;
    }
    void tss(u32 type, u32 v) { dev->set_texture_stage_state(0, type, v); }
    void rs(u32 type, u32 v) { dev->set_render_state(type, v); }

    D3DXContext* ctx = nullptr;
    D3DDevice* dev = nullptr;
    DirectDraw* dd = nullptr;
    Surface* back = nullptr;
};

// Channels run 0 to 31 and are not masked: rgb555(31, 0, 0) is 0x7C00, but a g5 of 32 would set
// red's lowest bit.
inline u16 rgb555(u32 r5, u32 g5, u32 b5) { return static_cast<u16>(r5 << 10 | g5 << 5 | b5); }

}  // namespace d3dtest
