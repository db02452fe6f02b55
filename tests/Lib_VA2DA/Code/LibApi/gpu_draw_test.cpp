// The primitive drawers against the device: the states in effect and the
// vertices of every draw (replayed from the call log), for tables of cases.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_texture_cache.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "host/d3d.h"
#include "platform/display/display_device.h"
#include "platform/display/uv_calibration.h"
#include "tests/support/draw_log.h"
#include "tests/support/frame_builder.h"
#include "tests/support/golden_frame.h"
#include "tests/support/render_fixture.h"

using namespace host;
using test_support::DrawCall;
using test_support::DrawRecorder;

namespace {

// The blend mode sits in bits 5 and 6 of the page word. The assignment clears the other bits, so
// the page position and texel depth become 0 as well.
void set_mode(u32 mode) { g_texture_page = mode << 5; }

// kind is the packet's base code, such as 0x24 for FT3. The tests call the drawers directly, so
// the code is there to carry the semi-transparent and raw flags.
u8 code_of(u8 kind, bool semi, bool raw = false) {
    return u8(kind | (semi ? kCodeSemiTransparent : 0) | (raw ? kCodeRawTexture : 0));
}

// Coordinate tables whose entries tell which table and which texel they
// came from.
void use_marked_uv_tables() {
    for (int n = 0; n < 256; ++n) {
        g_uv_tables[0][n] = 1000.0f + float(n);
        g_uv_tables[1][n] = 2000.0f + float(n);
    }
}

// Sets the fields the packet types share and leaves the rest alone, so callers zero the packet
// first with P p{} and fill in points, sizes and further colours themselves.
template <class P>
void head(P& p, u8 code, u8 r, u8 g, u8 b) {
    p.tag = 0;
    p.r = r;
    p.g = g;
    p.b = b;
    p.code = code;
}

// Starts a fresh renderer for each test. options is static because it runs while renderer_ is
// still being built, and the ok check waits for SetUp because a gtest ASSERT returns from its
// function, which a constructor does not allow.
class Drawers : public ::testing::Test {
protected:
    explicit Drawers(bool inv_dest_color = true) : renderer_(options(inv_dest_color)) {}
    void SetUp() override { ASSERT_TRUE(renderer_.ok()); }
    static test_support::RendererOptions options(bool inv_dest_color) {
        test_support::RendererOptions o;
        o.inv_dest_color = inv_dest_color;
        return o;
    }
    test_support::StartedRenderer renderer_;
};

// TEST_F builds its fixture with no arguments, so the device without the inverse destination
// colour blend needs a class of its own.
class DrawersWithoutInvDest : public Drawers {
protected:
    DrawersWithoutInvDest() : Drawers(false) {}
};

// ---- Textured colours ------------------------------------------------------

TEST_F(Drawers, TexturedColoursModulatedAndRaw) {
    // A vertex colour is split in two because 128 means an unchanged texel: diffuse is twice the
    // channel, capped at 255, and specular adds half of what lies above 128. So 64 gives 0x80 and
    // 0, 128 gives 0xFF and 0, and 255 gives 0xFF and (255 - 128) / 2 = 63 = 0x3F. Raw packets
    // ignore the colour: white diffuse, no specular, and the stage picks the texel alone.
    struct Case {
        const char* name;
        std::function<u8()> draw;
        u32 colour_op, specular_on;
        std::vector<u32> diffuse, specular;
    };
    auto ft3 = [](u8 r, u8 g, u8 b, bool raw) {
        // The inner lambda captures by copy because it runs after ft3 has returned, when the
        // parameters are gone.
        return [=] {
            PacketFT3 p{};
            head(p, code_of(0x24, false, raw), r, g, b);
            return draw_ft3(&p);
        };
    };
    auto gt4 = [](bool raw) {
        return [=] {
            PacketGT4 p{};
            head(p, code_of(0x3C, false, raw), 128, 128, 128);
            p.rgb1 = {255, 0, 64, 0};
            p.rgb2 = {64, 64, 64, 0};
            p.rgb3 = {0, 255, 128, 0};
            return draw_gt4(&p);
        };
    };
    const u32 white = 0xFFFFFFFF, none = 0xFF000000;
    const Case cases[] = {
        {"FT3 128 leaves texels", ft3(128, 128, 128, false), D3DTOP_MODULATE, 1, {white, white, white}, {none, none, none}},
        {"FT3 255/0/64", ft3(255, 0, 64, false), D3DTOP_MODULATE, 1, {0xFFFF0080, 0xFFFF0080, 0xFFFF0080},
         {0xFF3F0000, 0xFF3F0000, 0xFF3F0000}},
        {"FT3 raw", ft3(255, 0, 64, true), D3DTOP_SELECTARG1, 0, {white, white, white}, {0, 0, 0}},
        {"GT4 per vertex", gt4(false), D3DTOP_MODULATE, 1, {white, 0xFFFF0080, 0xFF808080, 0xFF00FFFF},
         {none, 0xFF3F0000, none, 0xFF003F00}},
        {"GT4 raw", gt4(true), D3DTOP_SELECTARG1, 0, {white, white, white, white}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_mode(0);
        // The recorder is made before the draw and its log replayed after it, so one DrawCall
        // holds both the vertices and the states in effect at that moment.
        DrawRecorder rec;
        EXPECT_EQ(c.draw(), 1);
        const auto draws = rec.draws();
        ASSERT_EQ(draws.size(), 1u);
        const DrawCall& d = draws[0];
        EXPECT_EQ(d.type, D3DPT_TRIANGLESTRIP);
        EXPECT_EQ(d.tss[D3DTSS_COLOROP], c.colour_op);
        EXPECT_EQ(d.tss[D3DTSS_ALPHAOP], D3DTOP_SELECTARG1);
        EXPECT_EQ(d.rs[D3DRENDERSTATE_SPECULARENABLE], c.specular_on);
        EXPECT_EQ(d.rs[D3DRENDERSTATE_ALPHABLENDENABLE], 0u);
        ASSERT_EQ(d.vertices.size(), c.diffuse.size());
        for (std::size_t i = 0; i < c.diffuse.size(); ++i) {
            EXPECT_EQ(d.diffuse(int(i)), c.diffuse[i]) << "vertex " << i;
            EXPECT_EQ(d.specular(int(i)), c.specular[i]) << "vertex " << i;
        }
    }
}

// ---- Untextured colours and blend modes --------------------------------------

TEST_F(Drawers, UntexturedAlphaAndBlendFactorsPerMode) {
    // Mode 0 averages with alpha 0x80. Mode 1 adds the full colour: its alpha of 0xFF, used as the
    // destination factor, keeps the ground whole. Mode 3 adds a quarter through alpha 0x40. An
    // opaque packet ignores the mode, which is why mode 3 appears without semi too. Mode 2 takes
    // several passes and has its own tests.
    struct Case {
        bool semi;
        u32 mode;
        u32 alpha, blend_on, src, dest;
    };
    const Case cases[] = {
        {false, 0, 0xFF, 0, 0, 0},
        {false, 3, 0xFF, 0, 0, 0},
        {true, 0, 0x80, 1, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {true, 1, 0xFF, 1, D3DBLEND_ONE, D3DBLEND_SRCALPHA},
        {true, 3, 0x40, 1, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    };
    // every untextured family: a flat triangle, a gouraud quad, a tile and a
    // line, all with the head colour (128, 64, 0)
    struct Kind {
        const char* name;
        std::function<u8(bool)> draw;
        u32 type, count;
    };
    const Kind kinds[] = {
        {"F3", [](bool semi) { PacketF3 p{}; head(p, code_of(0x20, semi), 128, 64, 0); return draw_f3(&p); },
         D3DPT_TRIANGLESTRIP, 3},
        {"G4",
         [](bool semi) {
             PacketG4 p{};
             head(p, code_of(0x38, semi), 128, 64, 0);
             p.rgb1 = p.rgb2 = p.rgb3 = {128, 64, 0, 0};
             return draw_g4(&p);
         },
         D3DPT_TRIANGLESTRIP, 4},
        {"TILE16", [](bool semi) { PacketTile16 p{}; head(p, code_of(0x78, semi), 128, 64, 0); return draw_tile16(&p); },
         D3DPT_TRIANGLESTRIP, 4},
        {"LF2", [](bool semi) { PacketLF2 p{}; head(p, code_of(0x40, semi), 128, 64, 0); return draw_lf2(&p); },
         D3DPT_LINELIST, 2},
    };
    for (const Kind& k : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(k.name) + (c.semi ? " semi mode " : " opaque mode ") + std::to_string(c.mode));
            set_mode(c.mode);
            DrawRecorder rec;
            EXPECT_EQ(k.draw(c.semi), 1);
            const auto draws = rec.draws();
            ASSERT_EQ(draws.size(), 1u);
            const DrawCall& d = draws[0];
            EXPECT_EQ(d.type, k.type);
            ASSERT_EQ(d.count, k.count);
            for (u32 i = 0; i < k.count; ++i) {
                // Untextured colours are not doubled: (128, 64, 0) stays 0x804000, and just the
                // alpha depends on the mode.
                EXPECT_EQ(d.diffuse(int(i)), c.alpha << 24 | 0x804000u);
                EXPECT_EQ(d.specular(int(i)), 0u);
            }
            EXPECT_EQ(d.tss[D3DTSS_COLOROP], D3DTOP_SELECTARG2);
            EXPECT_EQ(d.tss[D3DTSS_ALPHAOP], D3DTOP_SELECTARG2);
            EXPECT_EQ(d.rs[D3DRENDERSTATE_SPECULARENABLE], 0u);
            EXPECT_EQ(d.rs[D3DRENDERSTATE_ALPHABLENDENABLE], c.blend_on);
            EXPECT_EQ(d.rs[D3DRENDERSTATE_COLORKEYENABLE], 1u);
            if (c.semi) {
                EXPECT_EQ(d.rs[D3DRENDERSTATE_SRCBLEND], c.src);
                EXPECT_EQ(d.rs[D3DRENDERSTATE_DESTBLEND], c.dest);
            }
        }
    }
}

// The head colour belongs to vertex 0, rgb1 to vertex 1 and rgb2 to vertex 2. The small distinct
// values of the line make a swapped channel or vertex visible, as in 0xFF070809 for (7, 8, 9).
TEST_F(Drawers, GouraudKindsColourEachVertexFlatKindsRepeatTheHead) {
    PacketG3 g{};
    head(g, 0x30, 255, 0, 0);
    g.rgb1 = {0, 255, 0, 0x77};  // the fourth byte is ignored
    g.rgb2 = {0, 0, 255, 0};
    PacketLG3 l{};
    head(l, 0x58, 1, 2, 3);
    l.rgb1 = {4, 5, 6, 0};
    l.rgb2 = {7, 8, 9, 0};
    DrawRecorder rec;
    draw_g3(&g);
    draw_lg3(&l);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].rs[D3DRENDERSTATE_SHADEMODE], D3DSHADE_GOURAUD);
    EXPECT_EQ(d[0].diffuse(0), 0xFFFF0000u);
    EXPECT_EQ(d[0].diffuse(1), 0xFF00FF00u);
    EXPECT_EQ(d[0].diffuse(2), 0xFF0000FFu);
    EXPECT_EQ(d[1].diffuse(0), 0xFF010203u);
    EXPECT_EQ(d[1].diffuse(2), 0xFF070809u);
}

