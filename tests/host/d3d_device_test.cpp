// The software device's objects: references, locks, the call log, failure
// injection, clears, presentation and debug text.
#include "tests/host/d3d_support.h"

namespace {

using namespace d3dtest;

class Device : public DeviceTest {};

// Follows the references through the calls: making the texture gives one, binding adds one and
// get_texture another, which is why the fetched pointer is released too.
TEST_F(Device, BoundTextureIsHeldUntilUnbound) {
    Surface* t = texture(4, 4, kFormatA4R4G4B4, 0xFFFF);
    ASSERT_EQ(dev->set_texture(0, t), D3D_OK);
    EXPECT_EQ(t->release(), 1u) << "the device still holds it";
    Surface* got = nullptr;
    dev->get_texture(0, &got);
    EXPECT_EQ(got, t);
    got->release();
    EXPECT_EQ(dev->set_texture(0, nullptr), D3D_OK);  // the last reference goes here
    EXPECT_EQ(dev->bound_texture(0), nullptr);
}

TEST_F(Device, LockGivesPitchAndRefusesASecondLock) {
    Surface* t = texture(5, 3, kFormatA1R5G5B5, 0);
    SurfaceDesc d;
    ASSERT_EQ(t->lock(&d, DDLOCK_WAIT), DD_OK);
    EXPECT_EQ(d.width, 5u);
    EXPECT_EQ(d.height, 3u);
    EXPECT_GT(d.pitch, 10) << "rows are padded";
    EXPECT_EQ(d.pixel_format, kFormatA1R5G5B5);
    // The pitch is in bytes, so pitch / 2 texels make a row: with a pitch of 16 the index is 8 * 2
    // + 4 = 20, the texel at column 4 of row 2 that is read back below.
    static_cast<u16*>(d.surface)[d.pitch / 2 * 2 + 4] = 0x1234;
    SurfaceDesc again;
    EXPECT_EQ(t->lock(&again, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    // The refused second lock left the first one in place, so exactly one unlock succeeds.
    EXPECT_EQ(t->unlock(), DD_OK);
    EXPECT_EQ(t->unlock(), DDERR_NOTLOCKED);
    EXPECT_EQ(t->pixel(4, 2), 0x1234u);
    t->release();
}

TEST_F(Device, CallLogAndInjectedDrawFailure) {
    d3d_log_enable(true);
    fill(0);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    // The count of 1 lets one draw through before the failure, which is then used up: the second
    // draw fails and the third succeeds.
    d3d_inject_failure(D3DCall::DrawPrimitive, 1, DDERR_GENERIC);
    rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    rs(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    EXPECT_EQ(strip(quad(0, 0, 4, 4, 0xFFF80000)), D3D_OK);
    EXPECT_EQ(strip(quad(8, 0, 12, 4, 0xFFF80000)), DDERR_GENERIC);
    EXPECT_EQ(strip(quad(16, 0, 20, 4, 0xFFF80000)), D3D_OK);
    EXPECT_EQ(px(1, 1), rgb555(31, 0, 0));
    EXPECT_EQ(px(9, 1), 0) << "the failed draw drew nothing";
    EXPECT_EQ(px(17, 1), rgb555(31, 0, 0));
    // State 27 is alpha blending and primitive type 5 the triangle strip, here of 4 vertices; the
    // failed draw is logged like the others.
    std::vector<std::string> want = {"SetRenderState(27,1)", "SetRenderState(27,0)", "DrawPrimitive(5,4)",
                                     "DrawPrimitive(5,4)", "DrawPrimitive(5,4)"};
    EXPECT_EQ(d3d_log_lines({D3DCall::SetRenderState, D3DCall::DrawPrimitive}), want);
    // The third draw is the log's last entry, so the one before it is the failed second.
    EXPECT_EQ(d3d_call_log()[d3d_call_log().size() - 2].result, DDERR_GENERIC);
}

// Target clears write the colour in 5-5-5 to the pixels of the rectangle
// (clipped to the target) or of the whole target, and nothing else, whether
// the colour's two bytes agree or not.
TEST_F(Device, TargetClearsFillOnlyTheirRectangle) {
    struct Case {
        const char* name;
        u32 colour;
        // The top five bits of each colour channel: 0x336699 gives 6, 12 and 19, packed as 0x1993.
        u16 value;
        bool whole;
        D3DRect r;
    };
    // Rectangles leave out x2 and y2: -5,40 to 70,60 clips to columns 0 to 63 of rows 40 to 47,
    // and one from x 20 to 20 covers nothing.
    const Case cases[] = {
        {"black, whole", 0xFF000000u, 0x0000, true, {}},
        {"white, whole", 0xFFFFFFFFu, 0x7FFF, true, {}},
        {"colour, whole", 0xFF336699u, 0x1993, true, {}},
        {"black, inside", 0x00000000u, 0x0000, false, {3, 2, 17, 9}},
        {"colour, clipped", 0xFF336699u, 0x1993, false, {-5, 40, 70, 60}},
        {"colour, full-width rows", 0xFF808080u, 0x4210, false, {0, 7, 64, 12}},
        {"empty", 0xFF336699u, 0x1993, false, {20, 20, 20, 30}},
    };
    for (const Case& c : cases) {
        // The background differs from all the values cleared to, so a missed pixel and a stray one
        // both show.
        fill(0x2A55);
        ASSERT_EQ(dev->clear(c.whole ? 0 : 1, c.whole ? nullptr : &c.r, D3DCLEAR_TARGET, c.colour, 1.0f, 0), D3D_OK)
            << c.name;
        for (u32 y = 0; y < 48; ++y)
            for (u32 x = 0; x < 64; ++x) {
                // The casts matter: against an unsigned x, a left edge of -5 would turn into a
                // huge number and shut every pixel out.
                const bool in = c.whole || (i32(x) >= c.r.x1 && i32(x) < c.r.x2 && i32(y) >= c.r.y1 && i32(y) < c.r.y2);
                ASSERT_EQ(px(x, y), in ? c.value : 0x2A55) << c.name << " at " << x << "," << y;
            }
    }
}

TEST_F(Device, ContextClearUsesTheClearColourAndPresentCounts) {
    ASSERT_EQ(ctx->set_clear_color(0xFF08F800), D3D_OK);
    ASSERT_EQ(ctx->clear(D3DCLEAR_TARGET), D3D_OK);
    EXPECT_EQ(px(0, 0), rgb555(1, 31, 0));
    EXPECT_EQ(px(63, 47), rgb555(1, 31, 0));
    EXPECT_EQ(ctx->update_frame(0), D3D_OK);
    EXPECT_EQ(ctx->frames_presented(), 1u);
    // A lost back buffer fails presentation until the surfaces are restored.
    back->set_lost(true);
    EXPECT_EQ(ctx->update_frame(0), DDERR_SURFACELOST);
    EXPECT_EQ(ctx->restore_surfaces(), D3D_OK);
    EXPECT_EQ(ctx->update_frame(0), D3D_OK);
}

TEST_F(Device, PrimarySurfaceReports16BitX555) {
    Surface* p = ctx->get_primary();
    PixelFormat f;
    ASSERT_EQ(p->get_pixel_format(&f), DD_OK);
    EXPECT_EQ(f.bit_count, 16u);
    EXPECT_EQ(f.r_mask, 0x7C00u);
    EXPECT_EQ(f.g_mask, 0x03E0u);
    EXPECT_EQ(f.flags & DDPF_ALPHAPIXELS, 0u);
    p->release();
}

TEST_F(Device, DebugTextDrawsInItsColour) {
    fill(0);
    // Alpha 0 in the colour does not hide the text.
    ASSERT_EQ(ctx->draw_debug_text(0.0f, 0.0f, 0x00FFFFFF, "I"), D3D_OK);
    // The I glyph: a bar across rows 0 and 6, a stem in column 2.
    EXPECT_EQ(px(2, 3), 0x7FFF);
    EXPECT_EQ(px(1, 0), 0x7FFF);
    EXPECT_EQ(px(0, 3), 0);
    // Positions are fractions of the target; text past the edge is clipped.
    fill(0);
    // Half of 64 by 48 puts the start at 32,24, the corner from which the scan below looks for
    // blue.
    ASSERT_EQ(ctx->draw_debug_text(0.5f, 0.5f, 0xFF0000F8, "Now Starting Check. ~{}|"), D3D_OK);
    bool any = false;
    for (u32 y = 24; y < 33; ++y)
        for (u32 x = 32; x < 64; ++x) any = any || px(x, y) == rgb555(0, 0, 31);
    EXPECT_TRUE(any);
    EXPECT_EQ(px(10, 10), 0);
}

TEST_F(Device, EnumerationFollowsTheConfiguredDevices) {
    SoftDeviceConfig a, b;
    a.driver_desc = "First";
    b.driver_desc = "Second";
    b.guid = IID_IDirect3DTnLHalDevice;
    b.pow2_only = true;
    b.inv_dest_color = false;
    b.w_buffer = true;
    // The second entry sets its own GUID and capability switches, and what index 1 reports has to
    // follow them.
    d3d_set_devices({a, b});
    ASSERT_EQ(d3dx_get_device_count(), 2u);
    D3DXDeviceDesc desc;
    ASSERT_EQ(d3dx_get_device_description(1, &desc), D3D_OK);
    EXPECT_STREQ(desc.driver_desc, "Second");
    VideoMode m{640, 480, 16, 0};
    DeviceDesc caps;
    ASSERT_EQ(d3dx_get_device_caps(1, &m, &caps), D3D_OK);
    EXPECT_EQ(caps.device_guid, IID_IDirect3DTnLHalDevice);
    EXPECT_TRUE(caps.tri_caps.texture_caps & D3DPTEXTURECAPS_POW2);
    EXPECT_FALSE(caps.tri_caps.src_blend_caps & D3DPBLENDCAPS_INVDESTCOLOR);
    EXPECT_TRUE(caps.tri_caps.raster_caps & D3DPRASTERCAPS_WBUFFER);
    EXPECT_TRUE(caps.device_render_bit_depth & DDBD_16);
    VideoMode vm;
    // A mode index of 100 is refused with an error.
    EXPECT_EQ(d3dx_get_video_mode(0, false, 100, &vm), DDERR_INVALIDPARAMS);
}

}  // namespace
