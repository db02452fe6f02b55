// The software rasterizer: coverage, the pixel pipeline's arithmetic, and the
// span paths against the per-pixel reference path.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>

#include "host/d3d_raster.h"
#include "host/sanitizers.h"
#include "tests/host/d3d_support.h"

namespace {

using namespace d3dtest;

// The ways the device draws: the span paths and stepped lines in each kind
// of lanes the processor has (SSE2's 128-bit lanes; with AVX2 also 128-bit
// and 256-bit lanes of AVX2), or the per-pixel reference path.
enum class Path { Baseline, Narrow, Wide, Reference };

std::vector<Path> paths() {
    std::vector<Path> out;
    for (raster::SpanLanes lanes : raster::span_lanes_available())
        out.push_back(lanes == raster::SpanLanes::Baseline ? Path::Baseline
                      : lanes == raster::SpanLanes::Narrow ? Path::Narrow
                                                           : Path::Wide);
    out.push_back(Path::Reference);
    return out;
}

const char* name(Path p) {
    switch (p) {
        case Path::Baseline: return " (128-bit lanes, SSE2)";
        case Path::Narrow: return " (128-bit lanes, AVX2)";
        case Path::Wide: return " (256-bit lanes)";
        default: return " (reference)";
    }
}

class Raster : public DeviceTest {
protected:
    void use(Path p) {
        d3d_set_reference_raster(p == Path::Reference);
        raster::force_span_lanes(p == Path::Baseline ? raster::SpanLanes::Baseline
                                 : p == Path::Narrow ? raster::SpanLanes::Narrow
                                 : p == Path::Wide   ? raster::SpanLanes::Wide
                                                     : raster::SpanLanes::Chosen);
    }
    // Whether any pixel of the 64 x 48 target is other than 0.
    bool any_drawn() {
        for (u32 y = 0; y < 48; ++y)
            for (u32 x = 0; x < 64; ++x)
                if (px(x, y) != 0) return true;
        return false;
    }
};

// Every pixel of a tiling drawn with additive blending must be hit once.
TEST_F(Raster, AbuttingQuadsCoverEveryPixelOnce) {
    open(80, 60);
    for (Path path : paths()) {
        use(path);
        for (float scale : {1.0f, 2.0f, 1.25f}) {
            fill(0);
            rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
            rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
            tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            const float step = 4 * scale;
            int n = 0;
            for (float y = -step; y < 60 + step; y += step) {
                for (float x = -step; x < 80 + step; x += step, ++n) {
                    if (n % 3 == 0) {
                        strip(quad(x, y, x + step, y + step, 0xFF080000));
                    } else {
                        // The same square as a list of two triangles, wound the other way.
                        std::vector<TLVertex> t = {vtx(x, y, 0xFF080000), vtx(x, y + step, 0xFF080000),
                                                   vtx(x + step, y + step, 0xFF080000), vtx(x, y, 0xFF080000),
                                                   vtx(x + step, y + step, 0xFF080000), vtx(x + step, y, 0xFF080000)};
                        dev->draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, t.data(), 6, 0);
                    }
                }
            }
            for (u32 y = 0; y < 60; ++y)
                for (u32 x = 0; x < 80; ++x)
                    ASSERT_EQ(px(x, y), rgb555(1, 0, 0)) << "scale " << scale << " at " << x << "," << y << name(path);
        }
    }
}

TEST_F(Raster, FanOfSlantedTrianglesCoversEveryPixelOnce) {
    fill(0);
    rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    // Centre off the pixel grid; rim far outside the target.
    std::vector<TLVertex> fan = {vtx(31.3f, 22.7f, 0xFF080000)};
    for (int i = 0; i <= 13; ++i) {
        double a = i * 2 * 3.14159265358979 / 13;
        fan.push_back(vtx(static_cast<float>(31.3 + 200 * std::cos(a)), static_cast<float>(22.7 + 200 * std::sin(a)),
                          0xFF080000));
    }
    fan.back() = fan[1];
    dev->draw_primitive(D3DPT_TRIANGLEFAN, kScreenVertexFvf, fan.data(), static_cast<u32>(fan.size()), 0);
    for (u32 y = 0; y < 48; ++y)
        for (u32 x = 0; x < 64; ++x) ASSERT_EQ(px(x, y), rgb555(1, 0, 0)) << x << "," << y;
}

TEST_F(Raster, PixelCentresAreIntegerWithTopLeftRule) {
    fill(0);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    strip(quad(2.0f, 3.0f, 5.0f, 4.5f));  // covers x 2..4, y 3..4
    // Half a snapping step rounds away from zero: x 9 + 1/512 snaps past
    // the centre of column 9, x 12 + 1/512 past that of column 12.
    strip(quad(9.001953125f, 1.0f, 12.001953125f, 2.0f));  // covers x 10..12, y 1
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 16; ++x) {
            bool in = (x >= 2 && x <= 4 && y >= 3 && y <= 4) || (x >= 10 && x <= 12 && y == 1);
            EXPECT_EQ(px(x, y), in ? 0x7FFF : 0) << x << "," << y;
        }
}

// A vertex that is not a number, infinite or beyond 2^21 pixels drops its
// triangle; one at the limit draws.
TEST_F(Raster, TrianglesWithNonFiniteOrFarVerticesAreDropped) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float x, y;
        bool drawn;
    };
    const Case cases[] = {
        {"NaN x", nan, 20, false},          {"NaN y", -10, nan, false},       {"infinite x", inf, 20, false},
        {"minus infinite y", -10, -inf, false}, {"past 2^21", -2097153.0f, 20, false}, {"at -2^21", -2097152.0f, 20, true},
        {"at 2^21", 2097152.0f, 20, true},
    };
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    for (Path path : paths()) {
        use(path);
        for (const Case& c : cases) {
            fill(0);
            std::vector<TLVertex> t = {vtx(30, 0), vtx(c.x, c.y), vtx(30, 40)};
            ASSERT_EQ(dev->draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, t.data(), 3, 0), D3D_OK);
            EXPECT_EQ(any_drawn(), c.drawn) << c.name << name(path);
        }
    }
}

// A draw whose triangles or segments cover no pixel (flat, culled or off
// the target) leaves the target alone without making its pipeline; one
// whose later triangle or segment covers pixels still draws them, and so
// does one that reaches the target's last column or row.
TEST_F(Raster, DrawsThatCoverNoPixelEndBeforeTheirSetUp) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        u32 type;
        std::vector<TLVertex> v;
        bool drawn;
        u32 cull = D3DCULL_NONE;
    };
    const TLVertex p = vtx(20, 20);
    const Case cases[] = {
        {"strip of one point", D3DPT_TRIANGLESTRIP, {p, p, p, p}, false},
        {"list of one point", D3DPT_TRIANGLELIST, {p, p, p}, false},
        {"strip along a line", D3DPT_TRIANGLESTRIP, {vtx(0, 0), vtx(10, 10), vtx(20, 20), vtx(30, 30)}, false},
        {"strip with a NaN", D3DPT_TRIANGLESTRIP, {vtx(nan, 0), vtx(10, 0), vtx(0, 10)}, false},
        {"two vertices", D3DPT_TRIANGLESTRIP, {vtx(0, 0), vtx(10, 10)}, false},
        {"strip, second triangle", D3DPT_TRIANGLESTRIP, {vtx(0, 0), vtx(0, 0), vtx(20, 0), vtx(0, 20)}, true},
        {"fan, second triangle", D3DPT_TRIANGLEFAN, {vtx(0, 0), vtx(10, 0), vtx(20, 0), vtx(0, 20)}, true},
        {"list, second triangle", D3DPT_TRIANGLELIST, {p, p, p, vtx(0, 0), vtx(20, 0), vtx(0, 20)}, true},
        {"strip off the target", D3DPT_TRIANGLESTRIP, {vtx(100, 0), vtx(120, 0), vtx(100, 20)}, false},
        {"quad past the last column", D3DPT_TRIANGLESTRIP, {vtx(64, 0), vtx(70, 0), vtx(64, 9), vtx(70, 9)}, false},
        {"quad in the last column", D3DPT_TRIANGLESTRIP, {vtx(63, 0), vtx(64, 0), vtx(63, 9), vtx(64, 9)}, true},
        {"quad past the last row", D3DPT_TRIANGLEFAN, {vtx(0, 48), vtx(9, 48), vtx(9, 50), vtx(0, 50)}, false},
        {"quad in the last row", D3DPT_TRIANGLEFAN, {vtx(0, 47), vtx(9, 47), vtx(9, 48), vtx(0, 48)}, true},
        {"quad left of and above the target", D3DPT_TRIANGLESTRIP, {vtx(-9, -9), vtx(0, -9), vtx(-9, 0), vtx(0, 0)}, false},
        {"quad reaching the first pixel", D3DPT_TRIANGLESTRIP, {vtx(-9, -9), vtx(0.01f, -9), vtx(-9, 0.01f), vtx(0.01f, 0.01f)}, true},
        {"strip facing away", D3DPT_TRIANGLESTRIP, {vtx(0, 0), vtx(20, 0), vtx(0, 20), vtx(20, 20)}, false, D3DCULL_CW},
        {"strip facing the viewer", D3DPT_TRIANGLESTRIP, {vtx(0, 0), vtx(20, 0), vtx(0, 20), vtx(20, 20)}, true, D3DCULL_CCW},
        {"strip, second triangle turned over", D3DPT_TRIANGLESTRIP, {vtx(0, 0), vtx(20, 0), vtx(0, 20), vtx(-10, 10)}, true,
         D3DCULL_CW},
        {"fan facing away", D3DPT_TRIANGLEFAN, {vtx(0, 0), vtx(20, 0), vtx(20, 20), vtx(0, 20)}, false, D3DCULL_CW},
        {"fan, second triangle turned over", D3DPT_TRIANGLEFAN, {vtx(0, 0), vtx(20, 0), vtx(20, 20), vtx(30, 0)}, true,
         D3DCULL_CW},
        {"line of no length", D3DPT_LINELIST, {p, p}, false},
        {"line list, second line", D3DPT_LINELIST, {p, p, vtx(0, 5), vtx(10, 5)}, true},
        {"line strip, second segment", D3DPT_LINESTRIP, {p, p, vtx(30, 20)}, true},
    };
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    for (Path path : paths()) {
        use(path);
        for (const Case& c : cases) {
            fill(0);
            rs(D3DRENDERSTATE_CULLMODE, c.cull);
            const u32 span_draws = raster::counts().span_draws;
            ASSERT_EQ(dev->draw_primitive(c.type, kScreenVertexFvf, c.v.data(), u32(c.v.size()), 0), D3D_OK);
            EXPECT_EQ(any_drawn(), c.drawn) << c.name << name(path);
            if (!c.drawn) {
                EXPECT_EQ(raster::counts().span_draws, span_draws) << c.name << name(path);
            }
        }
    }
}

// One untextured pixel of colour src (alpha op select diffuse) over dst.
struct BlendCase {
    const char* name;
    u32 src_blend, dest_blend;  // 0: blending off
    u32 src;
    u16 dst;
    u16 expected;
};