// ---- Vertex placement ------------------------------------------------------

TEST_F(Drawers, VerticesArePlacedWithTheOffsetInSixteenBits) {
    // Offset and point are added in 16 bits, then scaled by 2 because the 320 x 240 display fills
    // a 640 x 480 target. xy3 gives (100 + 1) * 2 = 202 and (110 + 10) * 2 = 240; xy0 wraps before
    // the scaling, giving -32768 * 2 = -65536.
    g_drawing_offset = {1, 10};
    PacketF4 p{};
    head(p, 0x28, 1, 1, 1);
    p.xy0 = {32767, 0};   // 32767 + 1 wraps to -32768
    p.xy1 = {-1, -10};
    p.xy2 = {0, 5};
    p.xy3 = {100, 110};
    DrawRecorder rec;
    draw_f4(&p);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 1u);
    const TLVertex* v = d[0].vertices.data();
    EXPECT_EQ(v[0].x, -65536.0f);
    EXPECT_EQ(v[0].y, 20.0f);
    EXPECT_EQ(v[1].x, 0.0f);
    EXPECT_EQ(v[1].y, 0.0f);
    EXPECT_EQ(v[2].x, 2.0f);
    EXPECT_EQ(v[3].x, 202.0f);
    EXPECT_EQ(v[3].y, 240.0f);
    for (int i = 0; i < 4; ++i) {
        // The vertices are already in screen space, so depth is fixed at 0 and rhw at 1.
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].rhw, 1.0f);
    }
}

