// Texture formats, size fitting, texture surfaces and the cached states.
#include "tests/platform/display/display_fixture.h"

namespace {

using namespace displaytest;
using namespace host;

class Textures : public DisplayTest {};

TEST_F(Textures, FitSize) {
    struct Case {
        const char* name;
        bool pow2, square;
        u32 core_flags;
        u32 w, h, out_w, out_h;
    };
    // Sizes round up: 200x100 gives 256x128, and a square-only device takes the larger side for
    // both, 256x256. A small-texture flag caps each side, so 200 drops to 128 while 100 rounds up
    // to 128. Without the power-of-two rule, 5000x3 is only cut to the device's maximum and the 3
    // stays.
    const Case cases[] = {
        {"no restrictions", false, false, 0, 200, 100, 200, 100},
        {"powers of two", true, false, 0, 200, 100, 256, 128},
        {"square powers of two", true, true, 0, 200, 100, 256, 256},
        {"SmallTexure 2 first", true, false, kCoreSmallTexture128, 200, 100, 128, 128},
        {"SmallTexure 1", false, false, kCoreSmallTexture256, 1000, 300, 256, 256},
        {"0 and 1 give 1", true, false, 0, 0, 1, 1, 1},
        {"the device's maximum", false, false, 0, 5000, 3, 2048, 3},
    };
    for (const Case& c : cases) {
        // The caps are global, so each case starts from a blank description and nothing carries
        // over from the case before.
        g_device_caps = DeviceDesc{};
        g_device_caps.tri_caps.texture_caps = (c.pow2 ? D3DPTEXTURECAPS_POW2 : 0) | (c.square ? D3DPTEXTURECAPS_SQUAREONLY : 0);
        g_device_caps.min_texture_width = g_device_caps.min_texture_height = 1;
        g_device_caps.max_texture_width = g_device_caps.max_texture_height = 2048;
        g_zgl_core_flags = c.core_flags;
        u32 w = 0, h = 0;
        texture_fit_size(c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.out_w) << c.name;
        EXPECT_EQ(h, c.out_h) << c.name;
    }
}

TEST_F(Textures, FormatsAndSurfaces) {
    SoftDeviceConfig c;
    c.pow2_only = true;
    // The device has to be set before start(), which fills the format table from what that device
    // offers.
    d3d_set_devices({c});
    start();
    EXPECT_EQ(g_texture_formats[5], kFormatA1R5G5B5);
    EXPECT_EQ(g_texture_formats[6], kFormatA4R4G4B4);
    EXPECT_EQ(g_texture_formats[2], kFormatR5G6B5);
    EXPECT_EQ(g_texture_formats[3], kFormatX1R5G5B5);
    // A size of 0 marks a slot for which the device has no format; a request for such a slot, as
    // with kFormat8Bit below, returns null.
    EXPECT_EQ(g_texture_formats[0].size, 0u) << "no palette formats";

    Surface* managed = texture_surface_create(256, 256, kFormat4444);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(managed->caps() & (DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY), DDSCAPS_TEXTURE);
    EXPECT_EQ(managed->caps2(), DDSCAPS2_TEXTUREMANAGE);
    EXPECT_TRUE(managed->has_color_key());
    // 200x100 is no power-of-two size, so this device cannot take it as a texture. The result is a
    // plain system-memory surface of the requested size, unlike the 256x256 one above.
    Surface* plain = texture_surface_create(200, 100, kFormat1555);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->width(), 200u) << "the requested size is kept";
    EXPECT_EQ(plain->caps() & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE),
              DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN);
    EXPECT_EQ(texture_surface_create(16, 16, kFormat8Bit), nullptr) << "an empty slot";
    // A count of 0 after one release shows that the caller held the only reference.
    EXPECT_EQ(com_release(managed), 0);
    EXPECT_EQ(com_release(plain), 0);
    EXPECT_EQ(com_release(nullptr), -1);
}

TEST_F(Textures, SetTextureCachedSkipsTheRepeat) {
    start();
    Surface* t = texture_surface_create(16, 16, kFormat4444);
    d3d_log_enable(true);
    EXPECT_EQ(set_texture_cached(0, t), D3D_OK);
    // -1 means the call was skipped because the texture is already set, so callers must not take
    // it for a device error.
    EXPECT_EQ(set_texture_cached(0, t), -1);
    EXPECT_EQ(d3d_log_lines({D3DCall::SetTexture}).size(), 1u);
    com_release(t);
}

TEST_F(Textures, StateCache) {
    start();
    d3d_log_enable(true);
    // An untouched snapshot holds "no value" everywhere and applies nothing.
    DeviceStateBlock untouched = device_states_snapshot();
    // Start-up sends nothing through the cached setters, so every slot is still empty. Applying
    // must skip such slots, or the marker itself would reach the device as a value.
    for (u32 v : untouched) EXPECT_EQ(v, kNoStateValue);
    device_states_apply(untouched);
    EXPECT_TRUE(d3d_call_log().empty());
    // A cached setter called twice reaches the device once.
    cached_tss_color_op(D3DTOP_SELECTARG1);
    cached_tss_color_op(D3DTOP_SELECTARG1);
    cached_tss_border_color(7);
    EXPECT_EQ(d3d_log_lines(), (std::vector<std::string>{"SetTextureStageState(0,1,2)", "SetTextureStageState(0,15,7)"}));
    // A snapshot re-applies only what differs from the cache.
    DeviceStateBlock b = device_states_snapshot();
    // The indexes are slots of the block, not Direct3D state numbers: slot 0 goes out as render
    // state 27 and slot 20 as stage state 16. The colour operation and border colour set above
    // still equal the cache and are not sent again.
    b[0] = 1;                               // ALPHABLENDENABLE
    b[20] = D3DTFG_POINT;                   // MAGFILTER
    d3d_log_clear();
    device_states_apply(b);
    EXPECT_EQ(d3d_log_lines(), (std::vector<std::string>{"SetRenderState(27,1)", "SetTextureStageState(0,16,1)"}));
}

}  // namespace
