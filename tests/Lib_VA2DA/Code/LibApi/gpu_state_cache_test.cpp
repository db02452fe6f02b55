/*
 * Checks which calls the renderer's state setters send to the device, and the console colour
 * conversions. Fixture tests open a software display, reset the renderer and empty the call log,
 * then run setters and compare the logged lines in exact order. The setters remember what they
 * last sent, so a missing line matters as much as a present one. That memory and the device are
 * global, and renderer_reset_states is what makes the setters send again. The colour tests are
 * plain arithmetic and need no display.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_state_cache.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "tests/support/soft_display.h"
#include "host/d3d.h"
#include "platform/display/display_device.h"

using namespace host;
using Lines = std::vector<std::string>;

namespace {

// Keeps just the two kinds of state call, so other device calls in the log cannot upset a
// comparison.
Lines state_calls() { return d3d_log_lines({D3DCall::SetRenderState, D3DCall::SetTextureStageState}); }

// Must match the log's text to the letter, with both numbers in decimal.
std::string rs(u32 state, u32 value) {
    return "SetRenderState(" + std::to_string(state) + "," + std::to_string(value) + ")";
}
// Texture stage 0 is fixed in the text, so a call on another stage would fail the comparison.
std::string tss(u32 type, u32 value) {
    return "SetTextureStageState(0," + std::to_string(type) + "," + std::to_string(value) + ")";
}

// A device with or without the select-argument-2 operation, its renderer
// set up, and an empty call log.
class StateCache : public ::testing::Test {
protected:
    // The display member is built before this body runs, so the reset has a device to work on.
    // Clearing the log afterwards keeps the reset's own calls out of every expectation.
    explicit StateCache(bool select_arg2 = true) : display_(select_arg2) {
        renderer_reset_states();
        d3d_log_clear();
    }
    // Fatal assertions cannot be used in a constructor, so the display is checked here; a failure
    // skips the test body.
    void SetUp() override { ASSERT_TRUE(display_.ok()); }
    test_support::SoftDisplay display_;
};

// Nine calls leave five lines. Going from 6 to 2 is sent because the value changed, and the first
// set_specular(0) is sent because no value is assumed after a reset, not even zero.
TEST_F(StateCache, RepeatedSetReachesTheDeviceOnceTheFirstAlways) {
    set_src_blend(5);
    set_src_blend(5);
    set_dest_blend(6);
    set_dest_blend(6);
    set_dest_blend(2);
    set_shade_mode(D3DSHADE_FLAT);
    set_shade_mode(D3DSHADE_FLAT);
    set_specular(0);
    set_specular(0);
    EXPECT_EQ(state_calls(), (Lines{rs(D3DRENDERSTATE_SRCBLEND, 5), rs(D3DRENDERSTATE_DESTBLEND, 6),
                                    rs(D3DRENDERSTATE_DESTBLEND, 2), rs(D3DRENDERSTATE_SHADEMODE, 1),
                                    rs(D3DRENDERSTATE_SPECULARENABLE, 0)}));

    // after a reset every setter reaches the device again, even with the
    // value it had (the device may be a new one)
    renderer_reset_states();
    d3d_log_clear();
    set_src_blend(5);
    set_specular(0);
    EXPECT_EQ(state_calls(), (Lines{rs(D3DRENDERSTATE_SRCBLEND, 5), rs(D3DRENDERSTATE_SPECULARENABLE, 0)}));
}

// The repeated 1 sends nothing. Each real change is followed by colour keying set to 1, even when
// it already was, so that second line is not held back as a repeat.
TEST_F(StateCache, AlphaBlendingKeepsColourKeyingOn) {
    set_alpha_blending(1);
    set_alpha_blending(1);
    set_alpha_blending(0);
    EXPECT_EQ(state_calls(), (Lines{rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1), rs(D3DRENDERSTATE_COLORKEYENABLE, 1),
                                    rs(D3DRENDERSTATE_ALPHABLENDENABLE, 0), rs(D3DRENDERSTATE_COLORKEYENABLE, 1)}));
}

TEST_F(StateCache, BlendModesMapToFactorsAndModeTwoSetsNothing) {
    struct Case {
        u32 mode;
        Lines want;
    };
    const Case cases[] = {
        {0, {rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA), rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA)}},
        {1, {rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE), rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA)}},
        {2, {}},
        {3, {rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA), rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE)}},
    };
    for (const Case& c : cases) {
        // Resetting for each case keeps the result independent of the order of the table. If mode
        // 3 came straight after mode 0, its source factor would be the same and its line would be
        // missing.
        renderer_reset_states();
        d3d_log_clear();
        set_blend_mode(c.mode);
        EXPECT_EQ(state_calls(), c.want) << c.mode;
    }
}

// The operations are sent as given and no argument lines appear, since the arguments set by the
// reset already fit. The repeated alpha operation is dropped.
TEST_F(StateCache, OpsGoStraightThroughWithSelectArg2) {
    set_colour_op(D3DTOP_SELECTARG2);
    set_alpha_op(D3DTOP_SELECTARG1);
    set_alpha_op(D3DTOP_SELECTARG1);
    EXPECT_EQ(state_calls(), (Lines{tss(D3DTSS_COLOROP, D3DTOP_SELECTARG2), tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1)}));
}

class StateCacheWithoutSelectArg2 : public StateCache {
protected:
    // Passing false opens a display whose device lacks the select-argument-2 operation.
    StateCacheWithoutSelectArg2() : StateCache(false) {}
};

TEST_F(StateCacheWithoutSelectArg2, FallBackSwapsArgumentsAndKeepsThemSwapped) {
    EXPECT_EQ(g_texture_op_caps & D3DTEXOPCAPS_SELECTARG2, 0u);
    // Selecting argument 2 is replaced by exchanging the two arguments and selecting argument 1.
    // Argument 2 was the diffuse colour, so the result is the same.
    set_colour_op(D3DTOP_SELECTARG2);
    EXPECT_EQ(state_calls(), (Lines{tss(D3DTSS_COLORARG1, D3DTA_DIFFUSE), tss(D3DTSS_COLORARG2, D3DTA_TEXTURE),
                                    tss(D3DTSS_COLOROP, D3DTOP_SELECTARG1)}));
    d3d_log_clear();
    // Modulation multiplies both arguments, so their order does not matter and they need not be
    // put back.
    set_colour_op(D3DTOP_MODULATE);
    EXPECT_EQ(state_calls(), (Lines{tss(D3DTSS_COLOROP, D3DTOP_MODULATE)}));
    // Read from the device itself, because the log shows only that no new argument call was made.
    u32 a1 = 0, a2 = 0;
    g_d3d_device->get_texture_stage_state(0, D3DTSS_COLORARG1, &a1);
    g_d3d_device->get_texture_stage_state(0, D3DTSS_COLORARG2, &a2);
    EXPECT_EQ(a1, D3DTA_DIFFUSE);  // still swapped
    EXPECT_EQ(a2, D3DTA_TEXTURE);

    d3d_log_clear();
    // Alpha has its own pair of arguments, untouched by the colour swap, so argument 1 is still
    // the texture.
    set_alpha_op(D3DTOP_SELECTARG1);
    EXPECT_EQ(state_calls(), (Lines{tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1)}));  // arguments already right
}

TEST_F(StateCache, ResetPutsTheDeviceIntoTheRenderersDefaults) {
    // Moves depth testing off its default, so the reset has something to undo; the log is then
    // cleared to leave only the reset's calls.
    set_depth_test(1);
    d3d_log_clear();
    // Marks one cell to show that the reset also empties the dirty map; the loop below checks
    // every word of it.
    g_vram_dirty_cells[5] = kVramCellDirty;
    EXPECT_EQ(renderer_reset_states(), 0);
    EXPECT_EQ(state_calls(),
              (Lines{tss(D3DTSS_ALPHAOP, D3DTOP_MODULATE), tss(D3DTSS_ALPHAARG1, D3DTA_TEXTURE),
                     tss(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE), tss(D3DTSS_COLOROP, D3DTOP_MODULATE),
                     tss(D3DTSS_COLORARG1, D3DTA_TEXTURE), tss(D3DTSS_COLORARG2, D3DTA_DIFFUSE),
                     rs(D3DRENDERSTATE_ZWRITEENABLE, 0), rs(D3DRENDERSTATE_ZENABLE, 0),
                     rs(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS), rs(D3DRENDERSTATE_LIGHTING, 0),
                     rs(D3DRENDERSTATE_FOGENABLE, 0)}));
    EXPECT_EQ(g_target_width_f, 640.0f);
    EXPECT_EQ(g_target_height_f, 480.0f);
    EXPECT_EQ(g_texture_op_caps & D3DTEXOPCAPS_SELECTARG2, D3DTEXOPCAPS_SELECTARG2);
    EXPECT_EQ(g_triangle_caps.src_blend_caps() & D3DPBLENDCAPS_INVDESTCOLOR, D3DPBLENDCAPS_INVDESTCOLOR);
    for (u32 w : g_vram_dirty_cells) EXPECT_EQ(w, 0u);

    d3d_log_clear();
    // Each switch sends three states in a fixed order: depth write, depth enable, compare
    // function. Off also sets the function to always pass.
    set_depth_test(1);
    set_depth_test(0);
    set_cull_mode(D3DCULL_NONE);
    EXPECT_EQ(state_calls(),
              (Lines{rs(D3DRENDERSTATE_ZWRITEENABLE, 1), rs(D3DRENDERSTATE_ZENABLE, 1),
                     rs(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL), rs(D3DRENDERSTATE_ZWRITEENABLE, 0),
                     rs(D3DRENDERSTATE_ZENABLE, 0), rs(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS),
                     rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)}));
}

TEST(ColourConversion, DiffuseAndSpecularAroundTheNeutral128) {
    struct Case {
        u32 r, g, b, diffuse, specular;
    };
    // Diffuse doubles a channel and stops at 255; specular carries half of what exceeds 128. So
    // 127 gives 0xFE and 0, while 255 gives 0xFF and (255 - 128) >> 1 = 0x3F. 129 still has no
    // specular, as 1 >> 1 is 0.
    const Case cases[] = {
        {127, 128, 0, 0xFFFEFF00, 0xFF000000},
        {255, 128, 129, 0xFFFFFFFF, 0xFF3F0000},
        {129, 64, 255, 0xFFFF80FF, 0xFF00003F},
        {0, 1, 254, 0xFF0002FF, 0xFF00003F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console_colour_to_diffuse(c.r, c.g, c.b), c.diffuse) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(console_colour_to_specular(c.r, c.g, c.b), c.specular) << c.r << "," << c.g << "," << c.b;
    }
}

// Every channel value in every channel, the others held at values of their
// own: each channel converts by its rule alone.
TEST(ColourConversion, EachChannelByItsRuleAlone) {
    auto twice = [](u32 c) { return c < 128 ? 2 * c : 255u; };
    auto excess = [](u32 c) { return c > 128 ? (c - 128) >> 1 : 0u; };
    for (u32 c = 0; c < 256; ++c) {
        // Never equal to c, since the two add up to an odd number, so a mix-up between these
        // channels cannot go unnoticed for every value.
        const u32 other = 255 - c;
        // The three rows move c through red, green and blue in turn. The constant 129 converts to
        // 255 diffuse and 0 specular.
        const u8 rgb[3][3] = {{u8(c), u8(other), 129}, {129, u8(c), u8(other)}, {u8(other), 129, u8(c)}};
        for (const auto& x : rgb) {
            const u32 want_d = 0xFF000000u | twice(x[0]) << 16 | twice(x[1]) << 8 | twice(x[2]);
            const u32 want_s = 0xFF000000u | excess(x[0]) << 16 | excess(x[1]) << 8 | excess(x[2]);
            // The unary plus turns the bytes into integers, so a failure prints numbers instead of
            // characters.
            ASSERT_EQ(console_colour_to_diffuse(x[0], x[1], x[2]), want_d) << +x[0] << "," << +x[1] << "," << +x[2];
            ASSERT_EQ(console_colour_to_specular(x[0], x[1], x[2]), want_s) << +x[0] << "," << +x[1] << "," << +x[2];
        }
    }
}

// No display is opened here, so the test passes simply by the setters returning.
TEST(StateCacheWithoutDevice, SettersDoNothing) {
    set_src_blend(3);
    set_depth_test(1);
    set_cull_mode(1);
    SUCCEED();
}

}  // namespace
