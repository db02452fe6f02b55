#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "host/d3d.h"
#include "platform/display/display_device.h"
#include "tests/support/soft_display.h"

using namespace host;

namespace {

TEST(ScreenCapture, ReadsEverySecondPixelAsConsoleColour) {
    test_support::SoftDisplay display;
    ASSERT_TRUE(display.ok());
    renderer_reset_states();
    ASSERT_NE(g_screen_capture_buffer, nullptr);
    DisplayEnvironment disp{};
    init_display_environment(&disp, 0, 0, 320, 240);
    apply_display_environment(&disp);

    // red everywhere, and one green pixel at target (2, 2) = console (1, 1)
    g_d3dx_context->set_clear_color(0xFFFF0000u);
    g_d3dx_context->clear(D3DCLEAR_TARGET);
    g_d3dx_context->set_clear_color(0xFF00FF00u);
    const D3DRect one{2, 2, 3, 3};
    g_d3d_device->clear(1, &one, D3DCLEAR_TARGET, 0xFF00FF00u, 0.0f, 0);

    u16* image = capture_screen_image();
    EXPECT_EQ(image, g_screen_capture_buffer);
    EXPECT_EQ(image[0], 0x001F);             // console red
    EXPECT_EQ(image[320 + 1], 0x03E0);       // console green
    EXPECT_EQ(image[239 * 320 + 319], 0x001F);

    // another display size is not supported: the buffer stays as it was
    image[0] = 0x1234;
    disp.display.w = 512;
    apply_display_environment(&disp);
    EXPECT_EQ(capture_screen_image()[0], 0x1234);
}

}  // namespace
