// Golden frames: small ordering tables built by hand, walked into the
// software device at 640 x 480 with fixed texture-coordinate tables, and
// compared byte for byte with the PNG files beside this source.
// VANTERROW_REGEN_GOLDEN=1 rewrites them (look at them before checking in).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "tests/support/frame_builder.h"
#include "tests/support/golden_frame.h"
#include "tests/support/render_fixture.h"

using test_support::FrameBuilder;
using test_support::Rect;
using test_support::TexelRect;
using test_support::Texture;

namespace {

std::string golden(const std::string& name) {
    return std::string(VT_SOURCE_DIR) + "/tests/Lib_VA2DA/Code/LibApi/golden/" + name + ".png";
}

// Console colour from 5-bit channels.
u16 c15(u32 r, u32 g, u32 b, bool mask = false) {
    return u16((r & 31) | (g & 31) << 5 | (b & 31) << 10 | (mask ? 0x8000 : 0));
}

// The test pages in video memory:
//   4-bit page at (640, 0), CLUT at (0, 480): squares of 15 hues on a
//     16-texel grid, index 0 (transparent) in a ring around (64, 64);
//   8-bit page at (768, 0), CLUT at (0, 481): concentric rings through a
//     256-colour ramp, entry 0 transparent;
//   direct page at (512, 256): a red-green gradient, transparent grid lines
//     every 32 texels, the mask bit set in the right half.
struct TestPages {
    u16 page4, page8, page_direct;
    u16 clut4, clut8;
};

TestPages load_test_pages() {
    TestPages t{};
    std::vector<u16> clut16(16);
    for (u32 i = 1; i < 16; ++i) {
        const u32 h = (i - 1) * 6 / 15;  // six hue sextants
        const u32 f = ((i - 1) * 6 % 15) * 31 / 15;
        const u32 rgb[6][3] = {{31, f, 0}, {31 - f, 31, 0}, {0, 31, f}, {0, 31 - f, 31}, {f, 0, 31}, {31, 0, 31 - f}};
        clut16[i] = c15(rgb[h][0], rgb[h][1], rgb[h][2]);
    }
    t.clut4 = load_clut16(clut16.data(), 0, 480);
    std::vector<u16> pixels4(64 * 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int dx = x - 64, dy = y - 64, d2 = dx * dx + dy * dy;
            const u32 index = (d2 > 30 * 30 && d2 < 40 * 40) ? 0 : 1 + u32((x >> 4) + (y >> 4)) % 15;
            pixels4[std::size_t(y) * 64 + std::size_t(x / 4)] |= u16(index << ((x & 3) * 4));
        }
    }
    t.page4 = load_texture_page(pixels4.data(), 0, 0, 640, 0, 256, 256);

    std::vector<u16> clut256(256);
    for (u32 i = 1; i < 256; ++i) clut256[i] = c15(i >> 3, 31 - (i >> 3), (i * 3 >> 3) & 31);
    t.clut8 = load_clut256(clut256.data(), 0, 481);
    std::vector<u16> pixels8(128 * 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int dx = x - 128, dy = y - 128;
            const u32 index = u32((dx * dx + dy * dy) >> 6) & 255;
            pixels8[std::size_t(y) * 128 + std::size_t(x / 2)] |= u16(index << ((x & 1) * 8));
        }
    }
    t.page8 = load_texture_page(pixels8.data(), 1, 0, 768, 0, 256, 256);

    std::vector<u16> direct(256 * 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const bool grid = (x & 31) == 0 || (y & 31) == 0;
            direct[std::size_t(y) * 256 + std::size_t(x)] =
                grid ? 0 : c15(u32(x) >> 3, u32(y) >> 3, 31 - (u32(x) >> 3), x >= 128);
        }
    }
    t.page_direct = load_texture_page(direct.data(), 2, 0, 512, 256, 256, 256);
    return t;
}

u16 with_mode(u16 page, u32 semi_mode) { return u16((page & ~0x60u) | (semi_mode & 3) << 5); }

constexpr PacketRGB kRed{255, 0, 0, 0}, kGreen{0, 255, 0, 0}, kBlue{0, 0, 255, 0}, kWhite{255, 255, 255, 0},
    kBlack{0, 0, 0, 0}, kYellow{255, 255, 0, 0}, kGrey{128, 128, 128, 0};

PacketRGB rgb(u8 r, u8 g, u8 b) { return PacketRGB{r, g, b, 0}; }

