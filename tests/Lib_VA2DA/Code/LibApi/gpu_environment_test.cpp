/*
 * Checks how display and draw environments turn into the global scales, vertical bias and drawing
 * offset behind the mapping from drawing coordinates to target pixels. Initialising a display
 * presets the scales, and applying it replaces them with ones for its actual size. Applying a draw
 * environment sets the offset, which callers add before to_screen_x and to_screen_y scale the sum.
 * These results live in globals, so the fixture resets the mapping state before each test.
 */
#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/geometry_registers.h"
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"

namespace {

// Each test starts from a 640 x 480 target with no display applied yet.
class Environment : public ::testing::Test {
protected:
    // The screen offset switch and the drawing switch are not reset here, so a test that turns one
    // on has to turn it off again.
    void SetUp() override {
        g_target_width_f = 640.0f;
        g_target_height_f = 480.0f;
        g_screen_scale_x = g_screen_scale_y = g_display_scale_y = 0.0f;
        g_screen_offset_y = 0;
        g_drawing_offset = {0, 0};
    }
    DisplayEnvironment disp{};
    DrawEnvironment draw{};
};

TEST_F(Environment, BeforeAnyDisplayEveryVertexLandsAtTheOrigin) {
    EXPECT_EQ(to_screen_x(100), 0.0f);
    EXPECT_EQ(to_screen_y(-100), 0.0f);
}

TEST_F(Environment, ScalesAndBiasAt640x480) {
    struct Case {
        i16 w, h;
        float sx, sy, dy;
        i32 bias;
    };
    // Horizontally 640 / 512 = 1.25. For 224 lines the vertex scale stays 2.0, covering 448 of 480
    // rows, and the bias of 16 leaves equal margins; only the display scale stretches to 480 /
    // 224.
    const Case cases[] = {
        {320, 240, 2.0f, 2.0f, 2.0f, 0},
        {512, 240, 1.25f, 2.0f, 2.0f, 0},
        {320, 224, 2.0f, 2.0f, 480.0f / 224.0f, 16},
    };
    for (const Case& c : cases) {
        // The bias survives a change of display, so without this a case listed after the 224-line
        // one would still see 16.
        g_screen_offset_y = 0;
        init_display_environment(&disp, 0, 0, c.w, c.h);
        apply_display_environment(&disp);
        EXPECT_EQ(g_current_display_env, &disp);
        EXPECT_EQ(g_screen_scale_x, c.sx) << c.w << "x" << c.h;
        EXPECT_EQ(g_screen_scale_y, c.sy);
        EXPECT_EQ(g_display_scale_y, c.dy);
        EXPECT_EQ(g_screen_offset_y, c.bias);
    }
    // 224 lines: rows 0..223 land on 16.0 .. 462.0; the bias then stays
    // when a 240-line display is applied
    EXPECT_EQ(to_screen_y(0), 16.0f);
    EXPECT_EQ(to_screen_y(223), 462.0f);
    init_display_environment(&disp, 0, 0, 320, 240);
    apply_display_environment(&disp);
    EXPECT_EQ(g_screen_scale_y, 2.0f);
    EXPECT_EQ(g_screen_offset_y, 16);
}

TEST_F(Environment, InitPresetsTheScalesOfThe256x240ScreenArea) {
    init_display_environment(&disp, 0, 240, 320, 240);
    // 640 / 256 = 2.5: the preset ignores the 320 passed as display width.
    EXPECT_EQ(g_screen_scale_x, 2.5f);
    EXPECT_EQ(g_display_scale_y, 2.0f);
    EXPECT_EQ(g_screen_scale_y, 2.0f);
    EXPECT_EQ(disp.display.y, 240);
    EXPECT_EQ(disp.screen[2], 256);
    EXPECT_EQ(disp.screen[3], 240);
    g_target_width_f = 320.0f;
    g_target_height_f = 240.0f;
    init_display_environment(&disp, 0, 0, 320, 224);
    EXPECT_EQ(to_screen_y(0), 16.0f);  // whatever the target size
    EXPECT_EQ(g_display_scale_y, 1.0f);
}

TEST_F(Environment, EmptyDisplayKeepsTheScales) {
    init_display_environment(&disp, 0, 0, 320, 240);
    apply_display_environment(&disp);
    // A zero width cannot serve as a divisor, so the scale of 2.0 from the first apply has to
    // survive.
    disp.display.w = 0;
    apply_display_environment(&disp);
    EXPECT_EQ(g_screen_scale_x, 2.0f);
}

TEST_F(Environment, DrawingOffsetFromClipAndOffset) {
    init_draw_environment(&draw, 0, 240, 320, 240);
    EXPECT_EQ(draw.texture_page, 10);
    EXPECT_EQ(draw.dither, 1);
    EXPECT_EQ(draw.draw_to_display, 1);
    EXPECT_EQ(draw.clear_background, 0);
    draw.offset_x = 160;
    draw.offset_y = 360;
    EXPECT_EQ(apply_draw_environment(&draw), &draw);
    // The address is kept, so the environment must outlive its time as the current one.
    EXPECT_EQ(g_current_draw_env, &draw);
    EXPECT_EQ(g_drawing_offset.x, 160);
    // The offset is relative to the clip's top: 360 - 240 = 120.
    EXPECT_EQ(g_drawing_offset.y, 120);
}

// The integer part of the geometry unit's screen offset (16.16) joins the
// drawing offset.
TEST_F(Environment, DrawingOffsetTakesTheScreenOffset) {
    init_draw_environment(&draw, 0, 240, 320, 240);
    draw.offset_x = 160;
    draw.offset_y = 360;
    enable_screen_offset();
    set_screen_offset(7, -3);
    apply_draw_environment(&draw);
    EXPECT_EQ(g_drawing_offset.x, 160 + 7);
    EXPECT_EQ(g_drawing_offset.y, 120 - 3);
    // Applying again recomputes the sum from the draw environment, so the earlier 7 does not
    // accumulate.
    set_screen_offset(0, 0);
    apply_draw_environment(&draw);
    EXPECT_EQ(g_drawing_offset.x, 160);
    g_screen_offset_enabled = 0;
}

TEST_F(Environment, ScreenMappingWrapsTheSumAt16Bits) {
    init_display_environment(&disp, 0, 0, 320, 240);
    apply_display_environment(&disp);
    g_drawing_offset = {1, 1};
    // the drawers hand the low 16 bits of coordinate + offset over, signed
    EXPECT_EQ(to_screen_x(i16(32767 + g_drawing_offset.x)), -65536.0f);
    EXPECT_EQ(to_screen_y(i16(32767 + g_drawing_offset.y)), -65536.0f);
    // The mapping does not add the drawing offset itself, or -1 would give 0 here.
    EXPECT_EQ(to_screen_x(-1), -2.0f);
    // The bias is added after scaling, so it stays outside the 16-bit wrap.
    g_screen_offset_y = 16;
    EXPECT_EQ(to_screen_y(i16(32767 + 1)), -65536.0f + 16.0f);
}

TEST_F(Environment, OptionWordsAndSwitch) {
    EXPECT_EQ(set_texture_region_option(0), 0);  // unchanged: no flush
    EXPECT_EQ(g_texture_region_option, 0u);
    EXPECT_EQ(set_renderer_option(0), 0u);
    EXPECT_EQ(set_uv_shift_option(0), 0u);
    set_drawing_enabled(1);
    EXPECT_EQ(g_drawing_enabled, 1u);
    set_drawing_enabled(0);
    EXPECT_EQ(g_drawing_enabled, 0u);
    EXPECT_EQ(gpu_init_stub(), 0);
}

}  // namespace
