// The display modes, the device choice and the device start.
#include <cmath>
#include <limits>

#include "tests/platform/display/display_fixture.h"

namespace {

using namespace displaytest;
using namespace host;

// Checks how a display device is chosen, started, released and created again on the software
// device, along with color packing and triangle counting. Each test begins from the fixture's
// reset state: a 320x240 target, 16-bit color, core flags 0 and message language 1. Tests that
// need particular hardware hand their device descriptions to d3d_set_devices before choosing or
// starting, then read the globals, the recorded message boxes or the call log. TearDown releases
// the device, so a test may end with it still running.
class Display : public DisplayTest {};

TEST_F(Display, PackColorArgb) {
    struct Case {
        float rgba[4];
        u32 expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Inputs run r, g, b, a, while the packed word is 0xAARRGGBB. Channels clamp to 0..1 and round
    // to the nearest of 255 steps: 0.5 gives 127.5 and so 0x80, 0.1 gives 25.5 and so 0x1A. NaN
    // packs as 0.
    const Case cases[] = {
        {{1.5f, 0.5f, -0.2f, 1.0f}, 0xFFFF8000u},
        {{0.0f, 0.0f, 0.0f, 1.0f}, 0xFF000000u},
        {{0.1f, 0.1f, 0.1f, 0.0f}, 0x001A1A1Au},
        {{1.0f, 1.0f, 1.0f, 0.0f}, 0x00FFFFFFu},
        {{nan, 1e30f, -1e30f, 0.5f}, 0x8000FF00u},
    };
    for (const Case& c : cases) EXPECT_EQ(pack_color_argb(c.rgba), c.expected);
}

TEST_F(Display, ModeRowsBeforeAnyContextOnlyRecordTheMode) {
    EXPECT_EQ(display_select_mode_row(11), 1u);
    // SetUp left 320x240 here, so 640x480 can only come from the selected row.
    EXPECT_EQ(g_target_size.width, 640u);
    EXPECT_EQ(g_target_size.height, 480u);
    EXPECT_EQ(g_app_settings.color_bits, 16u);
    EXPECT_EQ(g_app_settings.full_screen, 1);
    EXPECT_EQ(g_d3dx_context, nullptr);
    EXPECT_EQ(display_select_mode_row(16), 0u) << "no such row";
}

SoftDeviceConfig device(const char* name, Guid guid = IID_IDirect3DHALDevice) {
    SoftDeviceConfig c;
    c.driver_desc = name;
    c.guid = guid;
    return c;
}

TEST_F(Display, DeviceChoice) {
    struct Case {
        const char* name;
        std::vector<SoftDeviceConfig> devices;
        std::vector<i32> answers;
        bool ok;
        u32 index;
        std::vector<std::string> texts;
    };
    SoftDeviceConfig rgb = device("Software", IID_IDirect3DRGBDevice);
    SoftDeviceConfig no_mode = device("No such mode");
    no_mode.video_modes = {{800, 600, 16, 60}};
    const std::string not_supported = g_display_messages[1][0];
    // Answers are used up from the front, one for each box, and an empty list answers Yes. No, No,
    // Yes over A and B therefore asks about A, B and A again, ending on index 0. The index counts
    // places in the full device list, so B stays 1 when the device before it is passed over.
    const Case cases[] = {
        {"one candidate: no question", {device("A")}, {}, true, 0, {}},
        {"several: cycle until Yes", {device("A"), device("B")}, {IDNO, IDNO, IDYES}, true, 0,
         {"A will be used. \n", "B will be used. \n", "A will be used. \n"}},
        {"transform-and-light devices first", {device("A"), device("T", IID_IDirect3DTnLHalDevice)}, {}, true, 1, {}},
        {"no hardware device", {rgb}, {}, false, 0, {not_supported}},
        {"a device without the mode is passed over", {no_mode, device("B")}, {}, true, 1, {}},
    };
    for (const Case& c : cases) {
        // The responder appends to boxes, so without this a case would also see the questions of
        // the one before.
        boxes.clear();
        answers = c.answers;
        d3d_set_devices(c.devices);
        EXPECT_EQ(display_device_choose(), c.ok) << c.name;
        if (c.ok) {
            // After a failed choice the index is left unchecked; the 0 in that row is only a
            // filler.
            EXPECT_EQ(g_device_index, c.index) << c.name;
        }
        std::vector<std::string> texts;
        for (const Box& b : boxes) {
            texts.push_back(b.text);
            EXPECT_EQ(b.caption, b.text == not_supported ? "" : "Attention") << c.name;
        }
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

TEST_F(Display, SixteenBitRenderingUnlessAllDevicePass) {
    SoftDeviceConfig c = device("Deep only");
    // The target color depth is 16 bits, but this device renders only at 32.
    c.render_bit_depth = DDBD_32;
    d3d_set_devices({c});
    EXPECT_FALSE(display_device_start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, g_display_messages[1][0]);
    // The device list outlives the release, so the second start meets the same device and only the
    // flag differs.
    display_device_release();
    boxes.clear();
    g_zgl_core_flags |= kCoreAllDevicePass;
    EXPECT_TRUE(display_device_start());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Display, NoFourFourFourFourFormatFailsTheStart) {
    SoftDeviceConfig c = device("No 4444");
    // 565 and 1555 textures are offered, yet the start still fails for want of 4444.
    c.texture_formats = {kFormatR5G6B5, kFormatA1R5G5B5};
    d3d_set_devices({c});
    EXPECT_FALSE(display_device_start());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, g_display_messages[1][0]);
}

TEST_F(Display, StartSetsStatesAndShowsBlackFrames) {
    clock.set_step_per_query(100);
    // Logging has to be on before the start, since the calls checked below are made during it.
    d3d_log_enable(true);
    start();
    EXPECT_EQ(g_display_started, 1);
    EXPECT_EQ(g_primary_format, kFormat555);
    EXPECT_EQ(g_d3dx_context->clear_color(), 0xFF000000u);
    u32 v = 0;
    g_d3d_device->get_render_state(D3DRENDERSTATE_ZENABLE, &v);
    EXPECT_EQ(v, D3DZB_TRUE) << "no w-buffer offered";
    g_d3d_device->get_render_state(D3DRENDERSTATE_ALPHAFUNC, &v);
    EXPECT_EQ(v, D3DCMP_GREATEREQUAL);
    g_d3d_device->get_texture_stage_state(0, D3DTSS_ALPHAOP, &v);
    EXPECT_EQ(v, D3DTOP_MODULATE);
    std::vector<std::string> frames = d3d_log_lines({D3DCall::BeginScene, D3DCall::ContextClear, D3DCall::EndScene});
    // Three start-up frames, each logging begin, clear and end: 3 * 3 = 9.
    EXPECT_EQ(frames.size(), 9u);
    EXPECT_EQ(frames[1], "ContextClear(3)");
    std::vector<std::string> fog = d3d_log_lines({D3DCall::SetRenderState});
    EXPECT_EQ(fog.front(), "SetRenderState(35,3)") << "fog table mode first";
    Surface* back = g_d3dx_context->get_back_buffer(0);
    for (u32 y = 0; y < 240; y += 17) EXPECT_EQ(back->pixel(y, y), 0u) << "black";
    // Gives back the reference that get_back_buffer handed out.
    back->release();
}

TEST_F(Display, WBufferUnlessUseZBuffer) {
    SoftDeviceConfig c = device("W");
    c.w_buffer = true;
    for (bool use_z : {false, true}) {
        d3d_set_devices({c});
        g_zgl_core_flags = use_z ? kCoreUseZBuffer : 0;
        start();
        u32 v = 0;
        g_d3d_device->get_render_state(D3DRENDERSTATE_ZENABLE, &v);
        EXPECT_EQ(v, use_z ? D3DZB_TRUE : D3DZB_USEW);
        // Released within the loop so that the next pass starts a new device under its own flag.
        display_device_release();
    }
}

TEST_F(Display, ReleaseTwiceAndModeChangeRecreatesTheDevice) {
    start();
    display_device_release();
    EXPECT_EQ(g_display_started, 0);
    EXPECT_EQ(g_d3dx_context, nullptr);
    display_device_release();  // nothing to do
    EXPECT_EQ(g_display_started, 0);

    start();
    EXPECT_TRUE(display_set_mode(640, 480, 0, 16));
    ASSERT_NE(g_d3dx_context, nullptr);
    EXPECT_EQ(g_d3dx_context->width(), 640u);
    // Mended: a re-creation that fails is reported.
    d3d_inject_failure(D3DCall::CreateContext, 0, DDERR_GENERIC);
    // The old context is already gone when creating the new one fails, so the call returns false
    // and leaves the pointer null.
    EXPECT_FALSE(display_set_mode(320, 240, 0, 16));
    EXPECT_EQ(g_d3dx_context, nullptr);
}

TEST_F(Display, TriangleStripCountsItsTriangles) {
    start();
    ScreenVertex v[4] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {8, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                         {0, 8, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {8, 8, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    EXPECT_TRUE(draw_triangle_strip(v, 4));
    // A strip of n vertices holds n - 2 triangles, so 4 vertices add 2.
    EXPECT_EQ(g_polygon_count, 2u);
    d3d_inject_failure(D3DCall::DrawPrimitive, 0, DDERR_GENERIC);
    EXPECT_FALSE(draw_triangle_strip(v, 4));
    EXPECT_EQ(g_polygon_count, 4u) << "counted whatever the result";
    EXPECT_TRUE(begin_scene());
    EXPECT_TRUE(clear_frame(1));
    EXPECT_TRUE(end_scene());
    // The scene was closed by the call before, so a second end has nothing to close and reports
    // failure.
    EXPECT_FALSE(end_scene());
}

}  // namespace