// ---- Texture coordinates of polygons -------------------------------------------

TEST_F(Drawers, PolygonsChooseTheCoordinateTables) {
    // The first table serves a rising coordinate and the second a falling or equal one. In the
    // first case u0 = u1 = 7 gives 2007, while v0 = 0 is below v2 = 1 and gives 1000. One choice
    // per axis holds for the whole polygon, even where a later vertex runs the other way.
    use_marked_uv_tables();
    struct Case {
        const char* name;
        bool quad;
        PacketUV uv[4];
        float want_u[4], want_v[4];
    };
    const Case cases[] = {
        // triangles: U by u0 < u1, V by v0 < v2, for all three vertices
        {"u0 = u1 takes the second table", false, {{7, 0}, {7, 0}, {9, 1}}, {2007, 2007, 2009}, {1000, 1000, 1001}},
        {"u0 < u1 takes the first whatever u2", false, {{10, 5}, {20, 9}, {5, 1}}, {1010, 1020, 1005}, {2005, 2009, 2001}},
        {"v0 < v2 takes the first", false, {{3, 1}, {2, 200}, {1, 2}}, {2003, 2002, 2001}, {1001, 1200, 1002}},
        // quads: both by uv0 against uv3
        {"u0 0 u3 255", true, {{0, 0}, {255, 0}, {0, 255}, {255, 255}}, {1000, 1255, 1000, 1255}, {1000, 1000, 1255, 1255}},
        {"u0 255 u3 0", true, {{255, 255}, {0, 255}, {255, 0}, {0, 0}}, {2255, 2000, 2255, 2000}, {2255, 2255, 2000, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRecorder rec;
        // each texture-coordinate rule twice: flat and gouraud
        auto textured = [&](auto packet, u8 code, auto draw) {
            head(packet, code, 128, 128, 128);
            packet.uv0 = c.uv[0];
            packet.uv1 = c.uv[1];
            packet.uv2 = c.uv[2];
            // Triangle packets have no uv3, so the assignment is compiled just for the packet
            // types that have one.
            if constexpr (requires { packet.uv3; }) packet.uv3 = c.uv[3];
            draw(&packet);
        };
        if (c.quad) {
            textured(PacketFT4{}, 0x2C, draw_ft4);
            textured(PacketGT4{}, 0x3C, draw_gt4);
        } else {
            textured(PacketFT3{}, 0x24, draw_ft3);
            textured(PacketGT3{}, 0x34, draw_gt3);
        }
        const auto draws = rec.draws();
        ASSERT_EQ(draws.size(), 2u);
        for (const DrawCall& d : draws) {
            for (u32 i = 0; i < d.count; ++i) {
                EXPECT_EQ(d.vertices[i].u, c.want_u[i]) << "vertex " << i;
                EXPECT_EQ(d.vertices[i].v, c.want_v[i]) << "vertex " << i;
            }
        }
    }
}

// ---- The subtractive mode ----------------------------------------------------

void expect_invert_pass(const DrawCall& d) {
    // White times INVDESTCOLOR with a zero destination factor replaces a target value D by 255 -
    // D. Inverting, adding S and inverting again leaves 255 - ((255 - D) + S) = D - S. For D = 200
    // and S = 72 the steps are 55, 127 and 128. A sum above 255 saturates in the middle pass, so
    // the result stops at 0.
    for (u32 i = 0; i < d.count; ++i) {
        EXPECT_EQ(d.diffuse(int(i)), 0xFFFFFFFFu);
        EXPECT_EQ(d.specular(int(i)), 0u);
    }
    EXPECT_EQ(d.rs[D3DRENDERSTATE_SPECULARENABLE], 0u);
    EXPECT_EQ(d.tss[D3DTSS_COLOROP], D3DTOP_SELECTARG2);
    EXPECT_EQ(d.tss[D3DTSS_ALPHAOP], D3DTOP_SELECTARG2);
    EXPECT_EQ(d.rs[D3DRENDERSTATE_SRCBLEND], D3DBLEND_INVDESTCOLOR);
    EXPECT_EQ(d.rs[D3DRENDERSTATE_DESTBLEND], D3DBLEND_ZERO);
    EXPECT_EQ(d.rs[D3DRENDERSTATE_ALPHABLENDENABLE], 1u);
}

TEST_F(Drawers, SubtractiveModeDrawsThreePasses) {
    set_mode(2);
    PacketG4 p{};
    head(p, code_of(0x38, true), 10, 20, 30);
    p.rgb1 = {40, 50, 60, 0};
    p.rgb2 = {70, 80, 90, 0};
    p.rgb3 = {100, 110, 120, 0};
    g_polygon_count = 0;
    DrawRecorder rec;
    EXPECT_EQ(draw_g4(&p), 1);
    // A quad counts as two triangles and each of the three passes counts again: 2 * 3 = 6.
    EXPECT_EQ(g_polygon_count, 6u);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 3u);
    for (const DrawCall& pass : d) EXPECT_EQ(pass.count, 4u);
    expect_invert_pass(d[0]);
    // The middle pass adds the vertex colours as given, without doubling: (10, 20, 30) is
    // 0x0A141E.
    EXPECT_EQ(d[1].diffuse(0), 0xFF0A141Eu);
    EXPECT_EQ(d[1].diffuse(3), 0xFF646E78u);
    EXPECT_EQ(d[1].tss[D3DTSS_COLOROP], D3DTOP_SELECTARG2);
    EXPECT_EQ(d[1].rs[D3DRENDERSTATE_SRCBLEND], D3DBLEND_ONE);
    EXPECT_EQ(d[1].rs[D3DRENDERSTATE_DESTBLEND], D3DBLEND_ONE);
    expect_invert_pass(d[2]);
}

// The middle pass is where the textured kinds differ; the inverts around it are the same. A red of
// 200 gives diffuse 0xFF and specular (200 - 128) / 2 = 36 = 0x24; a red of 100 gives 0xC8 and
// specular stays off. FT4 stands apart: it takes the texel's alpha and blends with INVSRCALPHA, so
// that alpha decides how much of the inverted ground stays.
TEST_F(Drawers, SubtractiveSecondPassOfTexturedKinds) {
    set_mode(2);
    struct Case {
        const char* name;
        std::function<u8()> draw;
        u32 colour_op, alpha_op, specular_on, src, dest;
        u32 diffuse0, specular0;
    };
    auto ft3 = [](u8 r, bool raw) {
        return [=] {
            PacketFT3 p{};
            head(p, code_of(0x24, true, raw), r, 64, 64);
            return draw_ft3(&p);
        };
    };
    auto ft4 = [](u8 r, bool raw) {
        return [=] {
            PacketFT4 p{};
            head(p, code_of(0x2C, true, raw), r, 64, 64);
            return draw_ft4(&p);
        };
    };
    // Above 128 the sprite drops its modulation in this pass: diffuse is white in all three
    // channels, though green and blue are 64, and the excess of red arrives as specular.
    auto sprite = [](u8 r) {
        return [=] {
            PacketSprite p{};
            head(p, code_of(0x64, true), r, 64, 64);
            p.wh = {8, 8};
            return draw_sprite(&p);
        };
    };
    const Case cases[] = {
        {"FT3 modulated, a channel above 128", ft3(200, false), D3DTOP_MODULATE, D3DTOP_SELECTARG2, 1, D3DBLEND_ONE,
         D3DBLEND_ONE, 0xFFFF8080, 0xFF240000},
        {"FT3 modulated, none above 128", ft3(100, false), D3DTOP_MODULATE, D3DTOP_SELECTARG2, 0, D3DBLEND_ONE,
         D3DBLEND_ONE, 0xFFC88080, 0},
        {"FT3 raw", ft3(200, true), D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, 0, D3DBLEND_ONE, D3DBLEND_ONE, 0xFFFFFFFF, 0},
        // the flat textured quad's own blend in the second pass
        {"FT4 modulated above 128", ft4(200, false), D3DTOP_MODULATE, D3DTOP_SELECTARG1, 1, D3DBLEND_ONE,
         D3DBLEND_INVSRCALPHA, 0xFFFF8080, 0xFF240000},
        {"FT4 modulated, none above 128", ft4(100, false), D3DTOP_MODULATE, D3DTOP_SELECTARG1, 0, D3DBLEND_ONE,
         D3DBLEND_INVSRCALPHA, 0xFFC88080, 0},
        {"FT4 raw", ft4(200, true), D3DTOP_SELECTARG1, D3DTOP_SELECTARG1, 0, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA,
         0xFFFFFFFF, 0},
        {"SPRITE above 128: texel unchanged plus the excess", sprite(200), D3DTOP_MODULATE, D3DTOP_SELECTARG2, 1,
         D3DBLEND_ONE, D3DBLEND_ONE, 0xFFFFFFFF, 0xFF240000},
        {"SPRITE at most 128", sprite(100), D3DTOP_MODULATE, D3DTOP_SELECTARG2, 0, D3DBLEND_ONE, D3DBLEND_ONE,
         0xFFC88080, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRecorder rec;
        EXPECT_EQ(c.draw(), 1);
        const auto d = rec.draws();
        ASSERT_EQ(d.size(), 3u);
        expect_invert_pass(d[0]);
        expect_invert_pass(d[2]);
        EXPECT_EQ(d[1].tss[D3DTSS_COLOROP], c.colour_op);
        EXPECT_EQ(d[1].tss[D3DTSS_ALPHAOP], c.alpha_op);
        EXPECT_EQ(d[1].rs[D3DRENDERSTATE_SPECULARENABLE], c.specular_on);
        EXPECT_EQ(d[1].rs[D3DRENDERSTATE_SRCBLEND], c.src);
        EXPECT_EQ(d[1].rs[D3DRENDERSTATE_DESTBLEND], c.dest);
        EXPECT_EQ(d[1].diffuse(0), c.diffuse0);
        EXPECT_EQ(d[1].specular(0), c.specular0);
    }
}

// A subtractive flat textured quad takes away its texels times its colour:
// over a grey ground, a quad of white texels with the mask bit (as the white
// shadow table gives them) leaves the ground at colour 0 and takes away half
// of white at 64 and all of it at 128; a raw one takes away all of it. (The
// masked texels' alpha of 1/15 and the 16-bit target between the passes
// make it approximate.)
TEST_F(Drawers, SubtractiveFlatQuadTakesAwayTexelTimesColour) {
    // Each of the 16 palette entries is white with the mask bit, so the zeroed page of 4-bit
    // indices reads as white throughout. A row of 256 texels packs into 64 words.
    const std::vector<u16> white(16, 0xFFFF);
    const u16 clut = load_clut16(white.data(), 0, 480);
    const std::vector<u16> index0(64 * 16, 0);
    // The 2 puts the subtractive mode into the page word, so set_mode is not needed here.
    const u16 page = load_texture_page(index0.data(), 0, 2, 640, 0, 256, 16);
    struct Case {
        u8 grey;
        bool raw;
        // A colour c takes away about 2 * c from the grey of 200: 200 - 64 = 136, 200 - 128 = 72,
        // and 200 - 256 stops at 0. The raw quad ignores its colour of 0 and removes full white.
        int want;
    } cases[] = {{0, false, 200}, {32, false, 136}, {64, false, 72}, {128, false, 0}, {0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.grey) + (c.raw ? " raw" : " modulated"));
        test_support::FrameBuilder s;
        // The ground goes in first because the packets are walked in the order they were added,
        // and the quad must find it already drawn.
        s.add(s.f4({0, 0, 64, 32}, {200, 200, 200, 0}));
        s.add(s.ft4({0, 0, 64, 32}, {0, 0, 63, 15}, {page, clut}, c.grey, true, c.raw));
        s.walk();
        int w = 0, h = 0;
        std::vector<u8> rgb;
        ASSERT_TRUE(test_support::back_buffer_rgb(w, h, rgb));
        const std::size_t middle = (std::size_t(32) * std::size_t(w) + 64) * 3;  // (32, 16) on the 2x target
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(rgb[middle + k], c.want, 16) << "channel " << k;
    }
}

// The gouraud textured kinds turn specular on in the second pass when any
// channel of any vertex colour is above 128, not only the head's.
TEST_F(Drawers, SubtractiveSecondPassOfGouraudKindsLooksAtEveryVertex) {
    // Vertices before the last stay at 128 or below, with the head's red exactly on the limit, so
    // just the last one can turn specular on. The switch looks at the colour itself: 129 turns the
    // state on although its excess, (129 - 128) / 2, rounds down to 0. A green of 200 gives 36 =
    // 0x24 in the green byte.
    set_mode(2);
    struct Case {
        const char* name;
        bool quad;
        PacketRGB last;  // the last vertex's colour; the others are 128 or below
        u32 specular_on, last_specular;
    } cases[] = {
        {"GT3, green of vertex 2", false, {64, 200, 64, 0}, 1, 0xFF002400},
        {"GT3, all at most 128", false, {128, 128, 128, 0}, 0, 0},
        {"GT4, blue of vertex 3", true, {64, 64, 200, 0}, 1, 0xFF000024},
        {"GT4, red of vertex 3 just above", true, {129, 128, 128, 0}, 1, 0xFF000000},
        {"GT4, all at most 128", true, {128, 128, 128, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRecorder rec;
        if (c.quad) {
            PacketGT4 p{};
            head(p, code_of(0x3C, true), 128, 100, 64);
            p.rgb1 = {64, 128, 0, 0};
            p.rgb2 = {0, 0, 128, 0};
            p.rgb3 = c.last;
            EXPECT_EQ(draw_gt4(&p), 1);
        } else {
            PacketGT3 p{};
            head(p, code_of(0x34, true), 128, 100, 64);
            p.rgb1 = {64, 128, 0, 0};
            p.rgb2 = c.last;
            EXPECT_EQ(draw_gt3(&p), 1);
        }
        const auto d = rec.draws();
        ASSERT_EQ(d.size(), 3u);
        EXPECT_EQ(d[1].tss[D3DTSS_COLOROP], D3DTOP_MODULATE);
        EXPECT_EQ(d[1].rs[D3DRENDERSTATE_SPECULARENABLE], c.specular_on);
        EXPECT_EQ(d[1].specular(c.quad ? 3 : 2), c.last_specular);
    }
}

// Without the inverse destination blend the target cannot be inverted, so one draw stands in for
// the three passes. Its factors give S * alpha + D * (1 - S): for untextured kinds an alpha of
// 0x02 adds almost nothing, and the ground is darkened in proportion to the colour rather than
// reduced by it.
TEST_F(DrawersWithoutInvDest, SubtractiveModeFallsBackToOneDraw) {
    set_mode(2);
    PacketG4 g{};
    head(g, code_of(0x38, true), 10, 20, 30);
    g.rgb1 = {40, 50, 60, 0};
    g.rgb3 = {1, 2, 3, 0};
    PacketSprite s{};
    head(s, code_of(0x64, true), 200, 100, 100);
    s.wh = {4, 4};
    PacketLF3 l{};
    head(l, code_of(0x48, true), 5, 6, 7);
    g_polygon_count = 0;
    DrawRecorder rec;
    EXPECT_EQ(draw_g4(&g), 1);
    EXPECT_EQ(draw_sprite(&s), 1);
    EXPECT_EQ(draw_lf3(&l), 1);
    EXPECT_EQ(g_polygon_count, 4u);  // two triangles each for the quad and the sprite
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 3u);
    for (const DrawCall& c : d) {
        EXPECT_EQ(c.rs[D3DRENDERSTATE_SRCBLEND], D3DBLEND_SRCALPHA);
        EXPECT_EQ(c.rs[D3DRENDERSTATE_DESTBLEND], D3DBLEND_INVSRCCOLOR);
        EXPECT_EQ(c.rs[D3DRENDERSTATE_SPECULARENABLE], 0u);
    }
    // untextured: alpha 0x02 with each vertex's own colour
    EXPECT_EQ(d[0].diffuse(0), 0x020A141Eu);
    EXPECT_EQ(d[0].diffuse(1), 0x0228323Cu);
    EXPECT_EQ(d[0].diffuse(3), 0x02010203u);
    EXPECT_EQ(d[0].tss[D3DTSS_COLOROP], D3DTOP_SELECTARG2);
    EXPECT_EQ(d[2].diffuse(2), 0x02050607u);
    EXPECT_EQ(d[2].type, D3DPT_LINESTRIP);
    // textured: the texel colour and alpha
    EXPECT_EQ(d[1].tss[D3DTSS_COLOROP], D3DTOP_SELECTARG1);
    EXPECT_EQ(d[1].tss[D3DTSS_ALPHAOP], D3DTOP_SELECTARG1);
}

// A drawer goes on to the next pass only after exactly D3D_OK, and its return value says whether
// the last result was a success. An HRESULT of 1 is positive and so a success code: it ends the
// line after two passes but still returns 1.
TEST_F(Drawers, AFailedPassEndsTheDrawer) {
    set_mode(2);
    struct Case {
        const char* name;
        bool line;
        u32 failing_pass;  // 0-based
        HResult result;
        u8 want;
    };
    const Case cases[] = {
        {"strip, first pass fails", false, 0, DDERR_GENERIC, 0},
        {"strip, second pass fails", false, 1, DDERR_GENERIC, 0},
        {"line, first pass fails", true, 0, DDERR_GENERIC, 0},
        {"line, a success other than D3D_OK ends with 1", true, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // failing_pass counts DrawPrimitive calls from 0, so a value of 1 lets the first pass
        // through and hits the second.
        d3d_inject_failure(D3DCall::DrawPrimitive, c.failing_pass, c.result);
        DrawRecorder rec;
        u8 got;
        if (c.line) {
            PacketLF4 p{};
            head(p, code_of(0x4C, true), 9, 9, 9);
            got = draw_lf4(&p);
        } else {
            PacketF4 p{};
            head(p, code_of(0x28, true), 9, 9, 9);
            got = draw_f4(&p);
        }
        EXPECT_EQ(got, c.want);
        // The failing call is logged too, so a failure in pass 1 leaves two draws.
        EXPECT_EQ(rec.draws().size(), c.failing_pass + 1);
        // Clearing keeps one case's injection from reaching the next, which uses the same
        // renderer.
        d3d_clear_failures();
    }
}

// ---- bind_texture ------------------------------------------------------------

TEST_F(Drawers, BindTextureSkipsTheSameSurfaceAndAlwaysUnbinds) {
    const VramRect region{0, 0, 256, 256};
    const u16 direct = make_texture_page_word(2, 0, 0, 0);
    // The same region and page word are asked for with two different last arguments to get entries
    // in two formats, since the colour key that bind_texture sets depends on the format: 0x0 and
    // 0x70707 for 1555, 0xF000 twice for 4444.
    TextureCacheEntry* a = texture_cache_direct(&region, direct, 0);
    TextureCacheEntry* b = texture_cache_direct(&region, direct, 2);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->format_slot, kSlot1555);
    ASSERT_EQ(b->format_slot, kSlot4444);
    d3d_log_clear();
    a->frames_unused = b->frames_unused = 7;
    bind_texture(a);
    bind_texture(a);
    EXPECT_EQ(a->frames_unused, 0u);
    bind_texture(b);
    // The repeated bind makes no device call, yet it must put frames_unused back to 0, or an entry
    // bound over and over would look idle.
    b->frames_unused = 7;
    bind_texture(b);
    EXPECT_EQ(b->frames_unused, 0u);
    // Unbinding is not skipped: both calls reach the device, giving two SetTexture lines with
    // null.
    bind_texture(nullptr);
    bind_texture(nullptr);
    const std::string ida = surface_label(a->surface->id()), idb = surface_label(b->surface->id());
    EXPECT_EQ(d3d_log_lines({D3DCall::SetTexture, D3DCall::SetColorKey}),
              (std::vector<std::string>{"SetColorKey(" + ida + ",0x0,0x70707)", "SetTexture(0," + ida + ")",
                                        "SetColorKey(" + idb + ",0xF000,0xF000)", "SetTexture(0," + idb + ")",
                                        "SetTexture(0,null)", "SetTexture(0,null)"}));
    EXPECT_EQ(g_bound_surface, nullptr);

    // a stage emptied behind the renderer's back (a re-created device) gets
    // the texture again
    bind_texture(a);
    // This goes straight to the device, so the renderer's own record of the bound surface still
    // points at a. A skip based on that record alone would leave the next draw without its
    // texture.
    g_d3d_device->set_texture(0, nullptr);
    d3d_log_clear();
    bind_texture(a);
    EXPECT_EQ(d3d_log_lines({D3DCall::SetTexture}), (std::vector<std::string>{"SetTexture(0," + ida + ")"}));
}

// ---- Sprites and tiles -------------------------------------------------------

TEST_F(Drawers, SpriteTextureIndexesBySize) {
    // The left and top edges use the texel number over 255, while the right and bottom edges take
    // the first table at the last covered texel, start + size - 1. For u 32 and width 16 that is
    // texel 47, marked 1047. The index is clamped to 0..255: width 0 at u 0 asks for -1 and gets
    // 0, and 250 + 16 - 1 = 265 gets 255.
    use_marked_uv_tables();
    struct Case {
        const char* name;
        u8 kind;
        PacketUV uv;
        PacketWH wh;
        float u0, u1, v0, v1;
    };
    const float r = 1.0f / 255.0f;
    const Case cases[] = {
        {"SPRITE 16 x 16 at uv 0", 0x64, {0, 0}, {16, 16}, 0.0f, 1015, 0.0f, 1015},
        {"SPRITE16 at uv (32, 64)", 0x7C, {32, 64}, {}, 32 * r, 1047, 64 * r, 1079},
        {"SPRITE8 at uv (32, 64)", 0x74, {32, 64}, {}, 32 * r, 1039, 64 * r, 1071},
        {"SPRITE w 0 at u 0 clamps to texel 0", 0x64, {0, 0}, {0, 1}, 0.0f, 1000, 0.0f, 1000},
        {"SPRITE leaving its page clamps to texel 255", 0x64, {250, 255}, {16, 2}, 250 * r, 1255, 1.0f, 1255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRecorder rec;
        if (c.kind == 0x64) {
            PacketSprite p{};
            head(p, 0x64, 128, 128, 128);
            p.uv = c.uv;
            p.wh = c.wh;
            draw_sprite(&p);
        } else {
            PacketSprite8 p{};
            head(p, c.kind, 128, 128, 128);
            p.uv = c.uv;
            if (c.kind == 0x7C) draw_sprite16(&p);
            else draw_sprite8(&p);
        }
        const auto d = rec.draws();
        ASSERT_EQ(d.size(), 1u);
        const TLVertex* v = d[0].vertices.data();
        EXPECT_FLOAT_EQ(v[0].u, c.u0);
        EXPECT_FLOAT_EQ(v[0].v, c.v0);
        EXPECT_FLOAT_EQ(v[1].u, c.u1);
        EXPECT_FLOAT_EQ(v[1].v, c.v0);
        EXPECT_FLOAT_EQ(v[2].u, c.u0);
        EXPECT_FLOAT_EQ(v[2].v, c.v1);
        EXPECT_FLOAT_EQ(v[3].u, c.u1);
        EXPECT_FLOAT_EQ(v[3].v, c.v1);
    }
}

// Target positions are twice the display ones: the sprite runs from 10 * 2 = 20 to (10 + 16) * 2 =
// 52, with the far edge exclusive. The tile of width 0 is still sent to the device, with its left
// and right edges both at -5 * 2 = -10.
TEST_F(Drawers, RectanglesCoverTheirSize) {
    PacketSprite s{};
    head(s, 0x64, 128, 128, 128);
    s.xy = {10, 20};
    s.wh = {16, 16};
    PacketTile t{};
    head(t, 0x60, 1, 2, 3);
    t.xy = {-5, 0};
    t.wh = {0, 4};  // degenerate: nothing visible
    DrawRecorder rec;
    draw_sprite(&s);
    draw_tile(&t);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 2u);
    const float want[4][2] = {{20, 40}, {52, 40}, {20, 72}, {52, 72}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d[0].vertices[i].x, want[i][0]);
        EXPECT_EQ(d[0].vertices[i].y, want[i][1]);
    }
    EXPECT_EQ(d[1].vertices[0].x, -10.0f);
    EXPECT_EQ(d[1].vertices[1].x, -10.0f);
    EXPECT_EQ(d[1].vertices[3].y, 8.0f);
}

TEST_F(Drawers, OnePixelTileOnA224LineDisplay) {
    renderer_.set_display(320, 224);
    PacketTile1 p{};
    head(p, 0x68, 255, 255, 255);
    DrawRecorder rec;
    EXPECT_EQ(draw_tile1(&p), 1);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 1u);
    const TLVertex* v = d[0].vertices.data();
    EXPECT_EQ(v[0].x, 0.0f);
    EXPECT_EQ(v[0].y, 16.0f);
    EXPECT_EQ(v[3].x, 2.0f);
    EXPECT_EQ(v[3].y, 18.0f);
    // it covers exactly target pixels (0..1, 16..17)
    Surface* back = g_d3dx_context->get_back_buffer(0);
    // 0x7FFF is white in a 16-bit target with 5 bits a channel. The neighbours must stay 0 because
    // the right edge at 2 and the bottom edge at 18 are not filled.
    EXPECT_EQ(back->pixel(0, 16), 0x7FFFu);
    EXPECT_EQ(back->pixel(1, 17), 0x7FFFu);
    EXPECT_EQ(back->pixel(2, 17), 0u);
    EXPECT_EQ(back->pixel(1, 18), 0u);
    EXPECT_EQ(back->pixel(0, 15), 0u);
    back->release();
}