TEST_F(Raster, BlendFactorsGiveExact16BitResults) {
    const BlendCase cases[] = {
        {"mode 0: half and half", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80F80000, rgb555(0, 0, 31), rgb555(15, 0, 15)},
        {"mode 1: add", D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0xFF404040, rgb555(16, 16, 16), rgb555(24, 24, 24)},
        {"mode 3: quarter add, saturating", D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0x40FFFFFF, rgb555(10, 0, 31), rgb555(18, 8, 31)},
        {"invert destination", D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0xFFFFFFFF, rgb555(5, 10, 20), rgb555(26, 21, 11)},
        {"mode 2 fall-back", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCCOLOR, 0x02F80000, rgb555(31, 31, 31), rgb555(1, 31, 31)},
        {"one plus one", D3DBLEND_ONE, D3DBLEND_ONE, 0xFF101010, rgb555(4, 4, 4), rgb555(6, 6, 6)},
        {"one plus one saturates", D3DBLEND_ONE, D3DBLEND_ONE, 0xFF808080, rgb555(20, 20, 20), rgb555(31, 31, 31)},
        {"modulate by destination", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF808080, rgb555(31, 0, 16), rgb555(16, 0, 8)},
        {"blending off", 0, 0, 0x00123456, rgb555(31, 31, 31), rgb555(2, 6, 10)},
    };
    for (Path path : paths()) {
        use(path);
        for (const BlendCase& c : cases) {
            fill(c.dst);
            rs(D3DRENDERSTATE_ALPHABLENDENABLE, c.src_blend != 0);
            if (c.src_blend) {
                rs(D3DRENDERSTATE_SRCBLEND, c.src_blend);
                rs(D3DRENDERSTATE_DESTBLEND, c.dest_blend);
            }
            tss(D3DTSS_COLOROP, D3DTOP_SELECTARG2);
            tss(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            tss(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
            strip(quad(0, 0, 4, 4, c.src));
            EXPECT_EQ(px(1, 1), c.expected) << c.name << name(path);
        }
    }
}

TEST_F(Raster, TexelColourOperations) {
    struct Case {
        const char* name;
        PixelFormat format;
        u16 texel;
        u32 op;
        u32 diffuse, specular;
        u16 expected;
    };
    const Case cases[] = {
        {"white diffuse leaves the texel", kFormatA1R5G5B5, static_cast<u16>(0x8000 | rgb555(3, 17, 29)), D3DTOP_MODULATE,
         0xFFFFFFFF, 0, rgb555(3, 17, 29)},
        {"specular adds after modulation", kFormatA1R5G5B5, static_cast<u16>(0x8000 | rgb555(3, 17, 29)),
         D3DTOP_MODULATE, 0xFFFFFFFF, 0x00080808, rgb555(4, 18, 30)},
        {"half diffuse halves", kFormatA4R4G4B4, 0xF888, D3DTOP_MODULATE, 0xFF808080, 0, rgb555(8, 8, 8)},
        {"select texture ignores diffuse", kFormatA4R4G4B4, 0xFF00, D3DTOP_SELECTARG1, 0xFF000000, 0, rgb555(31, 0, 0)},
        {"select diffuse ignores texture", kFormatA4R4G4B4, 0xFF00, D3DTOP_SELECTARG2, 0xFF0000F8, 0, rgb555(0, 0, 31)},
    };
    for (Path path : paths()) {
        use(path);
        for (const Case& c : cases) {
            fill(0);
            Surface* t = texture(8, 8, c.format, c.texel);
            dev->set_texture(0, t);
            t->release();
            tss(D3DTSS_COLOROP, c.op);
            tss(D3DTSS_COLORARG1, D3DTA_TEXTURE);
            tss(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
            rs(D3DRENDERSTATE_SPECULARENABLE, c.specular != 0);
            std::vector<TLVertex> q = quad(0, 0, 4, 4, c.diffuse);
            for (TLVertex& v : q) v.specular = c.specular;
            strip(q);
            EXPECT_EQ(px(1, 1), c.expected) << c.name << name(path);
        }
    }
    dev->set_texture(0, nullptr);
}

// Border addressing gives the border colour exactly where a texel
// coordinate leaves the texture, past each of its edges (16 texels across, 8
// down); a draw whose texels all lie inside is drawn without the border's
// test on the span paths.
TEST_F(Raster, BorderColourJustPastEachEdgeOfTheTexture) {
    Surface* t = texture(16, 8, kFormatA1R5G5B5, static_cast<u16>(0x8000 | rgb555(0, 31, 0)));
    dev->set_texture(0, t);
    t->release();
    tss(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    tss(D3DTSS_ADDRESS, D3DTADDRESS_BORDER);
    tss(D3DTSS_BORDERCOLOR, 0xFFFF0000u);
    struct Case {
        const char* name;
        float u0, v0;            // the texture coordinates of the top left corner
        int border_x, border_y;  // the column or row that takes the border colour, or -1
    };
    const Case cases[] = {
        {"inside", 0, 0, -1, -1},
        {"a texel past the right edge", 1 / 16.0f, 0, 15, -1},
        {"a texel before the left edge", -1 / 16.0f, 0, 0, -1},
        {"a texel past the bottom edge", 0, 7 / 8.0f, -1, 1},
        {"a texel above the top edge", 0, -1 / 8.0f, -1, 0},
    };
    for (Path path : paths()) {
        use(path);
        for (const Case& c : cases) {
            fill(0);
            const u32 before = raster::counts().inside_border;
            strip(quad(0, 0, 16, 2, 0xFFFFFFFFu, c.u0, c.v0, c.u0 + 1, c.v0 + 0.25f));  // a texel a pixel
            const bool inside = c.border_x < 0 && c.border_y < 0;
            EXPECT_EQ(raster::counts().inside_border > before, inside && path != Path::Reference) << c.name << name(path);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 16; ++x)
                    EXPECT_EQ(px(x, y), x == c.border_x || y == c.border_y ? rgb555(31, 0, 0) : rgb555(0, 31, 0))
                        << c.name << name(path) << " at " << x << "," << y;
        }
    }
    dev->set_texture(0, nullptr);
}

TEST_F(Raster, AlphaZeroTexelsAndColourKeyedTexelsAreNotDrawn) {
    Surface* t = texture(4, 1, kFormatA4R4G4B4, 0);
    u16* row = reinterpret_cast<u16*>(t->row(0));
    row[0] = 0x0FFF;  // alpha 0, white
    row[1] = 0xFFFF;  // opaque white
    row[2] = 0xF000;  // opaque black: the key
    row[3] = 0x1F00;  // nearly transparent red
    ColorKey key{0xF000, 0xF000};
    t->set_color_key(DDCKEY_SRCBLT, &key);
    dev->set_texture(0, t);
    t->release();
    tss(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    rs(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    rs(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    rs(D3DRENDERSTATE_ALPHAREF, 1);
    for (Path path : paths()) {
        use(path);
        for (bool keying : {true, false}) {
            fill(rgb555(0, 10, 0));
            rs(D3DRENDERSTATE_COLORKEYENABLE, keying);
            strip(quad(0, 0, 4, 1));
            EXPECT_EQ(px(0, 0), rgb555(0, 10, 0)) << "alpha 0 is never drawn";
            EXPECT_EQ(px(1, 0), 0x7FFF);
            EXPECT_EQ(px(2, 0), keying ? rgb555(0, 10, 0) : 0) << "the key";
            EXPECT_EQ(px(3, 0), rgb555(31, 0, 0));
        }
    }
    dev->set_texture(0, nullptr);
}

// A draw none of whose texels can be drawn (each fails the alpha test or is
// the colour key) is passed over on the span paths, until the texture's
// texels change: through a lock, or through the host's writable access. The
// border colour, where it passes the test, keeps a bordered draw.
TEST_F(Raster, DrawsOfTexturesWithNoTexelShownArePassedOverUntilTheTexelsChange) {
    const u16 hidden = 0x0FFF, shown = 0xF00F, key = 0xF0F0;  // alpha 0 white, opaque blue, the key
    tss(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    rs(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    rs(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    rs(D3DRENDERSTATE_ALPHAREF, 1);
    rs(D3DRENDERSTATE_COLORKEYENABLE, 1);
    const u16 back = rgb555(0, 10, 0), blue = rgb555(0, 0, 31);
    for (Path path : paths()) {
        use(path);
        Surface* t = texture(16, 8, kFormatA4R4G4B4, hidden);
        ColorKey ck{key, key};
        t->set_color_key(DDCKEY_SRCBLT, &ck);
        dev->set_texture(0, t);
        tss(D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
        // Draws the texture a texel a pixel; whether it was passed over.
        auto draw = [&](float u0 = 0) {
            fill(back);
            const u32 before = raster::counts().nothing_drawn;
            strip(quad(0, 0, 16, 8, 0xFFFFFFFFu, u0, 0, u0 + 1, 1));
            return raster::counts().nothing_drawn > before;
        };
        const bool spans = path != Path::Reference;
        EXPECT_EQ(draw(), spans) << "every texel hidden" << name(path);
        EXPECT_EQ(px(3, 2), back) << name(path);
        SurfaceDesc desc;
        ASSERT_EQ(t->lock(&desc, DDLOCK_WAIT), DD_OK);
        reinterpret_cast<u16*>(static_cast<u8*>(desc.surface) + 2 * desc.pitch)[3] = shown;
        ASSERT_EQ(t->unlock(), DD_OK);
        EXPECT_FALSE(draw()) << "a texel shown through a lock" << name(path);
        EXPECT_EQ(px(3, 2), blue) << name(path);
        EXPECT_EQ(px(4, 2), back) << name(path);
        reinterpret_cast<u16*>(t->row(2))[3] = key;
        EXPECT_EQ(draw(), spans) << "that texel keyed through the host's access" << name(path);
        EXPECT_EQ(px(3, 2), back) << name(path);
        rs(D3DRENDERSTATE_COLORKEYENABLE, 0);
        EXPECT_FALSE(draw()) << "the key's texel without keying" << name(path);
        EXPECT_EQ(px(3, 2), rgb555(0, 31, 0)) << name(path);
        rs(D3DRENDERSTATE_COLORKEYENABLE, 1);
        // Border addressing past the right edge: the border colour shows
        // where it passes the test, and the draw is passed over where not.
        tss(D3DTSS_ADDRESS, D3DTADDRESS_BORDER);
        for (u32 border : {0xFF00FF00u, 0x00FF0000u}) {
            tss(D3DTSS_BORDERCOLOR, border);
            EXPECT_EQ(draw(0.5f), spans && border >> 24 == 0) << std::hex << border << name(path);
            EXPECT_EQ(px(12, 2), border >> 24 ? rgb555(0, 31, 0) : back) << std::hex << border << name(path);
            EXPECT_EQ(px(3, 2), back) << std::hex << border << name(path);
        }
        dev->set_texture(0, nullptr);
        t->release();
    }
}

// Whether a texture has a texel that can be drawn is found wherever its one
// such texel lies (among a row's first eight texels, its last eight, past its
// last whole eight, or in a row narrower than eight), for each kind of range
// of alpha that the test lets through; as the key, that texel is hidden.
TEST_F(Raster, OneTexelShownAnywhereKeepsItsDraw) {
    struct Range {
        const char* name;
        PixelFormat format;
        bool test;
        u32 func, ref;
        u16 hidden, shown;
    };
    const Range ranges[] = {
        {"alpha from 1 up", kFormatA4R4G4B4, true, D3DCMP_GREATEREQUAL, 1, 0x0FFF, 0x1000},
        {"alpha up to 0x22", kFormatA4R4G4B4, true, D3DCMP_LESSEQUAL, 0x22, 0x3000, 0x2FFF},
        {"alpha other than 0x88", kFormatA4R4G4B4, true, D3DCMP_NOTEQUAL, 0x88, 0x8FFF, 0x9000},
        {"alpha other than 0x88, below", kFormatA4R4G4B4, true, D3DCMP_NOTEQUAL, 0x88, 0x8FFF, 0x7000},
        {"1-5-5-5 alpha below 0x80", kFormatA1R5G5B5, true, D3DCMP_LESS, 0x80, 0xFFFF, 0x7C00},
        {"the key alone", kFormatA4R4G4B4, false, D3DCMP_ALWAYS, 0, 0xF0F0, 0xF0F1},
    };
    struct Place {
        u32 w, h, x, y;
    };
    const Place places[] = {{16, 8, 0, 0}, {16, 8, 7, 3}, {16, 8, 15, 7}, {32, 2, 24, 1}, {4, 2, 3, 1}, {1, 4, 0, 3}};
    tss(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    rs(D3DRENDERSTATE_COLORKEYENABLE, 1);
    for (const Range& r : ranges) {
        rs(D3DRENDERSTATE_ALPHATESTENABLE, r.test);
        rs(D3DRENDERSTATE_ALPHAFUNC, r.func);
        rs(D3DRENDERSTATE_ALPHAREF, r.ref);
        for (const Place& at : places) {
            Surface* t = texture(at.w, at.h, r.format, r.hidden);
            ColorKey ck{0xF0F0, 0xF0F0};
            t->set_color_key(DDCKEY_SRCBLT, &ck);
            dev->set_texture(0, t);
            auto passed_over = [&] {
                const u32 before = raster::counts().nothing_drawn;
                strip(quad(0, 0, 16, 8));
                return raster::counts().nothing_drawn > before;
            };
            const std::string where = std::string(r.name) + " at " + std::to_string(at.x) + "," + std::to_string(at.y) +
                                      " of " + std::to_string(at.w) + "x" + std::to_string(at.h);
            EXPECT_TRUE(passed_over()) << where;
            reinterpret_cast<u16*>(t->row(at.y))[at.x] = r.shown;
            EXPECT_FALSE(passed_over()) << where;
            reinterpret_cast<u16*>(t->row(at.y))[at.x] = 0xF0F0;
            EXPECT_TRUE(passed_over()) << where << ", the key";
            dev->set_texture(0, nullptr);
            t->release();
        }
    }
    // An alpha test that no alpha passes shows no texel at all.
    rs(D3DRENDERSTATE_ALPHATESTENABLE, 1);
    rs(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_NEVER);
    Surface* t = texture(16, 8, kFormatA4R4G4B4, 0xFFFF);
    dev->set_texture(0, t);
    const u32 before = raster::counts().nothing_drawn;
    strip(quad(0, 0, 16, 8));
    EXPECT_GT(raster::counts().nothing_drawn, before);
    dev->set_texture(0, nullptr);
    t->release();
}

TEST_F(Raster, DepthRectangleClearLimitsDrawingToTheRectangle) {
    rs(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    rs(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    rs(D3DRENDERSTATE_ZWRITEENABLE, 0);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    for (Path path : paths()) {
        use(path);
        fill(0);
        ASSERT_EQ(dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0), D3D_OK);
        D3DRect r{10, 5, 20, 15};
        ASSERT_EQ(dev->clear(1, &r, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        strip(quad(-5, -5, 100, 100, 0xFFFFFFFF));
        for (u32 y = 0; y < 48; ++y)
            for (u32 x = 0; x < 64; ++x) {
                bool in = x >= 10 && x < 20 && y >= 5 && y < 15;
                ASSERT_EQ(px(x, y), in ? 0x7FFF : 0) << x << "," << y;
            }
    }
}

// A whole-buffer depth clear takes effect for the next draw that tests
// depth, and for reads, whatever came between.
TEST_F(Raster, WholeDepthClearsHoldForTheNextDepthTest) {
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    for (Path path : paths()) {
        use(path);
        fill(0);
        rs(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
        rs(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
        rs(D3DRENDERSTATE_ZWRITEENABLE, 1);
        ASSERT_EQ(dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
        strip(quad(0, 0, 8, 8, 0xFFFFFFFF));  // writes depth 0 in its square
        ASSERT_EQ(dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
        rs(D3DRENDERSTATE_ZENABLE, D3DZB_FALSE);
        strip(quad(40, 0, 48, 8, 0xFFFFFFFF));  // no depth test: drawn, depth untouched
        EXPECT_FLOAT_EQ(dev->depth_at(2, 2), 0.25f) << name(path);
        ctx->clear(D3DCLEAR_ZBUFFER);  // 1.0 everywhere
        rs(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
        strip(quad(4, 0, 12, 8, 0xFF0000FF));
        for (u32 x = 0; x < 16; ++x) EXPECT_EQ(px(x, 2), x < 4 ? 0x7FFF : x < 12 ? 0x001F : 0) << x << name(path);
        EXPECT_EQ(px(44, 2), 0x7FFF) << name(path);
        EXPECT_FLOAT_EQ(dev->depth_at(6, 2), 0.0f) << name(path);
        EXPECT_FLOAT_EQ(dev->depth_at(20, 2), 1.0f) << name(path);
    }
}

TEST_F(Raster, InverseDestinationPassesSubtractClampedAtZero) {
    const u32 s5[3] = {10, 3, 25};
    const u32 src = 0xFF000000u | raster::widen5(s5[0]) << 16 | raster::widen5(s5[1]) << 8 | raster::widen5(s5[2]);
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x) reinterpret_cast<u16*>(back->row(y))[x] = rgb555(x, y, (x + y) & 31);
    tss(D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    auto pass = [&](u32 sb, u32 db, u32 colour) {
        rs(D3DRENDERSTATE_SRCBLEND, sb);
        rs(D3DRENDERSTATE_DESTBLEND, db);
        strip(quad(0, 0, 32, 32, colour));
    };
    pass(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0xFFFFFFFF);
    pass(D3DBLEND_ONE, D3DBLEND_ONE, src);
    pass(D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 0xFFFFFFFF);
    auto sub = [](u32 d, u32 s) { return d > s ? d - s : 0; };
    for (u32 y = 0; y < 32; ++y)
        for (u32 x = 0; x < 32; ++x)
            ASSERT_EQ(px(x, y), rgb555(sub(x, s5[0]), sub(y, s5[1]), sub((x + y) & 31, s5[2]))) << x << "," << y;
}

TEST_F(Raster, FlatShadingTakesTheFirstVertexOfEachStripTriangle) {
    fill(0);
    rs(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    std::vector<TLVertex> q = quad(0, 0, 16, 16);
    q[0].diffuse = 0xFFF80000;
    q[1].diffuse = 0xFF00F800;
    q[2].diffuse = 0xFF0000F8;
    q[3].diffuse = 0xFFFFFFFF;
    strip(q);
    EXPECT_EQ(px(2, 2), rgb555(31, 0, 0));    // triangle (0, 1, 2)
    EXPECT_EQ(px(13, 13), rgb555(0, 31, 0));  // triangle (1, 2, 3)
}

// Each colour channel of a Gouraud triangle is a plane of its own through
// its three vertex values: a channel swapped, dropped or shared with another
// shows. The triangle's legs are 32 pixels, so every gradient is exact and a
// pixel's value is c0 + (c1 − c0) × x / 32 + (c2 − c0) × y / 32, rounded.
TEST_F(Raster, GouraudChannelsAreEachTheirOwnPlane) {
    struct Case {
        const char* name;
        u32 diffuse[3], specular[3];
        bool blend_by_alpha;  // source alpha, zero over black: each field shows the alpha
    };
    const Case cases[] = {
        {"diffuse red, green, blue", {0xFF10F040, 0xFFE02080, 0xFF6090FF}, {0, 0, 0}, false},
        {"specular red, green, blue", {0xFF000000, 0xFF000000, 0xFF000000}, {0x0030C000, 0x00F01060, 0x000070F8}, false},
        {"diffuse alpha", {0x20FFFFFF, 0xF0FFFFFF, 0x90FFFFFF}, {0, 0, 0}, true},
    };
    // The channel at `shift` of the three colours at pixel (x, y), 5 bits.
    auto expect5 = [](const u32 (&c)[3], int shift, u32 x, u32 y) {
        const i64 c0 = c[0] >> shift & 255, c1 = c[1] >> shift & 255, c2 = c[2] >> shift & 255;
        return static_cast<u32>(((c0 << 16) + 32768 + (c1 - c0) * 2048 * x + (c2 - c0) * 2048 * y) >> 16 >> 3);
    };
    for (const Case& c : cases) {
        for (Path path : paths()) {
            use(path);
            fill(0);
            tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            const bool specular_varies = c.specular[0] != c.specular[1];
            rs(D3DRENDERSTATE_SPECULARENABLE, specular_varies);
            rs(D3DRENDERSTATE_ALPHABLENDENABLE, c.blend_by_alpha);
            rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
            rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
            std::vector<TLVertex> t = {vtx(0, 0, c.diffuse[0], 0, 0, c.specular[0]), vtx(32, 0, c.diffuse[1], 0, 0, c.specular[1]),
                                       vtx(0, 32, c.diffuse[2], 0, 0, c.specular[2])};
            strip(t);
            const u32(&colours)[3] = specular_varies ? c.specular : c.diffuse;
            for (u32 y = 0; y < 31; ++y)
                for (u32 x = 0; x + y < 31; ++x) {
                    const u16 want = c.blend_by_alpha ? rgb555(expect5(colours, 24, x, y), expect5(colours, 24, x, y),
                                                               expect5(colours, 24, x, y))
                                                      : rgb555(expect5(colours, 16, x, y), expect5(colours, 8, x, y),
                                                               expect5(colours, 0, x, y));
                    ASSERT_EQ(px(x, y), want) << c.name << " at " << x << "," << y << name(path);
                }
        }
    }
}

TEST_F(Raster, LinesExcludeTheirLastPixel) {
    fill(0);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    std::vector<TLVertex> s = {vtx(0, 0, 0xFF080000), vtx(10, 0, 0xFF080000), vtx(10, 10, 0xFF080000)};
    ASSERT_EQ(dev->draw_primitive(D3DPT_LINESTRIP, kScreenVertexFvf, s.data(), 3, 0), D3D_OK);
    for (u32 x = 0; x <= 10; ++x) EXPECT_EQ(px(x, 0), rgb555(1, 0, 0)) << x;  // the joint once
    for (u32 y = 1; y < 10; ++y) EXPECT_EQ(px(10, y), rgb555(1, 0, 0)) << y;
    EXPECT_EQ(px(10, 10), 0);
    EXPECT_EQ(px(11, 0), 0);
    // A gouraud line list runs from its first colour towards its second.
    fill(0);
    rs(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    std::vector<TLVertex> l = {vtx(0, 20, 0xFFF80000), vtx(32, 20, 0xFF0000F8)};
    dev->draw_primitive(D3DPT_LINELIST, kScreenVertexFvf, l.data(), 2, 0);
    EXPECT_EQ(px(0, 20), rgb555(31, 0, 0));
    EXPECT_EQ(px(16, 20), rgb555(15, 0, 15));
    EXPECT_EQ(px(32, 20), 0);
}

// A small deterministic generator for the comparison scenes.
struct Lcg {
    u32 s;
    u32 next() { return s = s * 1664525u + 1013904223u; }
    float coord(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() >> 8) / 16777216.0f; }
};

// The device states of one comparison: stage 0, blending, tests.
struct StateSet {
    const char* name;
    Surface* tex;
    u32 cop, aop, shade, blend, sb, db, specular, atest, depth, address;
    u32 carg1 = D3DTA_TEXTURE, carg2 = D3DTA_DIFFUSE, aarg1 = D3DTA_TEXTURE, aarg2 = D3DTA_DIFFUSE;
    u32 afunc = D3DCMP_GREATEREQUAL, aref = 1, zfunc = D3DCMP_LESS, tfactor = 0xFFFFFFFFu;
    u32 address_v = 0;  // 0: as address
    u32 border = 0;
};

// A target of 96 × 72 with a scene of strips that reaches every corner of the
// set-up and the span paths, and textures to draw it with.
class RasterScene : public Raster {
protected:
    void SetUp() override {
        Raster::SetUp();
        open(96, 72);
        auto colour = [&] { return rng.next() | 0x01000000u; };
        // Triangles: shared edges, slivers, both windings, clipped, degenerate.
        for (int i = 0; i < 40; ++i)
            strips.push_back({v(rng.coord(-20, 116), rng.coord(-20, 92)), v(rng.coord(-20, 116), rng.coord(-20, 92)),
                              v(rng.coord(-20, 116), rng.coord(-20, 92)), v(rng.coord(-20, 116), rng.coord(-20, 92))});
        for (int i = 0; i < 40; ++i) {  // small ones, some across the target's edges
            float x = rng.coord(-6, 100), y = rng.coord(-6, 76), size = rng.coord(0.5f, 17);
            strips.push_back({v(x, y), v(x + rng.coord(0, size), y + rng.coord(-size, size)),
                              v(x + rng.coord(-size, size), y + size), v(x + size, y + rng.coord(0, size))});
        }
        strips.push_back({v(0, 0), v(95.7f, 0.3f), v(0, 0.9f), v(95.7f, 1.1f)});  // slivers
        strips.push_back({v(10, 10), v(10.2f, 70), v(11, 10), v(11.3f, 71)});
        strips.push_back({v(-500, -500), v(600, 30), v(40, 600)});  // clipped
        strips.push_back({v(5, 5), v(20, 20), v(35, 35)});          // degenerate
        strips.push_back({v(0, 30), v(95, 30), v(0, 30.003f)});  // a covered row with colours too steep for 32 bits
        strips.push_back({v(2, 50), v(93, 50), v(2, 50.5f)});    // long runs reaching the right edge
        // Narrow boxes: reaching far to the left (edge functions beyond 32
        // bits in the box), and past the right edge of the target.
        strips.push_back({v(-60000, -60000), v(3.5f, 40), v(-60000, 60000)});
        // Under 256 pixels across each way, but with its far edge (x = -250)
        // long and far enough from the box that its edge function leaves 32
        // bits there.
        strips.push_back({v(-250, -100), v(3.5f, 36), v(-250, 150)});
        strips.push_back({v(91.2f, 20), v(97, 24.5f), v(90.6f, 29), v(95.5f, 33)});
        // Edges along a row, on a row of pixel centres and between rows, at
        // the top and the bottom, and a triangle between two rows.
        strips.push_back({v(10, 40), v(30, 40), v(12, 55), v(31, 55)});
        strips.push_back({v(40, 20), v(70, 35), v(50, 35)});
        strips.push_back({v(5, 60.4f), v(25, 60.4f), v(15, 66.6f), v(35, 66.6f)});
        strips.push_back({v(60, 12.2f), v(90, 12.2f), v(75, 12.7f)});
        // Strips whose vertices share one alpha, their colours apart (as the
        // game's drawers give them): alphas that pass and fail the tests.
        // (Their own generator leaves the rest of the scene as it was.)
        Lcg own{777};
        for (u32 alpha : {0x00u, 0x40u, 0x80u, 0xFFu}) {
            std::vector<TLVertex> s;
            for (int k = 0; k < 4; ++k)
                s.push_back(TLVertex{own.coord(-6, 102), own.coord(-6, 78), own.coord(0, 1), 1.0f,
                                     (own.next() & 0xFFFFFF) | alpha << 24, own.next() & 0x3F3F3F, own.coord(-0.5f, 1.5f),
                                     own.coord(-0.5f, 1.5f)});
            strips.push_back(s);
        }
        // Texture coordinates far outside the texture: texel coordinates beyond 32 bits.
        auto far = [&](float x, float y, float u, float w) {
            TLVertex o = v(x, y);
            o.u = u;
            o.v = w;
            return o;
        };
        strips.push_back({far(3, 3, 70000.3f, -90000.6f), far(60, 8, 70002.9f, -90001.2f), far(9, 40, 69999.1f, -89996.7f),
                          far(70, 60, 70003.5f, -89995.2f)});
        // Screen-aligned rectangles of one colour (drawn as rectangles on the
        // span paths), at whole and fractional positions, clipped, with the
        // texture running either way, magnified and reduced, as strips and
        // fans in every vertex order, and as lists split either way.
        struct Rect {
            float x0, y0, x1, y1, u0, v0, u1, v1;
        };
        const Rect rects[] = {
            {4, 4, 20, 12, 0, 0, 1, 1},           {3.3f, 7.6f, 40.2f, 30.9f, 0.1f, 0.2f, 0.7f, 0.9f},
            {-10, -5, 30, 20, 0.9f, 0, 0.1f, 1},  {80, 60, 120, 90, 0, 1, 1, 0},
            {50, 40, 96, 47, 0.25f, 0.5f, 0.75f, 0.5f}, {0, 0, 96, 72, -0.3f, -0.2f, 1.3f, 1.2f},
            {10.5f, 20.5f, 74.5f, 52.5f, 0.25f, 0.25f, 0.75f, 0.5f}, {60.1f, 3.9f, 61.2f, 70.2f, 0.5f, 0, 0.5f, 1},
            {20, 50, 60, 70, 0.9f, 0.1f, 1.2f, 0.3f},  {62, 10, 94, 30, 1.0f, 0.5f, 0.75f, 0.6f},  // magnified, wrapping
            {5, 60, 25, 70, 0.1f, 0.2f, 0.7f, 0.3f},                                             // reduced
        };
        int n = 0;
        for (const Rect& r : rects) {
            const u32 c = colour(), desc = rng.next() & 0x3F3F3F;
            const float z = rng.coord(0, 1);
            auto at = [&](bool right, bool bottom) {
                return TLVertex{right ? r.x1 : r.x0, bottom ? r.y1 : r.y0, z, 1.0f, c, desc, right ? r.u1 : r.u0,
                                bottom ? r.v1 : r.v0};
            };
            const TLVertex tl = at(false, false), tr = at(true, false), bl = at(false, true), br = at(true, true);
            switch (n++ % 4) {
                case 0: strips.push_back({tl, tr, bl, br}); break;
                case 1: strips.push_back({br, bl, tr, tl}); break;
                case 2: lists.push_back({tl, tr, bl, tr, br, bl}); break;
                default: lists.push_back({bl, tl, br, br, tl, tr}); break;
            }
            fans.push_back({tl, tr, br, bl});
            strips.push_back({tr, br, tl, bl});
        }
        // One whose corners differ in colour: its halves have planes of their own.
        strips.push_back({v(30, 30), v(60, 30), v(30, 50), v(60, 50)});
        // Lines every way, short, clipped and far outside, and points.
        for (int i = 0; i < 24; ++i) line_lists.push_back({v(rng.coord(-20, 116), rng.coord(-20, 92)), v(rng.coord(-20, 116), rng.coord(-20, 92))});
        line_lists.push_back({v(2.5f, 10), v(90.25f, 10), v(7, 3.5f), v(7, 66.75f), v(80, 70), v(10, 0.5f), v(10, 60), v(70, 0)});
        line_lists.push_back({v(5.1f, 5.1f), v(5.3f, 5.2f), v(-100000, 20), v(100000, 40), v(40, -3000), v(41, 3000)});
        // Depths and texture coordinates whose fixed-point values pass the
        // rasterizer's limits.
        auto beyond = [&](float x, float y, float z, float uv) {
            TLVertex o = v(x, y);
            o.z = z;
            o.u = o.v = uv;
            return o;
        };
        line_lists.push_back({beyond(10, 20, 1e6f, 1e12f), beyond(60, 45, -2e6f, -1e12f), beyond(70, 5, 0.5f, 3e9f),
                              beyond(15, 60, 0.25f, -3e9f)});
        for (int i = 0; i < 4; ++i)
            line_strips.push_back({v(rng.coord(-10, 106), rng.coord(-10, 82)), v(rng.coord(-10, 106), rng.coord(-10, 82)),
                                   v(rng.coord(-10, 106), rng.coord(-10, 82)), v(rng.coord(-10, 106), rng.coord(-10, 82))});
        for (int i = 0; i < 20; ++i) points.push_back(v(rng.coord(-2, 98), rng.coord(-2, 74)));

        t4444 = texture(16, 8, kFormatA4R4G4B4, 0);
        t1555 = texture(8, 16, kFormatA1R5G5B5, 0);
        wide1555 = texture(64, 32, kFormatA1R5G5B5, 0);
        t8888 = Surface::create(8, 8, kFormatA8R8G8B8, DDSCAPS_TEXTURE);
        for (Surface* t : {t4444, t1555, wide1555, t8888})
            for (u32 y = 0; y < t->height(); ++y)
                for (u32 x = 0; x < t->width() * t->bytes_per_pixel(); ++x) t->row(y)[x] = static_cast<u8>(rng.next() >> 24);
        ColorKey key{reinterpret_cast<u16*>(t4444->row(0))[3], 0};
        t4444->set_color_key(DDCKEY_SRCBLT, &key);
        ColorKey wide_key{reinterpret_cast<u16*>(wide1555->row(1))[5], 0};
        wide1555->set_color_key(DDCKEY_SRCBLT, &wide_key);
    }
    void TearDown() override {
        if (dev) dev->set_texture(0, nullptr);
        for (Surface* t : {t4444, t1555, wide1555, t8888}) t->release();
        Raster::TearDown();
    }
    TLVertex v(float x, float y) {
        return TLVertex{x, y, rng.coord(0, 1), 1.0f, rng.next() | 0x01000000u, rng.next() & 0x3F3F3F, rng.coord(-0.5f, 1.5f),
                        rng.coord(-0.5f, 1.5f)};
    }
    void apply(const StateSet& s) {
        if (dev->bound_texture(0) != s.tex) dev->set_texture(0, s.tex);
        tss(D3DTSS_COLOROP, s.cop);
        tss(D3DTSS_COLORARG1, s.carg1);
        tss(D3DTSS_COLORARG2, s.carg2);
        tss(D3DTSS_ALPHAOP, s.aop);
        tss(D3DTSS_ALPHAARG1, s.aarg1);
        tss(D3DTSS_ALPHAARG2, s.aarg2);
        tss(D3DTSS_ADDRESS, s.address);
        if (s.address_v) tss(D3DTSS_ADDRESSV, s.address_v);
        tss(D3DTSS_BORDERCOLOR, s.border);
        rs(D3DRENDERSTATE_SHADEMODE, s.shade);
        rs(D3DRENDERSTATE_ALPHABLENDENABLE, s.blend);
        rs(D3DRENDERSTATE_SRCBLEND, s.sb);
        rs(D3DRENDERSTATE_DESTBLEND, s.db);
        rs(D3DRENDERSTATE_SPECULARENABLE, s.specular);
        rs(D3DRENDERSTATE_ALPHATESTENABLE, s.atest);
        rs(D3DRENDERSTATE_ALPHAFUNC, s.afunc);
        rs(D3DRENDERSTATE_ALPHAREF, s.aref);
        rs(D3DRENDERSTATE_COLORKEYENABLE, 1);
        rs(D3DRENDERSTATE_TEXTUREFACTOR, s.tfactor);
        rs(D3DRENDERSTATE_ZENABLE, s.depth ? D3DZB_TRUE : D3DZB_FALSE);
        rs(D3DRENDERSTATE_ZFUNC, s.zfunc);
        rs(D3DRENDERSTATE_ZWRITEENABLE, 1);
    }
    // Every primitive of the scene, drawn by `draw`.
    void each(const std::function<void(u32 type, const std::vector<TLVertex>&)>& draw) {
        for (const auto& s : strips) draw(D3DPT_TRIANGLESTRIP, s);
        for (const auto& l : lists) draw(D3DPT_TRIANGLELIST, l);
        for (const auto& f : fans) draw(D3DPT_TRIANGLEFAN, f);
        for (const auto& l : line_lists) draw(D3DPT_LINELIST, l);
        for (const auto& l : line_strips) draw(D3DPT_LINESTRIP, l);
        draw(D3DPT_POINTLIST, points);
    }
    void prim(u32 type, const std::vector<TLVertex>& v) {
        ASSERT_EQ(dev->draw_primitive(type, kScreenVertexFvf, v.data(), static_cast<u32>(v.size()), 0), D3D_OK);
    }
    // The subtractive passes over a primitive: white under `invert`, its own
    // colours under `add`, white under `invert` again.
    void subtract(u32 type, const std::vector<TLVertex>& v, const StateSet& invert, const StateSet& add) {
        std::vector<TLVertex> white = v;
        for (TLVertex& x : white) x.diffuse = 0xFFFFFFFFu, x.specular = 0;
        apply(invert);
        prim(type, white);
        apply(add);
        prim(type, v);
        apply(invert);
        prim(type, white);
    }
    // A background of every 16-bit value pattern, the top bit included.
    void background() {
        for (u32 y = 0; y < back->height(); ++y)
            for (u32 x = 0; x < back->width(); ++x)
                reinterpret_cast<u16*>(back->row(y))[x] = static_cast<u16>(x * 1031 + y * 40503);
        ctx->clear(D3DCLEAR_ZBUFFER);
    }
    // Draws with every path, twice with the first; the span paths must have
    // been taken (unless `span_path` is false) and give the reference path's
    // bytes (those `scene` returns).
    void expect_paths_agree(const std::string& what, const std::function<std::vector<u8>()>& scene, bool span_path = true) {
        std::vector<u8> reference;
        std::vector<std::pair<Path, std::vector<u8>>> spans;
        for (Path path : paths()) {
            use(path);
            for (int again = 0; again < (path == Path::Baseline ? 2 : 1); ++again) {
                background();
                const raster::Counts before = raster::counts();
                const std::vector<u8> image = scene();
                if (path == Path::Reference) {
                    reference = image;
                    continue;
                }
                if (span_path) {
                    EXPECT_GT(raster::counts().span_draws, before.span_draws) << what << name(path) << ": span path not taken";
                }
                spans.emplace_back(path, image);
            }
        }
        EXPECT_EQ(first_difference(spans[0].second, spans[1].second), "") << what << ": the same scene twice differs";
        for (const auto& [path, image] : spans)
            EXPECT_EQ(first_difference(image, reference), "") << what << name(path) << " and reference differ";
    }
    // The first pixel where two images differ, or "".
    std::string first_difference(const std::vector<u8>& a, const std::vector<u8>& b) const {
        if (a.size() != b.size()) return "sizes differ";
        for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
            const u32 pa = a[i] | a[i + 1] << 8, pb = b[i] | b[i + 1] << 8;
            if (pa == pb) continue;
            char buf[96];
            std::snprintf(buf, sizeof buf, "at %zu,%zu: 0x%04X against 0x%04X", i / 2 % back->width(), i / 2 / back->width(), pa, pb);
            return buf;
        }
        return "";
    }

    Lcg rng{12345};
    std::vector<std::vector<TLVertex>> strips, lists, fans, line_lists, line_strips;
    std::vector<TLVertex> points;
    Surface* t4444 = nullptr;
    Surface* t1555 = nullptr;
    Surface* wide1555 = nullptr;
    Surface* t8888 = nullptr;
};

TEST_F(RasterScene, SpanPathsMatchTheReferencePath) {
    const StateSet sets[] = {
        {"gouraud opaque", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 0, 0, 0, 0, 0, 0, D3DTADDRESS_WRAP},
        {"modulated 4444, keyed, mode 0", t4444, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_GOURAUD, 1, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, 1, 1, 0, D3DTADDRESS_WRAP},
        {"raw 1555, clamp, add", t1555, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1, D3DBLEND_ONE, D3DBLEND_ONE,
         1, 1, 0, D3DTADDRESS_CLAMP},
        {"flat, depth, generic blend", nullptr, D3DTOP_MODULATE, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 1, D3DBLEND_DESTCOLOR,
         D3DBLEND_SRCCOLOR, 0, 0, 1, D3DTADDRESS_WRAP},
        {"modulated 1555, mode 3, depth", t1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_GOURAUD, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1, 1, 1, D3DTADDRESS_WRAP},
        {"factor, complement, replicate", t4444, D3DTOP_MODULATE2X, D3DTOP_ADD, D3DSHADE_GOURAUD, 1, D3DBLEND_INVDESTCOLOR,
         D3DBLEND_SRCALPHA, 0, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE | D3DTA_COMPLEMENT,
         D3DTA_TFACTOR | D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE,
         D3DTA_TFACTOR | D3DTA_COMPLEMENT, D3DCMP_GREATER, 0xC0, D3DCMP_LESS, 0x60C04020},
        {"add signed, subtract, specular argument", t1555, D3DTOP_ADDSIGNED, D3DTOP_SUBTRACT, D3DSHADE_GOURAUD, 1,
         D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCALPHA, 1, 1, 1, D3DTADDRESS_CLAMP, D3DTA_TEXTURE,
         D3DTA_SPECULAR | D3DTA_ALPHAREPLICATE, D3DTA_TEXTURE, D3DTA_DIFFUSE | D3DTA_COMPLEMENT, D3DCMP_NOTEQUAL, 0x80,
         D3DCMP_LESSEQUAL},
        {"untextured, colour disabled, modulate 4x", nullptr, D3DTOP_DISABLE, D3DTOP_MODULATE4X, D3DSHADE_GOURAUD, 1,
         D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, 1, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTA_DIFFUSE, D3DTA_TFACTOR, D3DCMP_LESS, 0x40, D3DCMP_LESS, 0x90FFFFFF},
        {"textured opaque, wrap, alpha equal", t1555, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_GOURAUD, 0, 0, 0, 0,
         1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_EQUAL, 0xFF},
        {"modulated colour, texture alpha, mode 0, clamp", t4444, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_GOURAUD, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 1, 0, D3DTADDRESS_CLAMP},
        {"untextured gouraud, mode 0", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        {"diffuse colour, modulated alpha (arguments swapped), specular, depth", t1555, D3DTOP_SELECTARG2,
         D3DTOP_MODULATE, D3DSHADE_FLAT, 0, 0, 0, 1, 1, 1, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_DIFFUSE,
         D3DTA_TEXTURE},
        {"select argument 2 of the specular, both-alpha blend", t4444, D3DTOP_SELECTARG2, D3DTOP_SELECTARG1,
         D3DSHADE_FLAT, 1, D3DBLEND_BOTHINVSRCALPHA, 0, 0, 1, 1, D3DTADDRESS_CLAMP, D3DTA_TEXTURE, D3DTA_SPECULAR,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_LESSEQUAL, 0xE0, D3DCMP_NOTEQUAL},
        {"border, keyed 4444, mode 1", t4444, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_GOURAUD, 1, D3DBLEND_ONE,
         D3DBLEND_SRCALPHA, 1, 1, 0, D3DTADDRESS_BORDER, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DCMP_GREATEREQUAL, 1, D3DCMP_LESS, 0xFFFFFFFFu, 0, 0x80C0A060u},
        {"border across, wrap down, raw 1555, one and inverse source alpha", wide1555, D3DTOP_SELECTARG1,
         D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0, 1, 0, D3DTADDRESS_BORDER,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_GREATEREQUAL, 1, D3DCMP_LESS, 0xFFFFFFFFu,
         D3DTADDRESS_WRAP, 0x00FFFFFFu},
        {"clamp across, border down, modulated 1555, invert destination", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1,
         D3DSHADE_GOURAUD, 1, D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, 1, 1, 1, D3DTADDRESS_CLAMP, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_GREATEREQUAL, 1, D3DCMP_LESSEQUAL, 0xFFFFFFFFu,
         D3DTADDRESS_BORDER, 0xFF102030u},
        {"target alpha and saturation factors", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
         D3DBLEND_DESTALPHA, D3DBLEND_SRCALPHASAT, 1, 0, 0, D3DTADDRESS_WRAP},
        {"untextured flat, opaque, specular", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 0, 0, 0, 1, 0,
         0, D3DTADDRESS_WRAP},
        {"untextured, one and source alpha", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
         D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, 1, 0, D3DTADDRESS_WRAP},
        {"untextured flat, source alpha and one", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, D3DCMP_LESS, 0xA0},
        {"untextured gouraud, depth, source alpha and one", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2,
         D3DSHADE_GOURAUD, 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0, 0, 1, D3DTADDRESS_WRAP},
        {"untextured, one and inverse source alpha", nullptr, D3DTOP_DISABLE, D3DTOP_DISABLE, D3DSHADE_GOURAUD, 1,
         D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        {"flat modulated 4444, opaque, alpha test", t4444, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_FLAT, 0, 0, 0, 0, 1,
         0, D3DTADDRESS_WRAP},
        {"flat modulated 1555, texture alpha, blended", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 1, 0, D3DTADDRESS_WRAP},
        {"modulated 1555, gouraud, opaque, only alpha 0 passes", t1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1,
         D3DSHADE_GOURAUD, 0, 0, 0, 0, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DCMP_LESS, 1},
        {"one and zero, inverse target alpha", wide1555, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1,
         D3DBLEND_ONE, D3DBLEND_INVDESTALPHA, 0, 1, 1, D3DTADDRESS_WRAP},
    };
    for (const StateSet& s : sets) {
        apply(s);
        expect_paths_agree(s.name, [&] {
            each([&](u32 type, const std::vector<TLVertex>& p) { prim(type, p); });
            if (s.depth) {
                // Again where the depth buffer holds exactly the depth drawn.
                rs(D3DRENDERSTATE_ZFUNC, D3DCMP_EQUAL);
                rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVDESTCOLOR);
                each([&](u32 type, const std::vector<TLVertex>& p) { prim(type, p); });
                rs(D3DRENDERSTATE_ZFUNC, s.zfunc);
                rs(D3DRENDERSTATE_SRCBLEND, s.sb);
            }
            return bytes();
        });
    }
}

// Draws under one set of states, with textures of their own (their kinds,
// sizes and colour keys apart) in runs in which the key comes and goes
// and is enabled or not: each takes its own texture as it is, as where
// every draw comes under states never seen before.
TEST_F(RasterScene, DrawsUnderOneSetOfStatesTakeTheirOwnTexture) {
    apply({"", t4444, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_GOURAUD, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0,
           1, 0, D3DTADDRESS_WRAP});
    Surface* const textures[] = {t4444, t1555, wide1555, t8888, t1555};
    // `fresh`: a texture factor of its own for every draw (not read by the
    // stage), so no draw comes under states seen before.
    auto scene = [&](bool fresh) {
        background();
        u32 k = 0;
        each([&](u32 type, const std::vector<TLVertex>& p) {
            // Runs of four: the key enabled, then not, enabled again, then
            // gone.
            Surface* t = textures[k / 4 % 5];
            const ColorKey key{reinterpret_cast<u16*>(t->row(0))[3], 0};  // a texel of its own
            t->set_color_key(DDCKEY_SRCBLT, k % 4 == 3 ? nullptr : &key);
            dev->set_texture(0, t);
            rs(D3DRENDERSTATE_COLORKEYENABLE, k % 4 != 1);
            if (fresh) rs(D3DRENDERSTATE_TEXTUREFACTOR, 0x3C000000u + k);
            ++k;
            prim(type, p);
        });
        rs(D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFFu);
        return bytes();
    };
    for (Path path : paths()) {
        use(path);
        const std::vector<u8> shared = scene(false);
        EXPECT_EQ(first_difference(shared, scene(true)), "") << name(path);
    }
}

// Narrow untextured triangles alone on the background, apart from each
// other: in the scene above, opaque draws over the whole target hide what a
// triangle drew outside itself.
TEST_F(RasterScene, NarrowUntexturedTrianglesAloneMatchTheReferencePath) {
    const StateSet sets[] = {
        {"flat, opaque", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 0, 0, 0, 0, 0, 0, D3DTADDRESS_WRAP},
        {"flat, opaque, specular", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 0, 0, 0, 1, 0, 0,
         D3DTADDRESS_WRAP},
        {"gouraud, opaque", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 0, 0, 0, 0, 0, 0,
         D3DTADDRESS_WRAP},
    };
    const std::vector<TLVertex> narrow[] = {
        {v(20.3f, 10.2f), v(27.6f, 12.5f), v(21.1f, 25.7f)},
        {v(40.5f, 30.1f), v(44.2f, 50.8f), v(37.9f, 52.3f)},
        {v(90.4f, 60.2f), v(95.8f, 63.9f), v(91.7f, 70.6f)},  // at the right edge
    };
    for (const StateSet& s : sets) {
        apply(s);
        expect_paths_agree(s.name, [&] {
            for (const std::vector<TLVertex>& tri : narrow) prim(D3DPT_TRIANGLESTRIP, tri);
            return bytes();
        });
    }
}

// Narrow triangles with edges along a row or a column (the halves of
// upright quads), each such edge on every side of the triangle, on pixel
// centres and between them, one across the target's right edge: the narrow
// rows test only their slanted edges, so a pixel of the box outside an
// upright edge, or one past the slanted edge, would differ here.
TEST_F(RasterScene, NarrowTrianglesWithUprightEdgesMatchTheReferencePath) {
    const StateSet sets[] = {
        {"flat, opaque", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 0, 0, 0, 0, 0, 0, D3DTADDRESS_WRAP},
        {"gouraud, source alpha and its inverse", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        {"flat modulated 4444, opaque, alpha test", t4444, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_FLAT, 0, 0, 0, 0, 1,
         0, D3DTADDRESS_WRAP},
        // Shaded by table, blended: keyed texels, clamped and wrapped.
        {"flat raw 1555, keyed, clamp, source alpha and its inverse", wide1555, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1,
         D3DSHADE_FLAT, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_CLAMP},
        {"flat modulated 4444, keyed, one and one, alpha test", t4444, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_FLAT, 1,
         D3DBLEND_ONE, D3DBLEND_ONE, 0, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DCMP_GREATER, 0x60},
    };
    const std::vector<TLVertex> upright[] = {
        {v(20.5f, 10.25f), v(27.0f, 10.25f), v(20.5f, 17.75f)},  // top and left
        {v(40.0f, 30.0f), v(46.0f, 37.0f), v(40.0f, 37.0f)},     // left and bottom, on pixel centres
        {v(60.3f, 20.6f), v(66.0f, 20.6f), v(66.0f, 26.4f)},     // top and right
        {v(80.0f, 40.0f), v(80.0f, 47.5f), v(74.2f, 47.5f)},     // right and bottom
        {v(10.0f, 50.0f), v(22.5f, 50.0f), v(10.0f, 53.0f)},     // wider than eight lanes, not sixteen
        {v(91.25f, 60.5f), v(99.0f, 60.5f), v(91.25f, 67.0f)},   // across the right edge
        {v(30.6f, 55.0f), v(36.2f, 61.4f), v(30.6f, 68.8f)},     // one upright edge, two slanted
    };
    for (const StateSet& s : sets) {
        apply(s);
        rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        expect_paths_agree(s.name, [&] {
            for (const std::vector<TLVertex>& tri : upright) prim(D3DPT_TRIANGLELIST, tri);
            return bytes();
        });
    }
}

// Lines alone on the background, each way and at every slope, in the
// blends the line drawers use and others: a segment of one colour is drawn
// a row's run at a time (its pixels in lanes where the runs are long), so
// runs that cross lane groups, reach either edge of the target, lie partly
// or wholly outside it across, or are cut by a depth clip's scissor must
// keep the reference path's pixels. Opaque strips in the scene above would
// hide a pixel drawn where it should not be.
TEST_F(RasterScene, LinesAloneMatchTheReferencePath) {
    const StateSet sets[] = {
        {"flat, opaque", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 0, 0, 0, 0, 0, 0, D3DTADDRESS_WRAP},
        {"flat, one and source alpha", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 1, D3DBLEND_ONE,
         D3DBLEND_SRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        {"flat, source alpha and its inverse", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        {"flat, generic blend, specular, alpha test", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 1,
         D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 1, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, D3DCMP_GREATER, 0x60},
        {"gouraud, opaque", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 0, 0, 0, 0, 0, 0,
         D3DTADDRESS_WRAP},
        {"gouraud, one and source alpha", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
         D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        {"gouraud, generic blend, specular, alpha test", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD,
         1, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 1, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, D3DCMP_GREATER, 0x60},
    };
    std::vector<TLVertex> lines = {
        v(-5, 10.3f), v(120, 14.8f),          // across the whole width, rows of many lane groups
        v(95.5f, 30.2f), v(0.5f, 33.9f),      // leftwards, to the left edge
        v(3, 20), v(93.7f, 20), v(90, 22), v(2.2f, 22),  // along one row, both ways
        v(70, 66.4f), v(96, 67.2f), v(88.6f, 5), v(95.9f, 5.4f),  // short runs ending at the right edge
        v(10, 60), v(90, 50), v(10, 40), v(40, 50), v(10, 41), v(41, 51), v(12, 45), v(38, 53),  // about a third
        // Leftwards at a slope of a whole fraction: rows change exactly half
        // way between pixel centres.
        v(90, 20), v(10, 30), v(85, 60), v(5, 40), v(95, 3), v(15, 13),
        v(0, 0), v(72, 72), v(95, 2), v(30, 67),  // one row a pixel
        v(50, 0), v(53, 72), v(60, 70), v(40, 2), v(20.5f, 3), v(20.5f, 70),  // steep, and along a column
        v(-200, -30), v(300, 100), v(300, 90), v(-200, -20),  // crossing the target across its rows
        v(0, -5), v(90, -2), v(5, 80), v(94, 73),            // above and below it
        // Starting on the first or last row inside (the scissor's too),
        // shallow: the first pixel lies well into its row.
        v(5, 0.2f), v(90, 6), v(10, 71.3f), v(92, 66), v(20, 9.1f), v(62, 12.3f), v(70, 49.2f), v(15, 45.6f),
        v(-100000, 20), v(100000, 40),
        // Along one row, on either side of the target's and the scissor's
        // first and last rows (a row's centre rounds half up).
        v(10, -0.4f), v(80, -0.4f), v(80, -0.6f), v(10, -0.6f), v(5, 71.4f), v(90, 71.4f), v(90, 71.6f), v(5, 71.6f),
        v(20, 8.4f), v(70, 8.4f), v(70, 8.6f), v(20, 8.6f), v(20, 49.4f), v(70, 49.4f), v(70, 49.6f), v(20, 49.6f),
        v(-3000, 30), v(3000, 30),
    };
    for (int i = 0; i < 40; ++i) lines.push_back(v(rng.coord(-20, 116), rng.coord(-20, 92)));
    for (int i = 0; i < 12; ++i) {  // long and shallow
        const float x = rng.coord(-10, 60), y = rng.coord(-4, 76);
        lines.push_back(v(x, y));
        lines.push_back(v(x + rng.coord(8, 60), y + rng.coord(-6, 6)));
    }
    std::vector<TLVertex> opaque = lines;  // the line drawers' alpha of their additive mode
    for (TLVertex& x : opaque) x.diffuse |= 0xFF000000u;
    // At one depth, the depth clip is a rectangle the segments are clipped to.
    std::vector<TLVertex> level = lines, level_opaque = opaque;
    for (TLVertex& x : level) x.z = 0.5f;
    for (TLVertex& x : level_opaque) x.z = 0.5f;
    for (const StateSet& s : sets) {
        for (int scissor : {0, 1, 2}) {
            apply(s);
            const std::string what =
                std::string(s.name) + (scissor == 1 ? ", in a scissor" : scissor == 2 ? ", in a scissor at one depth" : "");
            expect_paths_agree(
                what,
                [&] {
                    if (scissor) {  // the renderer's depth clip: drawn inside the rectangle
                        rs(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
                        rs(D3DRENDERSTATE_ZWRITEENABLE, 0);
                        const D3DRect rect{13, 9, 71, 50};
                        dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
                        dev->clear(1, &rect, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
                    }
                    prim(D3DPT_LINELIST, scissor == 2 ? level : lines);
                    prim(D3DPT_LINESTRIP, scissor == 2 ? level_opaque : opaque);
                    return bytes();
                },
                false);
        }
    }
}

// Gouraud segments whose ends lie on pixel centres and whose channels
// change by odd amounts put some pixels' exact values half way between two
// 8-bit values, where the reference rounds up; long ones, cut by the target,
// step their colours over many pixels (up to and past where whole-number
// stepping in 32-bit lanes stays exact). Each way, steep and shallow, every
// channel rising and falling, alpha too (under an alpha test).
TEST_F(RasterScene, GouraudLinesRoundAsTheReferenceDoes) {
    const StateSet sets[] = {
        {"opaque", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 0, 0, 0, 0, 0, 0, D3DTADDRESS_WRAP},
        {"one and source alpha, alpha test", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
         D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE,
         D3DTA_DIFFUSE, D3DCMP_GREATEREQUAL, 0x41},
        {"specular", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 0, 0, 0, 1, 0, 0,
         D3DTADDRESS_WRAP},
    };
    auto at = [](float x, float y, u32 diffuse, u32 specular) {
        return TLVertex{x, y, 0.5f, 1.0f, diffuse, specular, 0, 0};
    };
    std::vector<TLVertex> lines;
    auto segment = [&](float x0, float y0, float x1, float y1, int change) {
        // Channels from the middle up and down by `change`, from the ends
        // of their range, and alpha across the test's reference.
        const u32 c = static_cast<u32>(change);
        const u32 from = 0x40000000u | 0x80u << 16 | (0xFFu - c) << 8 | 0x00u;
        const u32 to = (0x40u + c / 2) << 24 | (0x80u - c / 2) << 16 | 0xFFu << 8 | c;
        lines.push_back(at(x0, y0, from, to & 0xFFFFFF));
        lines.push_back(at(x1, y1, to, from & 0xFFFFFF));
    };
    int row = 1;
    for (int length : {2, 4, 6, 8, 10, 16, 22, 30, 64}) {
        for (int change : {1, 3, 127}) {
            segment(2, float(row), float(2 + length), float(row), change);                    // rightwards
            segment(float(93 - length), float(row + 1), 93, float(row + 1), change);          // leftwards
            std::swap(lines[lines.size() - 2], lines[lines.size() - 1]);
            segment(float(row), 1, float(row), float(1 + std::min(length, 70)), change);     // downwards
            segment(float(row + 1), float(71 - std::min(length, 70)), float(row + 1), 71, change);  // and up
            std::swap(lines[lines.size() - 2], lines[lines.size() - 1]);
            row = row % 66 + 3;
        }
    }
    for (int i = 0; i < 48; ++i) {  // long, a part inside: 100 to 250 pixels along
        const float length = std::round(rng.coord(100, 250)), inside = std::round(rng.coord(10, 90));
        const float across = std::round(rng.coord(-20, 20)), y = std::round(rng.coord(5, 67));
        const int change = 1 + 2 * static_cast<int>(rng.next() % 128);
        if (i % 4 == 0) segment(inside - length, y, inside, y + across, change);
        if (i % 4 == 1) segment(95 - inside + length, y, 95 - inside, y + across, change);
        if (i % 4 == 2) segment(y, std::min(inside, 70.0f) - length, y + across, std::min(inside, 70.0f), change);
        if (i % 4 == 3) segment(y, 71 - std::min(inside, 70.0f) + length, y + across, 71 - std::min(inside, 70.0f), change);
    }
    for (const StateSet& s : sets) {
        apply(s);
        expect_paths_agree(s.name, [&] {
            prim(D3DPT_LINELIST, lines);
            return bytes();
        }, false);
    }
}

// Untextured Gouraud triangles whose vertices share one alpha (the game's
// shaded polygons) have a row loop of their own, per blend, and so have
// flat ones: drawn alone on the background, wide enough for whole
// chunks and a last part-chunk in each row, cut by the top of the target and
// reaching past its right edge (down to its last row, where a row's last
// chunk has no row after it), with two and three edges that bound the
// rows' runs. Those no wider than the lanes take one chunk a row, their
// pixels picked by the edges: slanted and upright, cut at the top, and
// across the right edge. Their channels are not clamped to 0..255 (a
// pixel they draw cannot leave the range): slivers whose channels swing
// across it within a pixel show any that would.
TEST_F(RasterScene, GouraudTrianglesOfOneAlphaMatchTheReferencePath) {
    const StateSet sets[] = {
        {"opaque", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 0, 0, 0, 0, 0, 0, D3DTADDRESS_WRAP},
        {"source alpha, inverse source alpha", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        {"one, one", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1, D3DBLEND_ONE, D3DBLEND_ONE, 0, 0,
         0, D3DTADDRESS_WRAP},
        {"source alpha, one", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1, D3DBLEND_SRCALPHA,
         D3DBLEND_ONE, 0, 0, 0, D3DTADDRESS_WRAP},
        {"one, source alpha", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1, D3DBLEND_ONE,
         D3DBLEND_SRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        {"one, inverse source alpha", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1, D3DBLEND_ONE,
         D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
    };
    auto at = [](float x, float y, u32 diffuse) { return TLVertex{x, y, 0.5f, 1.0f, diffuse, 0, 0, 0}; };
    const std::vector<TLVertex> tris[] = {
        {at(3.2f, -9.5f, 0x80FF0000), at(93.7f, 20.4f, 0x8000FF00), at(11.6f, 44.1f, 0x800000FF)},  // cut at the top
        {at(40.3f, 30.2f, 0x40F0F0F0), at(130.5f, 41.7f, 0x40102030), at(52.8f, 70.3f, 0x40FF8000)},  // past the right
        {at(2.4f, 50.5f, 0xFF00FFFF), at(70.6f, 50.5f, 0xFFFF00FF), at(30.1f, 71.2f, 0xFF808080)},  // a flat top
        {at(20.5f, 5.1f, 0x00FFFFFF), at(60.2f, 35.8f, 0x00000000), at(1.3f, 35.8f, 0x00FF00FF)},   // a flat bottom
        {at(70.2f, 52.6f, 0xA0FFC000), at(130.4f, 66.1f, 0xA000C0FF), at(62.7f, 90.3f, 0xA0C000FF)},  // to the last row
        // A rectangle of one colour past the right edge.
        {at(60.5f, 40.2f, 0x60C08040), at(100.3f, 40.2f, 0x60C08040), at(60.5f, 60.7f, 0x60C08040),
         at(100.3f, 60.7f, 0x60C08040)},
        // No wider than the lanes.
        {at(70.3f, 2.2f, 0x90FF4020), at(76.1f, 9.8f, 0x9020FF40), at(71.4f, 28.6f, 0x904020FF)},
        {at(80.2f, -4.5f, 0x30E0E0E0), at(86.7f, 3.3f, 0x30101010), at(81.1f, 12.4f, 0x3080F080)},   // cut at the top
        {at(91.3f, 30.2f, 0xC0FF00FF), at(99.5f, 33.8f, 0xC000FF00), at(92.6f, 45.1f, 0xC0FFFF00)},  // across the right
        {at(10.5f, 60.5f, 0x70F08000), at(16.0f, 60.5f, 0x7000F080), at(10.5f, 70.0f, 0x708000F0)},  // upright edges
        // Slivers across the whole target whose channels run between 0 and
        // 255 within a pixel or two: their steep planes, stepped far from
        // the box's corner, keep every pixel's channels within the corners'.
        {at(0.5f, 0.2f, 0x80000000), at(95.7f, 71.6f, 0x80FFFFFF), at(0.9f, 1.4f, 0x80FF00FF)},
        {at(95.5f, 0.5f, 0x90FF00FF), at(2.0f, 70.5f, 0x9000FF00), at(0.5f, 69.3f, 0x90FFFFFF)},
    };
    for (StateSet s : sets) {
        for (u32 shade : {D3DSHADE_GOURAUD, D3DSHADE_FLAT}) {
            s.shade = shade;
            apply(s);
            const std::string what = std::string(s.name) + (shade == D3DSHADE_FLAT ? ", flat" : "");
            [[maybe_unused]] const u32 before = raster::counts().shaded_rows;
            expect_paths_agree(what, [&] {
                for (const std::vector<TLVertex>& tri : tris) prim(D3DPT_TRIANGLESTRIP, tri);
                return bytes();
            });
#if !defined(VT_ASAN) && !defined(VT_TSAN)  // the sanitizer builds compile the row loop out
            // The triangles and the rectangle in each lanes' path (the first
            // path twice).
            const u32 taken = static_cast<u32>(std::size(tris) * paths().size());
            EXPECT_EQ(raster::counts().shaded_rows - before, taken) << what << ": their row loop not taken";
#endif
        }
    }
}

TEST_F(RasterScene, ScreenAlignedHalvesAreDrawnAsRectangles) {
    apply({"", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_GOURAUD, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
           1, 1, 0, D3DTADDRESS_WRAP});
    use(Path::Baseline);
    const raster::Counts before = raster::counts();
    each([&](u32 type, const std::vector<TLVertex>& p) { prim(type, p); });
    // Every rectangle of the scene (eleven, three times each) but the one whose
    // corners differ in colour.
    EXPECT_EQ(raster::counts().rectangles - before.rectangles, 33u);
}

// Strips and fans of four vertices on the corners of a screen-aligned box
// (sprites and tiles), drawn from their corners as one rectangle where both
// halves have the same planes: every vertex order that splits the box along
// a diagonal, both windings under each cull mode, edges on pixel centres
// and a snapping step either side, colours and texel coordinates that make
// the halves' planes differ, texel coordinates beyond the span paths'
// 32 bits, and near-rectangles (a corner a snapping step or more off, a
// strip crossing itself) that must be drawn as two triangles.
TEST_F(RasterScene, FourCornerRectanglesMatchTheReferencePath) {
    const StateSet sets[] = {
        {"flat modulated 1555, blended", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 1, 0, D3DTADDRESS_WRAP},
        {"raw 4444, keyed, clamp, added", t4444, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1, D3DBLEND_ONE,
         D3DBLEND_ONE, 0, 1, 0, D3DTADDRESS_CLAMP},
        {"gouraud modulated 4444, border, specular", t4444, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_GOURAUD, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, 0, 0, D3DTADDRESS_BORDER, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_GREATEREQUAL, 1, D3DCMP_LESS, 0xFFFFFFFFu, 0, 0x80C0A060u},
        {"untextured gouraud, one and source alpha", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
         D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        // Sprites that test depth, where their texels lie inside a bordered
        // texture and elsewhere.
        {"flat modulated 1555, keyed, opaque, border, depth", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_FLAT,
         0, 0, 0, 0, 1, 1, D3DTADDRESS_BORDER, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DCMP_GREATEREQUAL, 1, D3DCMP_LESSEQUAL, 0xFFFFFFFFu, 0, 0xFF20C040u},
        {"flat 4444, diffuse alpha, one and source alpha, border, depth", t4444, D3DTOP_MODULATE, D3DTOP_SELECTARG2,
         D3DSHADE_FLAT, 1, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, 1, 1, D3DTADDRESS_BORDER, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_GREATEREQUAL, 1, D3DCMP_LESS, 0xFFFFFFFFu, 0, 0x80C0A060u},
    };
    // Corner offsets from whole pixels: on the centre, a snapping step
    // (1/256) either side, the halves that snapping rounds away from zero,
    // and between centres.
    const float offsets[] = {0.0f, 1.0f / 256, -1.0f / 256, 1.0f / 512, -1.0f / 512, 0.5f, 0.37f};
    enum Corner { TL, TR, BL, BR };
    struct Order {
        u32 type;
        Corner c[4];
    };
    const Order orders[] = {
        {D3DPT_TRIANGLESTRIP, {TL, TR, BL, BR}}, {D3DPT_TRIANGLESTRIP, {BR, BL, TR, TL}},
        {D3DPT_TRIANGLESTRIP, {TR, BR, TL, BL}}, {D3DPT_TRIANGLESTRIP, {BL, TL, BR, TR}},
        {D3DPT_TRIANGLEFAN, {TL, TR, BR, BL}},   {D3DPT_TRIANGLEFAN, {BR, TR, TL, BL}},
        {D3DPT_TRIANGLESTRIP, {TL, TR, BR, BL}},  // crosses itself: two overlapping halves
        {D3DPT_TRIANGLEFAN, {TL, BR, TR, BL}},    // likewise
    };
    Lcg own{4242};
    struct Quad {
        u32 type;
        std::vector<TLVertex> v;
    };
    std::vector<Quad> quads;
    for (int i = 0; i < 160; ++i) {
        const float x0 = static_cast<float>(own.next() % 80) - 6 + offsets[own.next() % 7];
        const float y0 = static_cast<float>(own.next() % 60) - 6 + offsets[own.next() % 7];
        const float x1 = x0 + static_cast<float>(own.next() % 24) + offsets[own.next() % 7] + 0.75f;
        const float y1 = y0 + static_cast<float>(own.next() % 20) + offsets[own.next() % 7] + 0.75f;
        const u32 colour = (own.next() & 0x7F7F7F) | 0x80000000u, specular = own.next() & 0x3F3F3F;
        // Texel coordinates along the box, turned a quarter, from one
        // corner's value, or beyond 32 bits.
        const float u0 = own.coord(-0.5f, 1.0f), v0 = own.coord(-0.5f, 1.0f), du = own.coord(-1, 1), dv = own.coord(-1, 1);
        const int mapping = static_cast<int>(own.next() % 8);
        const float z = static_cast<float>(i % 5) * 0.25f;  // at the depth buffer's ends too
        auto at = [&](Corner c) {
            const bool right = c == TR || c == BR, bottom = c == BL || c == BR;
            TLVertex o{right ? x1 : x0, bottom ? y1 : y0, z, 1.0f, colour, specular, u0 + (right ? du : 0),
                       v0 + (bottom ? dv : 0)};
            if (mapping == 1) o.u = u0 + (bottom ? du : 0), o.v = v0 + (right ? dv : 0);
            if (mapping == 2 && c == BR) o.u += 0.01f;
            if (mapping == 3 && c == BR) o.diffuse ^= 0x00404040u;
            if (mapping == 4 && c == TL) o.specular ^= 0x00202020u;
            if (mapping == 5) o.u += 70000.0f;
            return o;
        };
        const Order& order = orders[i % std::size(orders)];
        Quad q{order.type, {}};
        for (Corner c : order.c) q.v.push_back(at(c));
        if (own.next() % 6 == 0) q.v[own.next() % 4].x += own.next() % 2 ? 1.0f / 256 : 0.6f;  // one corner off
        quads.push_back(q);
    }
    // Longer strips and fans that begin with a rectangle, and a strip of
    // one triangle.
    for (Quad q : {quads[0], quads[4], quads[8], quads[12]}) {
        q.v.push_back(TLVertex{q.v[0].x + 9.5f, q.v[0].y - 7.25f, 0.5f, 1.0f, 0xC0FF8040u, 0, 0.3f, 0.6f});
        if (q.type == D3DPT_TRIANGLESTRIP) q.v.push_back(TLVertex{q.v[3].x + 5, q.v[3].y + 11, 0.5f, 1.0f, 0xC040FF80u, 0, 0.9f, 0.1f});
        quads.push_back(q);
    }
    quads.push_back(Quad{D3DPT_TRIANGLESTRIP, {quads[1].v[0], quads[1].v[1], quads[1].v[2]}});
    for (const StateSet& s : sets) {
        apply(s);
        for (u32 cull : {D3DCULL_NONE, D3DCULL_CW, D3DCULL_CCW}) {
            rs(D3DRENDERSTATE_CULLMODE, cull);
            u32 rectangles = 0;
            expect_paths_agree(std::string(s.name) + ", cull " + std::to_string(cull), [&] {
                const u32 before = raster::counts().rectangles;
                for (const Quad& q : quads) prim(q.type, q.v);
                rectangles = std::max(rectangles, raster::counts().rectangles - before);
                return bytes();
            });
            EXPECT_GT(rectangles, 0u) << s.name;
        }
    }
}

// A border-addressed triangle whose box reaches past the texture while its
// pixels do not is drawn without the border's test; one whose covered pixel
// reads a texel just past the texture is not, and takes the border colour
// there. The triangle's own corners bound its pixels' texel coordinates: a
// covered corner at the texture's far edge reads the border.
TEST_F(RasterScene, BorderedTrianglesInsideTheTextureMatchTheReferencePath) {
    const StateSet set = {"gouraud modulated 4444, keyed, alpha test, one and source alpha", t4444, D3DTOP_MODULATE,
                          D3DTOP_SELECTARG1, D3DSHADE_GOURAUD, 1, D3DBLEND_ONE, D3DBLEND_SRCALPHA, 1, 1, 0,
                          D3DTADDRESS_BORDER, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                          D3DCMP_GREATEREQUAL, 1, D3DCMP_LESS, 0xFFFFFFFFu, 0, 0xFF20C040u};
    struct Corner {
        float x, y, u, v;
    };
    struct Case {
        const char* name;
        Corner c[3];  // clockwise
        bool inside;  // drawn without the border's test
    };
    const Case cases[] = {
        {"sheared: the box's far corner reads past both edges", {{2, 2, 0, 0}, {17.5f, 2, 0.96f, 0}, {2, 9.5f, 0.4f, 0.9f}}, true},
        {"upside down, off the pixel grid", {{30.3f, 40.6f, 0.95f, 0.97f}, {5.2f, 60.1f, 0.02f, 0.5f}, {50.8f, 61.7f, 0.3f, 0.01f}},
         true},
        {"a covered corner on the far edge", {{2, 2, 1, 0.5f}, {10, 2, 0.5f, 0.5f}, {2, 10, 1, 0.9f}}, false},
        {"a covered corner on the bottom edge", {{2, 2, 0.5f, 1}, {10, 2, 0.1f, 0.9f}, {2, 10, 0.5f, 0.5f}}, false},
        {"a corner just past the far edge", {{2, 2, 0, 0}, {18, 2, 1.1f, 0}, {2, 10, 0, 0.9f}}, false},
        {"a corner just before the top edge", {{2, 2, 0.1f, -0.02f}, {18, 2, 0.9f, 0.1f}, {2, 10, 0.1f, 0.9f}}, false},
    };
    for (const Case& c : cases) {
        std::vector<TLVertex> tri;
        for (const Corner& k : c.c) {
            TLVertex x = v(k.x, k.y);
            x.u = k.u;
            x.v = k.v;
            tri.push_back(x);
        }
        std::vector<u32> inside;  // triangles drawn without the border's test, by run
        expect_paths_agree(c.name, [&] {
            apply(set);
            const u32 before = raster::counts().inside_border;
            prim(D3DPT_TRIANGLELIST, tri);
            inside.push_back(raster::counts().inside_border - before);
            return bytes();
        });
        inside.pop_back();  // the reference path's
        for (u32 n : inside) EXPECT_EQ(n, c.inside ? 1u : 0u) << c.name;
    }
}

// Rectangles of a few pixels in one colour, untextured and drawn without
// the depth buffer, are drawn pixel by pixel: boxes of one to four pixels
// and one just too large, corners on and off pixel centres, both split
// orders and a fan, across the target's edges, a corner of another colour,
// inside a depth clip's scissor, and as the subtractive passes.
TEST_F(RasterScene, FewPixelRectanglesMatchTheReferencePath) {
    const StateSet sets[] = {
        {"flat opaque", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 0, 0, 0, 0, 0, 0, D3DTADDRESS_WRAP},
        {"gouraud, specular, alpha-tested, source alpha", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD,
         1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_GREATEREQUAL, 0x80},
        {"modulated by the texture factor, generic blend", nullptr, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_FLAT, 1,
         D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, 0, 0, 0, D3DTADDRESS_WRAP, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTA_TFACTOR,
         D3DTA_DIFFUSE, D3DCMP_GREATEREQUAL, 1, D3DCMP_LESS, 0x80C08040u},
        {"the diffuse colour with the missing texture's alpha", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG1,
         D3DSHADE_FLAT, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP},
        {"depth-tested in a depth clip", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 1, D3DBLEND_ONE,
         D3DBLEND_ONE, 0, 0, 1, D3DTADDRESS_WRAP},
    };
    struct Size {
        float w, h;
        bool few;
    };
    const Size sizes[] = {{1, 1, true}, {2, 1, true}, {1, 2, true}, {2, 2, true}, {4, 1, true}, {1, 4, true}, {3, 2, false}};
    const float offsets[] = {0.0f, 0.5f, 0.37f, -1.0f / 512};
    Lcg own{777};
    std::vector<std::pair<u32, std::vector<TLVertex>>> tiles;
    for (int i = 0; i < 120; ++i) {
        const Size& size = sizes[i % std::size(sizes)];
        const float off = i % 3 == 0 ? offsets[own.next() % std::size(offsets)] : 0.0f;
        const float x0 = static_cast<float>(own.next() % 100) - 3 + off, y0 = static_cast<float>(own.next() % 76) - 3 + off;
        const float x1 = x0 + size.w, y1 = y0 + size.h;
        const u32 colour = own.next() | 0x01000000u, specular = own.next() & 0x3F3F3F;
        auto at = [&](float x, float y) { return TLVertex{x, y, 0.5f, 1.0f, colour, specular, 0.25f, 0.75f}; };
        std::vector<TLVertex> q;
        u32 type = D3DPT_TRIANGLESTRIP;
        if (i % 4 == 1) q = {at(x1, y1), at(x0, y1), at(x1, y0), at(x0, y0)};
        else if (i % 4 == 2) q = {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)}, type = D3DPT_TRIANGLEFAN;
        else q = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
        if (i % 9 == 4) q[3].diffuse ^= 0x00204080u;  // Gouraud shading makes its pixels differ
        if (i % 9 == 7) q[2].specular ^= 0x00101010u;
        tiles.emplace_back(type, q);
    }
    const D3DRect clip{20, 10, 70, 50};
    auto scene = [&](const StateSet& s) {
        if (s.depth) {
            rs(D3DRENDERSTATE_ZWRITEENABLE, 0);
            dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
            dev->clear(1, &clip, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        }
        for (const auto& [type, q] : tiles) prim(type, q);
        return bytes();
    };
    for (const StateSet& s : sets) {
        apply(s);
        rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        u32 few = 0;
        expect_paths_agree(s.name, [&] {
            const u32 before = raster::counts().few_pixels;
            std::vector<u8> image = scene(s);
            few = std::max(few, raster::counts().few_pixels - before);
            return image;
        });
        EXPECT_GT(few, 0u) << s.name;
        EXPECT_LT(few, tiles.size()) << s.name;
    }
    // The subtractive passes of each tile, drawn as one, the add pass
    // alpha-tested.
    StateSet added = sets[1];
    added.sb = added.db = D3DBLEND_ONE;
    StateSet invert = added;
    invert.specular = 0;
    invert.sb = D3DBLEND_INVDESTCOLOR;
    invert.db = D3DBLEND_ZERO;
    u32 one_pass = 0;
    expect_paths_agree("subtractive", [&] {
        const u32 before = raster::counts().one_pass_subtractive;
        for (const auto& [type, q] : tiles) subtract(type, q, invert, added);
        one_pass = std::max(one_pass, raster::counts().one_pass_subtractive - before);
        return bytes();
    });
    EXPECT_GT(one_pass, 0u);
}

// Upright sprites at one and two pixels a texel, each chunk's columns read
// as one row piece of eight texels a half: pieces that start at any column
// up to the texture's last, in its last row as well (the piece is read
// within the texture's memory, which the sanitizer build checks), pieces
// that wrap around the row or are clamped at its end, and sprites of each
// width a chunk and a half can take.
TEST_F(RasterScene, UprightSpritesReadTheirTexelRowsInPieces) {
    const StateSet sets[] = {
        {"flat modulated 1555, keyed, opaque", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 0, 0, 0, 0, 1, 0,
         D3DTADDRESS_WRAP},
        {"raw 1555, clamp, blended", wide1555, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_CLAMP},
        {"flat modulated 4444, keyed, opaque, clamp", t4444, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_FLAT, 0, 0, 0, 0, 1, 0,
         D3DTADDRESS_CLAMP},
        // Blended by each of the semi-transparency modes' factor pairs.
        {"flat modulated 4444, keyed, one and source alpha", t4444, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_FLAT, 1,
         D3DBLEND_ONE, D3DBLEND_SRCALPHA, 0, 1, 0, D3DTADDRESS_WRAP},
        {"flat modulated 1555, source alpha and one", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1,
         D3DBLEND_SRCALPHA, D3DBLEND_ONE, 0, 0, 0, D3DTADDRESS_WRAP},
        // Opaque 1-5-5-5 texels pass the alpha test by their top bit: where
        // only the clear bit passes (the key's own bit passing or not, as
        // in the first set), and where neither does.
        {"raw 1555, keyed, opaque, alpha below one", wide1555, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 0, 0, 0,
         0, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_LESS, 1},
        {"raw 1555, keyed, opaque, no alpha passes", wide1555, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 0, 0, 0,
         0, 1, 0, D3DTADDRESS_WRAP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_EQUAL, 0x80},
    };
    std::vector<std::vector<TLVertex>> sprites;
    int k = 0;
    for (float per_texel : {1.0f, 2.0f})
        for (int column = 40; column < 64; column += 3)
            for (float row : {0.0f, 29.0f, 31.0f}) {
                const float w = static_cast<float>(1 + k % 24), h = 3, x = static_cast<float>(k * 7 % 70), y = static_cast<float>(k * 5 % 66);
                const float u0 = static_cast<float>(column) / 64, u1 = u0 + w / per_texel / 64;
                const float v0 = row / 32, v1 = v0 + h / per_texel / 32;
                const u32 c = 0xFF000000u | (k * 0x2F1D3Bu & 0xFFFFFF);
                sprites.push_back({TLVertex{x, y, 0.5f, 1.0f, c, 0, u0, v0}, TLVertex{x + w, y, 0.5f, 1.0f, c, 0, u1, v0},
                                   TLVertex{x, y + h, 0.5f, 1.0f, c, 0, u0, v1}, TLVertex{x + w, y + h, 0.5f, 1.0f, c, 0, u1, v1}});
                ++k;
            }
    for (const StateSet& s : sets) {
        apply(s);
        expect_paths_agree(s.name, [&] {
            for (const auto& q : sprites) prim(D3DPT_TRIANGLESTRIP, q);
            return bytes();
        });
    }
}

// A depth buffer that holds only its clears (one value, and another in a
// rectangle, as the renderer's depth clip makes it) and draws at one depth
// that do not write it: the test comes out everywhere, nowhere, inside the
// rectangle (drawn in a scissor) or per pixel, always as the reference path
// tests each pixel. Also the subtractive passes, lines and points.
TEST_F(RasterScene, DepthTestOverClearsMatchesThePerPixelTest) {
    struct Case {
        const char* name;
        float whole, inside, z;  // the clears, and every vertex's depth
        u32 zfunc;
        bool write;
    };
    const Case cases[] = {
        {"the renderer's depth clip: inside the rectangle", 0.0f, 1.0f, 0.0f, D3DCMP_LESS, false},
        {"everywhere", 1.0f, 0.75f, 0.5f, D3DCMP_LESSEQUAL, false},
        {"nowhere", 0.0f, 0.25f, 0.5f, D3DCMP_LESS, false},
        {"outside the rectangle only", 1.0f, 0.0f, 0.5f, D3DCMP_LESS, false},
        {"equal inside", 0.5f, 0.25f, 0.25f, D3DCMP_EQUAL, false},
        {"written: per pixel", 0.0f, 1.0f, 0.0f, D3DCMP_LESS, true},
    };
    StateSet states{"", t4444, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_GOURAUD, 1, D3DBLEND_SRCALPHA,
                    D3DBLEND_INVSRCALPHA, 0, 1, 1, D3DTADDRESS_WRAP};
    for (const Case& c : cases) {
        states.zfunc = c.zfunc;
        apply(states);
        rs(D3DRENDERSTATE_ZWRITEENABLE, c.write ? 1 : 0);
        auto at_depth = [&](std::vector<TLVertex> v) {
            for (TLVertex& x : v) x.z = c.z;
            return v;
        };
        expect_paths_agree(
            c.name,
            [&] {
                const D3DRect rect{13, 9, 71, 50};
                dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, c.whole, 0);
                dev->clear(1, &rect, D3DCLEAR_ZBUFFER, 0, c.inside, 0);
                each([&](u32 type, const std::vector<TLVertex>& p) { prim(type, at_depth(p)); });
                // The subtractive passes (the first two are held back).
                rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVDESTCOLOR);
                rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
                for (const auto& s : strips) prim(D3DPT_TRIANGLESTRIP, at_depth(s));
                rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
                rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
                for (const auto& s : strips) prim(D3DPT_TRIANGLESTRIP, at_depth(s));
                rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
                rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
                std::vector<u8> image = bytes();
                // Then the buffer's values, which a draw may have written out.
                for (u32 y = 0; y < 72; y += 7)
                    for (u32 x = 0; x < 96; x += 5) {
                        const float z = dev->depth_at(x, y);
                        const u8* b = reinterpret_cast<const u8*>(&z);
                        image.insert(image.end(), b, b + sizeof z);
                    }
                return image;
            },
            std::string(c.name) != "nowhere");
    }
}

// Drawn in the scissor of a depth clip, a triangle's colours are those of
// the whole target's triangle: its planes do not start from the scissor's
// corner (where their rounding comes out differently). The strip of the
// sample ranking screen where the first scissors gave a pixel another red.
TEST_F(Raster, ScissorLeavesEveryPixelsValues) {
    open(320, 240);
    rs(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    rs(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    rs(D3DRENDERSTATE_ZWRITEENABLE, 0);
    rs(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    rs(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    rs(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA);
    rs(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    tss(D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    const std::vector<TLVertex> strip = {vtx(357, 98, 0xFF515151), vtx(0, 98, 0xFF282828), vtx(276, 102, 0xFF000000),
                                         vtx(0, 102, 0xFF000000)};
    std::vector<std::vector<u8>> images;
    for (Path path : paths()) {
        use(path);
        fill(0x307A);
        const D3DRect band{16, 0, 304, 240};
        dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
        dev->clear(1, &band, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        dev->draw_primitive(D3DPT_TRIANGLESTRIP, kScreenVertexFvf, strip.data(), 4, 0);
        images.push_back(bytes());
    }
    EXPECT_EQ(px(212, 100), 0x40DEu);
    for (std::size_t i = 0; i + 1 < images.size(); ++i) EXPECT_TRUE(images[i] == images.back()) << name(paths()[i]);
}

// A depth clip's scissor that cuts the target on one side only keeps every
// path's drawing on its side.
TEST_F(Raster, OneSidedScissorsKeepTheDrawInside) {
    rs(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    rs(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    rs(D3DRENDERSTATE_ZWRITEENABLE, 0);
    tss(D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    tss(D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    const D3DRect bands[] = {{8, 0, 64, 48}, {0, 8, 64, 48}, {0, 0, 56, 48}, {0, 0, 64, 40}};
    for (const D3DRect& band : bands) {
        for (Path path : paths()) {
            use(path);
            fill(0x1234);
            dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
            dev->clear(1, &band, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            strip({vtx(-4, -4), vtx(70, -4), vtx(-4, 52)});
            strip({vtx(70, -4), vtx(70, 52), vtx(-4, 52)});
            for (u32 y = 0; y < 48; ++y)
                for (u32 x = 0; x < 64; ++x) {
                    const bool inside = i32(x) >= band.x1 && i32(x) < band.x2 && i32(y) >= band.y1 && i32(y) < band.y2;
                    ASSERT_EQ(px(x, y), inside ? 0x7FFFu : 0x1234u)
                        << "at " << x << "," << y << " in " << band.x1 << "," << band.y1 << "-" << band.x2 << "," << band.y2
                        << name(path);
                }
            // Quads of one pixel on the band's first and last columns and rows.
            fill(0x1234);
            dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
            dev->clear(1, &band, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            const i32 at[4][2] = {{band.x1, 20}, {band.x2 - 1, 20}, {30, band.y1}, {30, band.y2 - 1}};
            for (const auto& p : at) strip(quad(float(p[0]), float(p[1]), float(p[0] + 1), float(p[1] + 1)));
            for (const auto& p : at) EXPECT_EQ(px(u32(p[0]), u32(p[1])), 0x7FFFu) << p[0] << "," << p[1] << name(path);
        }
    }
}

// The subtractive passes as the renderer draws them (invert, add, invert
// again) give the same bytes whether drawn as one pass or as three.
TEST_F(RasterScene, SubtractivePassesDrawnAsOneMatchThreePasses) {
    enum Change { None, InvertDepthTested, AddMoved, InvertFailsAlphaTest, AddReadsOtherTexels };
    struct Case {
        const char* name;
        StateSet add;
        Change change;
        bool one_pass;
    };
    const Case cases[] = {
        {"untextured, gouraud", {"", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1, D3DBLEND_ONE,
                                 D3DBLEND_ONE, 0, 1, 0, D3DTADDRESS_WRAP}, None, true},
        {"raw 4444, keyed", {"", t4444, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1, D3DBLEND_ONE, D3DBLEND_ONE,
                             0, 1, 0, D3DTADDRESS_WRAP}, None, true},
        {"modulated 1555 with specular, keyed", {"", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
                                                 D3DBLEND_ONE, D3DBLEND_ONE, 1, 1, 0, D3DTADDRESS_WRAP}, None, true},
        {"modulated 4444, flat", {"", t4444, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_FLAT, 1, D3DBLEND_ONE, D3DBLEND_ONE,
                                  0, 1, 0, D3DTADDRESS_WRAP}, None, true},
        {"modulated 1555, flat, opaque", {"", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 0, 0, 0, 0, 1,
                                          0, D3DTADDRESS_WRAP}, None, true},
        {"modulated 1555, flat, opaque, depth-tested", {"", wide1555, D3DTOP_MODULATE, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 0,
                                                        0, 0, 0, 1, 1, D3DTADDRESS_WRAP}, None, true},
        {"modulated 4444, flat, border, the add pass depth-tested",
         {"", t4444, D3DTOP_MODULATE, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 1, D3DBLEND_ONE, D3DBLEND_ONE, 0, 1, 1,
          D3DTADDRESS_BORDER, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DCMP_GREATEREQUAL, 1,
          D3DCMP_LESSEQUAL, 0xFFFFFFFFu, 0, 0x80C0A060u},
         None, true},
        {"texel alpha, one and inverse source alpha", {"", wide1555, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT,
                                                       1, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA, 0, 1, 0, D3DTADDRESS_CLAMP},
         None, true},
        {"the add pass depth-tested", {"", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1, D3DBLEND_ONE,
                                       D3DBLEND_ONE, 0, 1, 1, D3DTADDRESS_WRAP}, None, true},
        {"a texture only the reference path reads", {"", t8888, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_GOURAUD, 1,
                                                     D3DBLEND_ONE, D3DBLEND_ONE, 0, 1, 0, D3DTADDRESS_WRAP}, None, true},
        {"the inverting passes depth-tested", {"", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1,
                                               D3DBLEND_ONE, D3DBLEND_ONE, 0, 1, 1, D3DTADDRESS_WRAP}, InvertDepthTested, false},
        {"the add pass elsewhere", {"", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1, D3DBLEND_ONE,
                                    D3DBLEND_ONE, 0, 1, 0, D3DTADDRESS_WRAP}, AddMoved, false},
        {"the inverting passes fail the alpha test", {"", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD,
                                                      1, D3DBLEND_ONE, D3DBLEND_ONE, 0, 1, 0, D3DTADDRESS_WRAP},
         InvertFailsAlphaTest, false},
        {"keyed, the add pass reads other texels", {"", t4444, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1,
                                                    D3DBLEND_ONE, D3DBLEND_ONE, 0, 1, 0, D3DTADDRESS_WRAP},
         AddReadsOtherTexels, false},
    };
    for (const Case& c : cases) {
        StateSet invert = c.add;
        invert.cop = invert.aop = D3DTOP_SELECTARG2;
        invert.carg2 = invert.aarg2 = D3DTA_DIFFUSE;
        invert.specular = 0;
        invert.blend = 1;
        invert.sb = D3DBLEND_INVDESTCOLOR;
        invert.db = D3DBLEND_ZERO;
        invert.depth = c.change == InvertDepthTested;
        auto scene = [&] {
            each([&](u32 type, const std::vector<TLVertex>& own) {
                std::vector<TLVertex> white = own, add = own;
                for (TLVertex& v : white) {
                    v.diffuse = c.change == InvertFailsAlphaTest ? 0x00FFFFFFu : 0xFFFFFFFFu;
                    v.specular = 0;
                }
                for (TLVertex& v : add) {
                    if (c.change == AddMoved) v.x += 0.25f;
                    if (c.change == AddReadsOtherTexels) v.u += 0.125f;
                }
                apply(invert);
                prim(type, white);
                apply(c.add);
                prim(type, add);
                apply(invert);
                prim(type, white);
            });
            return bytes();
        };
        expect_paths_agree(c.name, scene, c.add.tex != t8888);
        use(Path::Baseline);
        background();
        const raster::Counts before = raster::counts();
        scene();
        EXPECT_EQ(raster::counts().one_pass_subtractive > before.one_pass_subtractive, c.one_pass) << c.name;
    }
}

// A list of two triangles that overlap, or one triangle over the other's
// first vertices as a strip would share them, inverts its overlap twice
// in each inverting pass: only three passes give that.
TEST_F(RasterScene, SubtractiveListsOfOverlappingTrianglesTakeThreePasses) {
    const StateSet add{"", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_GOURAUD, 1, D3DBLEND_ONE, D3DBLEND_ONE,
                       0, 1, 0, D3DTADDRESS_WRAP};
    StateSet invert = add;
    invert.sb = D3DBLEND_INVDESTCOLOR;
    invert.db = D3DBLEND_ZERO;
    // Vertices 0..3 as a strip would see them: triangles 0-1-2 and 1-2-3 on
    // either side of 1-2; as a list, 3-4-5 covers the middle of 0-1-2.
    const std::vector<TLVertex> list = {v(10, 10), v(60, 10), v(10, 60), v(60, 60), v(0, 40), v(40, 0)};
    auto scene = [&] {
        subtract(D3DPT_TRIANGLELIST, list, invert, add);
        return bytes();
    };
    expect_paths_agree("overlapping list triangles", scene);
}

// Subtractive passes of the same states, primitive after primitive, with
// draws of enough other states between them that the pipelines the passes
// had are made anew for other states.
TEST_F(RasterScene, SubtractivePassesAfterManyOtherStatesTakeTheirOwn) {
    const StateSet add{"", nullptr, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 1, D3DBLEND_ONE, D3DBLEND_ONE,
                       0, 1, 0, D3DTADDRESS_WRAP};
    StateSet invert = add;
    invert.sb = D3DBLEND_INVDESTCOLOR, invert.db = D3DBLEND_ZERO;
    const StateSet other{"", nullptr, D3DTOP_MODULATE, D3DTOP_MODULATE, D3DSHADE_FLAT, 1, D3DBLEND_SRCALPHA,
                         D3DBLEND_INVSRCALPHA, 0, 0, 0, D3DTADDRESS_WRAP, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTA_TFACTOR,
                         D3DTA_DIFFUSE};
    const std::vector<TLVertex> quad = {v(10, 10), v(50, 10), v(10, 40), v(50, 40)};
    const std::vector<TLVertex> small = {v(60, 50), v(70, 52), v(62, 60)};
    auto scene = [&] {
        for (int round = 0; round < 3; ++round) {
            subtract(D3DPT_TRIANGLESTRIP, quad, invert, add);
            apply(other);
            for (u32 i = 0; i < 600; ++i) {
                rs(D3DRENDERSTATE_TEXTUREFACTOR, 0x80000000u | i * 0x010203u);
                prim(D3DPT_TRIANGLELIST, small);
            }
        }
        return bytes();
    };
    expect_paths_agree("subtractive passes between other states", scene);
}

// Passes held back for the next ones are drawn before anything reads or
// changes what they draw on, or changes what they read.
TEST_F(RasterScene, HeldPassesAreDrawnBeforeAnythingSeesThem) {
    const StateSet invert{"", t4444, D3DTOP_SELECTARG2, D3DTOP_SELECTARG2, D3DSHADE_FLAT, 1, D3DBLEND_INVDESTCOLOR,
                          D3DBLEND_ZERO, 0, 1, 0, D3DTADDRESS_WRAP};
    const StateSet add{"", t4444, D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, D3DSHADE_FLAT, 1, D3DBLEND_ONE, D3DBLEND_ONE, 0,
                       1, 0, D3DTADDRESS_WRAP};
    const std::vector<TLVertex>& quad = strips[80];  // a sliver across the target
    std::vector<TLVertex> white = quad;
    for (TLVertex& v : white) v.diffuse = 0xFFFFFFFFu;
    auto first_passes = [&](int n) {
        apply(invert);
        prim(D3DPT_TRIANGLESTRIP, white);
        if (n == 2) {
            apply(add);
            prim(D3DPT_TRIANGLESTRIP, quad);
        }
    };
    auto read_locked = [&] {
        SurfaceDesc d;
        EXPECT_EQ(back->lock(&d, DDLOCK_WAIT), DD_OK);
        std::vector<u8> out(static_cast<const u8*>(d.surface), static_cast<const u8*>(d.surface) + d.pitch * d.height);
        back->unlock();
        return out;
    };
    struct Step {
        const char* name;
        std::function<std::vector<u8>()> run;
    };
    const Step steps[] = {
        {"one pass, then the pixels read", [&] { first_passes(1); return bytes(); }},
        {"two passes, then the pixels read", [&] { first_passes(2); return bytes(); }},
        {"two passes, then the target locked", [&] { first_passes(2); return read_locked(); }},
        {"two passes, then another draw", [&] {
             first_passes(2);
             apply(add);
             prim(D3DPT_TRIANGLESTRIP, strips[3]);
             return bytes();
         }},
        {"two passes, then the texture changed and the last pass", [&] {
             first_passes(2);
             reinterpret_cast<u16*>(t4444->row(0))[0] ^= 0x0F0F;
             apply(invert);
             prim(D3DPT_TRIANGLESTRIP, white);
             reinterpret_cast<u16*>(t4444->row(0))[0] ^= 0x0F0F;
             return bytes();
         }},
        {"two passes, then another texture bound and the last pass", [&] {
             first_passes(2);
             dev->set_texture(0, t1555);
             apply(invert);
             prim(D3DPT_TRIANGLESTRIP, white);
             return bytes();
         }},
        {"two passes, then the depth cleared and the target drawn depth-tested", [&] {
             first_passes(2);
             EXPECT_EQ(dev->clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
             StateSet depth = add;
             depth.depth = 1;
             apply(depth);
             prim(D3DPT_TRIANGLESTRIP, strips[5]);
             return bytes();
         }},
        {"two passes, then debug text", [&] {
             first_passes(2);
             ctx->draw_debug_text(0.0f, 0.0f, 0xFFFFFFFFu, "HELD");
             return bytes();
         }},
    };
    for (const Step& s : steps) expect_paths_agree(s.name, s.run);
}

}  // namespace