class GoldenFrame : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(renderer_.ok());
        pages_ = load_test_pages();
    }
    Texture tex4(u32 semi_mode = 0) const { return {with_mode(pages_.page4, semi_mode), pages_.clut4}; }
    Texture tex8() const { return {pages_.page8, pages_.clut8}; }
    Texture tex_direct() const { return {pages_.page_direct, 0}; }

    test_support::StartedRenderer renderer_;
    TestPages pages_{};
};

// Every drawable kind, opaque, one to a cell of a 6 x 4 grid.
TEST_F(GoldenFrame, EveryKindOpaque) {
    FrameBuilder s;
    auto at = [](int cell, int dx, int dy) {
        return PacketXY{i16(4 + (cell % 6) * 52 + dx), i16(4 + (cell / 6) * 59 + dy)};
    };
    auto cell = [&](int c, i16 w, i16 h) { return Rect{at(c, 0, 0).x, at(c, 0, 0).y, w, h}; };
    // row 0: F3, FT3, G3, GT3, F4, FT4
    s.add(s.f3(at(0, 0, 50), at(0, 24, 2), at(0, 46, 50), rgb(255, 96, 64)));
    s.add(s.ft3(at(1, 0, 0), at(1, 46, 0), at(1, 0, 50), {0, 0}, {92, 0}, {0, 100}, tex4()));
    s.add(s.g3(at(2, 0, 0), at(2, 46, 25), at(2, 0, 50), kRed, kGreen, kBlue));
    s.add(s.gt3(at(3, 46, 0), at(3, 0, 50), at(3, 46, 50), {128, 0}, {0, 128}, {128, 128}, tex8(),
                rgb(255, 128, 128), rgb(128, 255, 128), rgb(64, 64, 255)));
    PacketF4* quad = s.add(s.f4(cell(4, 46, 50), rgb(64, 200, 64)));
    quad->xy1.y += 8;
    quad->xy2.x += 10;
    s.add(s.ft4(cell(5, 46, 50), {0, 0, 95, 95}, tex4()));
    // row 1: G4, GT4, LF2, LF3, LF4, LG2
    s.add(s.g4(cell(6, 46, 50), kRed, kYellow, kBlue, kWhite));
    s.add(s.gt4(cell(7, 46, 50), {0, 0, 255, 255}, tex_direct(), kWhite, kGrey, kGrey, rgb(64, 64, 64)));
    s.add(s.lf2(at(8, 0, 0), at(8, 46, 50), kWhite));
    s.add(s.lf3(at(9, 0, 50), at(9, 23, 0), at(9, 46, 50), kYellow));
    s.add(s.lf4(at(10, 0, 0), at(10, 46, 0), at(10, 0, 50), at(10, 46, 50), rgb(0, 255, 255)));
    s.add(s.lg2(at(11, 0, 25), at(11, 46, 25), kRed, kBlue));
    // row 2: LG3, LG4, TILE, TILE1, TILE8, TILE16
    s.add(s.lg3(at(12, 0, 0), at(12, 46, 25), at(12, 0, 50), kRed, kGreen, kBlue));
    s.add(s.lg4(at(13, 0, 50), at(13, 15, 0), at(13, 30, 50), at(13, 46, 0), kWhite, kRed, kGreen, kBlue));
    s.add(s.tile(cell(14, 46, 30), rgb(200, 100, 255)));
    for (int i = 0; i < 8; ++i) s.add(s.tile1(at(15, i * 6, i * 6), kWhite));
    s.add(s.tile8(at(16, 0, 0), rgb(255, 128, 0)));
    s.add(s.tile8(at(16, 20, 20), rgb(0, 128, 255)));
    s.add(s.tile16(at(17, 0, 0), rgb(128, 255, 128)));
    // row 3: the sprites take the page of the draw mode before them
    s.add(s.draw_mode(pages_.page4));
    s.add(s.sprite(cell(18, 48, 48), {40, 40}, pages_.clut4));
    s.add(s.draw_mode(pages_.page8));
    s.add(s.sprite8(at(19, 0, 0), {40, 40}, pages_.clut8));
    s.add(s.sprite8(at(19, 12, 12), {200, 60}, pages_.clut8));
    s.add(s.draw_mode(pages_.page_direct));
    s.add(s.sprite16(at(20, 0, 0), {100, 100}, 0));
    s.add(s.sprite16(at(20, 20, 20), {24, 24}, 0));
    s.walk();
    EXPECT_TRUE(test_support::matches_golden_frame(golden("every_kind_opaque")));
}

