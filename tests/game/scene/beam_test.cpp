// The beam: the span of steps drawn, its head, body and tail textures, the
// ends on one line of sight, colours, and ends too far apart for 32 bits.
#include <gtest/gtest.h>

#include "game/scene/effects/fx_beam.h"
#include "tests/game/scene/effects_fixture.h"

namespace {

using namespace fx_test;

struct Owner {
    BeamEnds ends;
    BeamSpan span;
    u32 colors[2];
    TextureRect rects[3];  // head, body, tail
    Ptr32<const TextureRect> textures[3];
    u32 flags;
};

class Beam : public FxTest {
protected:
    // From view point (-200, 0, 1000) to (200, 0, 1000): across the screen,
    // at depth index 250; a half-width of 2048 is 6 pixels either side.
    FxBeamWork* beam(Owner* o, u8 count) {
        o->ends.start = at(-200, 0, 1000);
        o->ends.end = at(200, 0, 1000);
        o->span = {2048, 0, i16(count - 1)};
        o->colors[0] = 0x2E0000FFu;
        o->colors[1] = 0x2E00FF00u;
        for (u16 k = 0; k < 3; ++k) {
            o->rects[k] = {0x2F, 0x4850, u16(10 * k + 1), 128, u16(10 * k + 5), 159};
            o->textures[k] = &o->rects[k];
        }
        auto* w = work_of<FxBeamWork>(kFxBeam);
        w->ends = &o->ends;
        w->span = &o->span;
        w->colors = o->colors;
        w->textures = o->textures;
        w->flags = &o->flags;
        w->count = count;
        EXPECT_EQ(fx_beam_init(w), 1u);
        return w;
    }
    static u8* quad(FxBeamWork* w, u32 buffer, u32 i) { return w->block.get() + 40 * (w->count * buffer + i); }
};

// Which quads a span links (packet i of the half is segment first + i), and
// the texture each takes: 'h'ead, 'b'ody, 't'ail (by its u0 at +12).
TEST_F(Beam, SpansOfSteps) {
    struct Case {
        i16 first, last;
        const char* textures;  // of packets 0, 1, ... ; empty: nothing drawn
    };
    const Case cases[] = {
        {0, 1, "ht"}, {0, 3, "hbbt"}, {1, 3, "hbt"}, {2, 3, "ht"},
        {0, 0, ""}, {2, 1, ""}, {-1, 2, ""}, {0, 4, ""},
    };
    const u8 u0_of[3] = {1, 11, 21};
    for (const Case& c : cases) {
        clear_table();
        Owner* o = alloc<Owner>();
        auto* w = beam(o, 4);
        o->span.first = c.first;
        o->span.last = c.last;
        fx_beam_draw(w);
        const std::string textures(c.textures);
        ASSERT_EQ(at_entry(62).size(), textures.size()) << c.first << ".." << c.last;
        EXPECT_EQ(linked().size(), textures.size());
        for (u32 i = 0; i < textures.size(); ++i) {
            const int k = textures[i] == 'h' ? 0 : textures[i] == 'b' ? 1 : 2;
            EXPECT_EQ(quad(w, 0, i)[12], u0_of[k]) << c.first << ".." << c.last << " packet " << i;
        }
    }
}

// The whole beam ends on the end point's projection, its edges 6 pixels
// above and below; each edge is shared by the quads on either side. With
// FX_FLAG_WORLD the world eye (offset 100 units left) places it.
TEST_F(Beam, WholeBeamRunsFromEndToEnd) {
    g_world_eye_matrix.t[0] = -100;
    for (const u32 flags : {0u, FX_FLAG_WORLD}) {
        Owner* o = alloc<Owner>();
        auto* w = beam(o, 4);
        o->flags = flags;
        fx_beam_draw(w);
        const i32 x = flags ? -100 : 0;
        const ScreenXY start = project(x - 200, 0, 1000).xy, end = project(x + 200, 0, 1000).xy;
        EXPECT_EQ(xy_at(quad(w, 0, 0), 8), (ScreenXY{start.x, i16(start.y - 6)})) << flags;
        EXPECT_EQ(xy_at(quad(w, 0, 0), 16), (ScreenXY{start.x, i16(start.y + 6)})) << flags;
        EXPECT_EQ(xy_at(quad(w, 0, 3), 24), (ScreenXY{end.x, i16(end.y - 6)})) << flags;
        EXPECT_EQ(xy_at(quad(w, 0, 3), 32), (ScreenXY{end.x, i16(end.y + 6)})) << flags;
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(word_at(quad(w, 0, i), 24), word_at(quad(w, 0, i + 1), 8)) << i;
    }
}

TEST_F(Beam, EndsOnOneLineOfSightDrawNothing) {
    Owner* o = alloc<Owner>();
    auto* w = beam(o, 4);
    o->ends.start = at(40, 30, 500);
    o->ends.end = at(80, 60, 1000);
    o->flags = FX_FLAG_COLORS;
    o->colors[0] = 0x2E123456u;
    fx_beam_draw(w);
    EXPECT_TRUE(linked().empty());
    EXPECT_EQ(word_at(quad(w, 0, 0), 4), 0x2E0000FFu) << "no colours either";
}

TEST_F(Beam, ColoursOfTheCurrentBufferOnly) {
    Owner* o = alloc<Owner>();
    auto* w = beam(o, 4);
    o->span = {2048, 1, 3};
    o->colors[1] = 0x2E0A0B0Cu;
    fx_beam_draw(w);
    g_packet_buffer_index = 1;
    fx_beam_draw(w);
    EXPECT_EQ(word_at(quad(w, 1, 0), 4), 0x2E0000FFu) << "flag clear: the colour preset at init";
    o->flags = FX_FLAG_COLORS;
    fx_beam_draw(w);
    for (u32 i = 0; i < 4; ++i) {
        EXPECT_EQ(word_at(quad(w, 1, i), 4), i < 3 ? 0x2E0A0B0Cu : 0x2E0000FFu) << "packets 0..last - first";
        EXPECT_EQ(word_at(quad(w, 0, i), 4), 0x2E0000FFu);
    }
}

// Ends 2^31 world units apart and seen 2^37 / 100 apart on screen: the
// middle step still lies halfway and the band still runs across the beam
// (the steps and the screen direction are worked out in 64 bits). Both ends
// are off screen, so only the middle edge is written and nothing is linked.
TEST_F(Beam, EndsTooFarApartFor32Bits) {
    Owner* o = alloc<Owner>();
    auto* w = beam(o, 2);
    o->ends.start = at(-(1 << 25), 0, 100);
    o->ends.end = at(1 << 25, 0, 100);
    o->span = {2048, 0, 1};
    fx_beam_draw(w);
    EXPECT_TRUE(linked().empty());
    const ScreenXY middle = project(0, 0, 100).xy;
    EXPECT_EQ(xy_at(quad(w, 0, 1), 8), (ScreenXY{middle.x, i16(middle.y - 57)})) << "-(176 x 2048 / 25) >> 8";
}

// With a projection distance of 4 a point at depth 3 projects but has depth
// index 0: its step counts as failed.
TEST_F(Beam, StepsAtDepthIndexZeroFail) {
    Owner* o = alloc<Owner>();
    auto* w = beam(o, 2);
    set_projection_distance(4);
    o->ends.start = at(-1, 0, 3);
    o->ends.end = at(1, 0, 3);
    o->span = {2048, 0, 1};
    fx_beam_draw(w);
    EXPECT_TRUE(linked().empty());
}

}  // namespace