// The cases share one renderer and depend on their order: the raw ones expect the specular state
// that the 200/100/100 case left on, and the last one shows it being turned off again. Moving a
// case changes what the following ones should expect.
TEST_F(Drawers, SpriteColourAbove128TurnsSpecularOn) {
    struct Case {
        const char* name;
        u8 kind;
        u8 r, g, b;
        bool raw;
        u32 specular_state, colour_op, diffuse, specular;
    };
    // Modulated colours are doubled and capped: 200 gives 0xFF plus an excess of 36 = 0x24, and
    // 100 gives 0xC8. SPRITE8 with (64, 0, 128) becomes 0xFF8000FF. A raw SPRITE8 keeps the
    // modulate operation but with white, which leaves the texel unchanged.
    const Case cases[] = {
        {"128 leaves specular off", 0x64, 128, 128, 128, false, 0, D3DTOP_MODULATE, 0xFFFFFFFF, 0},
        {"200/100/100 turns it on", 0x64, 200, 100, 100, false, 1, D3DTOP_MODULATE, 0xFFFFC8C8, 0xFF240000},
        // raw sprites leave the specular state as it was (on, from the case
        // above) and add nothing
        {"raw SPRITE selects the texel", 0x64, 200, 100, 100, true, 1, D3DTOP_SELECTARG1, 0xFFFFFFFF, 0},
        {"raw SPRITE16 selects the texel", 0x7C, 200, 100, 100, true, 1, D3DTOP_SELECTARG1, 0xFFFFFFFF, 0},
        {"raw SPRITE8 modulates with white", 0x74, 200, 100, 100, true, 1, D3DTOP_MODULATE, 0xFFFFFFFF, 0},
        {"SPRITE8 at most 128", 0x74, 64, 0, 128, false, 0, D3DTOP_MODULATE, 0xFF800000 | 0xFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRecorder rec;
        if (c.kind == 0x64) {
            PacketSprite p{};
            head(p, code_of(0x64, false, c.raw), c.r, c.g, c.b);
            p.wh = {4, 4};
            draw_sprite(&p);
        } else {
            PacketSprite8 p{};
            head(p, code_of(c.kind, false, c.raw), c.r, c.g, c.b);
            if (c.kind == 0x7C) draw_sprite16(&p);
            else draw_sprite8(&p);
        }
        const auto d = rec.draws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].rs[D3DRENDERSTATE_SPECULARENABLE], c.specular_state);
        EXPECT_EQ(d[0].rs[D3DRENDERSTATE_SHADEMODE], D3DSHADE_FLAT);
        EXPECT_EQ(d[0].tss[D3DTSS_COLOROP], c.colour_op);
        EXPECT_EQ(d[0].tss[D3DTSS_ALPHAOP], D3DTOP_SELECTARG1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(d[0].diffuse(i), c.diffuse);
            EXPECT_EQ(d[0].specular(i), c.specular);
        }
    }
}