// The four semi-transparency modes, one column each, over a gradient:
// untextured polygons, a tile, lines, a textured quad and a sprite.
TEST_F(GoldenFrame, SemiTransparencyModesOverAGradient) {
    FrameBuilder s;
    s.add(s.g4({0, 0, 320, 240}, kBlack, kWhite, kBlue, kYellow), 3);
    for (u32 m = 0; m < 4; ++m) {
        const i16 x0 = i16(8 + m * 78);
        s.add(s.draw_mode(tex4(m).page));
        s.add(s.f4({x0, 8, 70, 40}, kRed, true));
        s.add(s.g3({x0, 52}, {i16(x0 + 70), 52}, {i16(x0 + 35), 92}, kGreen, kBlue, kWhite, true));
        s.add(s.tile({x0, 96, 70, 30}, rgb(128, 128, 255), true));
        for (i16 i = 0; i < 4; ++i) s.add(s.lf2({x0, i16(132 + 3 * i)}, {i16(x0 + 70), i16(132 + 3 * i)}, kWhite, true));
        s.add(s.ft4({x0, 148, 70, 40}, {0, 0, 139, 79}, tex4(m), 128, true));
        s.add(s.sprite({x0, 192, 70, 40}, {100, 100}, pages_.clut4, kGrey, true));
    }
    s.walk();
    EXPECT_TRUE(test_support::matches_golden_frame(golden("semi_transparency_modes")));
}

// 4-bit, 8-bit and direct pages, one row each: raw, modulated at 64 and at
// 255, mirrored, gouraud-modulated, and a modulated sprite (200, 100, 100).
TEST_F(GoldenFrame, TexturePagesRawAndModulated) {
    FrameBuilder s;
    const Texture rows[3] = {tex4(), tex8(), tex_direct()};
    for (int r = 0; r < 3; ++r) {
        const i16 y = i16(8 + r * 78);
        const Texture t = rows[r];
        const TexelRect texels{0, 0, 127, 127};
        s.add(s.ft4({4, y, 48, 70}, texels, t, 128, false, true));
        s.add(s.ft4({56, y, 48, 70}, texels, t, 64));
        s.add(s.ft4({108, y, 48, 70}, texels, t, 255));
        s.add(s.ft4({160, y, 48, 70}, {127, 0, 0, 127}, t, 128));
        s.add(s.gt4({212, y, 48, 70}, texels, t, kRed, kGreen, kBlue, kGrey));
        s.add(s.sprite({264, y, 52, 70}, {60, 60}, t.clut, rgb(200, 100, 100)));
    }
    s.walk();
    EXPECT_TRUE(test_support::matches_golden_frame(golden("texture_pages")));
}

// A depth-clip band: the gradient is drawn before the clip, the textured
// quad, the additive triangle and the lines after it show only in the band.
TEST_F(GoldenFrame, DepthClipBand) {
    FrameBuilder s;
    s.add(s.g4({0, 0, 320, 240}, kBlue, kBlack, kBlack, kRed), 3);
    s.add(s.depth_clip({0, 90, 320, 60}), 2);
    s.add(s.ft4({0, 0, 320, 240}, {0, 0, 255, 255}, tex8(), 128, false, true));
    s.add(s.draw_mode(tex4(1).page));
    s.add(s.f3({160, 0}, {319, 239}, {0, 239}, rgb(0, 96, 0), true));
    for (i16 x = 0; x < 320; x += 16) s.add(s.lf2({x, 0}, {i16(x + 40), 239}, kWhite));
    s.walk();
    EXPECT_TRUE(test_support::matches_golden_frame(golden("depth_clip_band")));
}

// A 512-wide display on the 640-wide target: everything is stretched by
// 1.25 horizontally (tiles of 16 become 20 target pixels).
TEST_F(GoldenFrame, Display512Wide) {
    renderer_.set_display(512, 240);
    FrameBuilder s;
    s.add(s.ft4({0, 0, 512, 120}, {0, 0, 255, 127}, tex4()), 3);
    for (i16 i = 0; i < 32; ++i) s.add(s.tile16({i16(i * 16), 124}, rgb(u8(i * 8), u8(255 - i * 8), 128)));
    s.add(s.draw_mode(pages_.page_direct));
    for (i16 i = 0; i < 16; ++i) s.add(s.sprite16({i16(i * 32), 144}, {u8(i * 16), 64}, 0));
    for (i16 x = 0; x <= 511; x += 64) s.add(s.lf2({x, 164}, {x, 200}, kWhite));
    s.add(s.lg2({0, 210}, {511, 210}, kRed, kBlue));
    s.add(s.g4({0, 216, 512, 24}, kBlack, kWhite, kBlack, kWhite));
    s.walk();
    EXPECT_TRUE(test_support::matches_golden_frame(golden("display_512_wide")));
}

}  // namespace