// ---- Lines -------------------------------------------------------------------

// Memory whose second page cannot be read: a packet placed so that its end
// word starts the second page crashes the test if the word is read.
class GuardedPage {
public:
    // Maps two pages in one block and takes away access to the second, so the first byte past
    // page_ faults on a read or a write. The page size comes from the system because protection
    // works on whole pages.
    GuardedPage() {
        page_ = std::size_t(sysconf(_SC_PAGESIZE));
        base_ = static_cast<u8*>(mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~GuardedPage() { munmap(base_, 2 * page_); }
    // Places the packet so that the field at end_offset is the first byte of the guarded page.
    // Fields before it are usable; touching it or what follows faults. The pointer is valid as
    // long as the GuardedPage lives, and packets from the same guard share the end of the first
    // page, so a new one overlaps the last.
    template <class P>
    P* packet_ending_at_guard(std::size_t end_offset) {
        return reinterpret_cast<P*>(base_ + page_ - end_offset);
    }

private:
    u8* base_;
    std::size_t page_;
};

TEST_F(Drawers, PolylinesDrawTheirPointsAsOneStripAndNeverReadTheEndWord) {
    GuardedPage guard;
    PacketLF3* lf3 = guard.packet_ending_at_guard<PacketLF3>(offsetof(PacketLF3, end));
    head(*lf3, 0x48, 255, 0, 0);
    lf3->xy0 = {0, 0};
    lf3->xy1 = {10, 0};
    lf3->xy2 = {10, 10};
    g_polygon_count = 0;
    DrawRecorder rec;
    EXPECT_EQ(draw_lf3(lf3), 1);
    // This packet overwrites lf3 at the end of the same page, so lf3 has to be drawn before this
    // point. Fields not set here may hold what lf3 left, and the checks on this draw look at its
    // type, count and shade mode instead.
    PacketLG4* lg4 = guard.packet_ending_at_guard<PacketLG4>(offsetof(PacketLG4, end));
    head(*lg4, 0x5C, 1, 1, 1);
    lg4->xy3 = {100, 0};
    EXPECT_EQ(draw_lg4(lg4), 1);
    PacketLF2 lf2{};
    head(lf2, 0x40, 1, 1, 1);
    lf2.xy1 = {100, 0};
    EXPECT_EQ(draw_lf2(&lf2), 1);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].type, D3DPT_LINESTRIP);
    EXPECT_EQ(d[0].count, 3u);
    EXPECT_EQ(d[0].vertices[2].x, 20.0f);
    EXPECT_EQ(d[0].vertices[2].y, 20.0f);
    EXPECT_EQ(d[0].rs[D3DRENDERSTATE_SHADEMODE], D3DSHADE_FLAT);
    EXPECT_EQ(d[1].type, D3DPT_LINESTRIP);
    EXPECT_EQ(d[1].count, 4u);
    EXPECT_EQ(d[1].rs[D3DRENDERSTATE_SHADEMODE], D3DSHADE_GOURAUD);
    EXPECT_EQ(d[2].type, D3DPT_LINELIST);
    EXPECT_EQ(d[2].vertices[1].x, 200.0f);
    EXPECT_EQ(g_polygon_count, 0u);  // lines are not triangles
}

// Mode 1 takes one draw and mode 2 takes three, four in all: d[0] is the additive strip, and d[1]
// to d[3] are the invert, add and invert passes. The flat line repeats its head colour, (10, 20,
// 30) = 0x0A141E, at its last point too.
TEST_F(Drawers, SemiPolylinesBlendLikePolygons) {
    PacketLF4 p{};
    head(p, code_of(0x4C, true), 10, 20, 30);
    set_mode(1);
    DrawRecorder rec;
    draw_lf4(&p);
    set_mode(2);
    draw_lf4(&p);
    const auto d = rec.draws();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].diffuse(0), 0xFF0A141Eu);
    EXPECT_EQ(d[0].rs[D3DRENDERSTATE_SRCBLEND], D3DBLEND_ONE);
    EXPECT_EQ(d[0].rs[D3DRENDERSTATE_DESTBLEND], D3DBLEND_SRCALPHA);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(d[i].type, D3DPT_LINESTRIP);
    expect_invert_pass(d[1]);
    EXPECT_EQ(d[2].diffuse(3), 0xFF0A141Eu);
    expect_invert_pass(d[3]);
}

}  // namespace
