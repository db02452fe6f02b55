// The flat types: the tile's blend modes and entry, the wedge's spread,
// the halo's segments and its failed allocations.
#include <gtest/gtest.h>

#include "game/render/rotation.h"
#include "game/scene/effects/fx_flat.h"
#include "tests/game/scene/effects_fixture.h"

namespace {

using namespace fx_test;

using Flat = FxTest;

// The top byte's low two bits become bits 5-6 of the draw-mode word; an
// entry outside the table is taken as its nearer end.
TEST_F(Flat, TileBlendModeAndEntry) {
    struct Case {
        u8 top;
        i16 entry;
        u32 mode_word;
        i32 linked_at;
    };
    const Case cases[] = {
        {0x00, 1, 0xE1000400u, 1},      {0x01, 1, 0xE1000420u, 1},   {0x02, 4095, 0xE1000440u, 4095},
        {0x63, 0, 0xE1000460u, 0},      {0x01, 5000, 0xE1000420u, 4095}, {0x01, -7, 0xE1000420u, 0},
    };
    for (const Case& c : cases) {
        clear_table();
        auto* w = work_of<FxTileWork>(kFxTile);
        w->origin = make(FxTileOrigin{10, 20, c.entry});
        w->rect = make(FxTileRect{-160, -120, 320, 240});
        auto* colors = alloc<u32>(2);
        colors[1] = u32(c.top) << 24 | 0x203040u;
        w->colors = colors;
        ASSERT_EQ(fx_tile_init(w), 1u);
        g_packet_buffer_index = 1;
        fx_tile_draw(w);
        const FxModeTile& p = w->packets[1];
        EXPECT_EQ(linked(), (std::vector<Linked>{{c.linked_at, addr32(&p.mode)}, {c.linked_at, addr32(&p.prim)}}))
            << c.entry;
        EXPECT_EQ(p.mode.mode, c.mode_word) << int(c.top);
        EXPECT_EQ(word_at(&p.prim, 4), 0x62203040u) << "the code stays";
        EXPECT_EQ(p.prim.xy, (ScreenXY{-150, -100}));
        EXPECT_TRUE(p.prim.wh.w == 320 && p.prim.wh.h == 240);
    }
}

// Radius 100 at depth 176 (or 50 when scaled at depth 352, the bias not
// counted), direction a = 1024; the spread b = 0 and b = 2048 make the two
// outer vertices coincide.
TEST_F(Flat, WedgeSpread) {
    struct Case {
        i32 z;
        u16 scale;
        u16 spread;
        i32 r;
    };
    const Case cases[] = {{704, 0, 512, 100}, {704, 0, 0, 100}, {704, 0, 2048, 100}, {1408, 1, 512, 50}};
    for (const Case& c : cases) {
        clear_table();
        auto* w = work_of<FxWedgeWork>(kFxWedge);
        w->position = make(at(0, 0, c.z));
        w->radius = make(i32(100));
        auto* angles = alloc<u16>(2);
        angles[0] = 1024 + 4096;  // masked to 12 bits
        angles[1] = c.spread;
        w->angles = angles;
        auto* colors = alloc<u32>(4);
        colors[0] = 0x02FF0000u;
        colors[2] = 0x000000FFu;
        w->colors = colors;
        w->scale_by_depth = c.scale;
        w->depth_bias = make(i32(-100));
        ASSERT_EQ(fx_wedge_init(w), 1u);
        fx_wedge_draw(w);
        const PacketG3& t = w->packets[0].prim;
        const ScreenXY p = project(0, 0, c.z).xy;
        auto outer = [&](i32 angle) {
            const SinCos& sc = g_sincos_table[angle & 0xFFF];
            return ScreenXY{i16(p.x + ((sc.cos * c.r) >> 12)), i16(p.y + ((sc.sin * c.r) >> 12))};
        };
        EXPECT_EQ(at_entry((c.z / 4 - 100) >> 2).size(), 2u) << c.z;
        EXPECT_EQ(t.xy0, p);
        EXPECT_EQ(t.xy1, outer(1024 + c.spread)) << c.spread;
        EXPECT_EQ(t.xy2, outer(1024 - c.spread)) << c.spread;
        EXPECT_EQ(t.xy1 == t.xy2, c.spread == 0 || c.spread == 2048);
        EXPECT_EQ(word_at(&t, 4), 0x32FF0000u);
        EXPECT_TRUE(t.rgb1.b == 0 && t.rgb1.r == 0xFF && t.rgb2.r == 0xFF);
        EXPECT_EQ(w->packets[0].mode.mode, 0xE1000440u);
    }
}

class Halo : public FxTest {
protected:
    FxHaloWork* halo(i16 n) {
        auto* w = work_of<FxHaloWork>(kFxHalo);
        w->position = make(at(0, 0, 704));
        auto* radii = alloc<i32>(2);
        radii[0] = 4096;
        radii[1] = 4096;
        w->radii = radii;
        auto* colors = alloc<u32>(6);
        colors[0] = 0x01FFFFFFu;
        colors[2] = 0x00808080u;
        colors[4] = 0x000000FFu;
        w->colors = colors;
        w->segments = n;
        EXPECT_EQ(fx_halo_init(w), 1u);
        return w;
    }
};

// Segment i at angle i x 4096 / n (truncated): rim point P + (cos, sin) x r0,
// each triangle and quad pushed once both rim points are known, behind the
// draw-mode packet.
TEST_F(Halo, Segments) {
    auto* w = halo(3);
    fx_halo_draw(w);
    const ScreenXY p = project(0, 0, 704).xy;
    const i32 angles[3] = {0, 1365, 2730};
    for (int i = 0; i < 3; ++i) {
        const SinCos& sc = g_sincos_table[angles[i]];
        const ScreenXY rim{i16(p.x + sc.cos), i16(p.y + sc.sin)};
        EXPECT_EQ(w->disc[2 * i].xy0, rim) << i;
        EXPECT_EQ(w->disc[2 * ((i + 2) % 3)].xy1, rim) << i;
        EXPECT_EQ(w->disc[2 * i].xy2, p);
        EXPECT_EQ(w->ring[2 * i].xy2, (ScreenXY{i16(p.x + 2 * sc.cos), i16(p.y + 2 * sc.sin)})) << i;
    }
    std::vector<u32> expected{addr32(&w->modes[0])};
    for (int i = 2; i >= 0; --i) {
        expected.push_back(addr32(&w->ring[2 * i]));
        expected.push_back(addr32(&w->disc[2 * i]));
    }
    EXPECT_EQ(at_entry(44), expected);
    EXPECT_EQ(w->modes[0].mode, 0xE1000420u);
    EXPECT_EQ(word_at(&w->ring[0], 4), 0x3A0000FFu);
    EXPECT_EQ(word_at(&w->ring[0], 28), 0u) << "the outer edge is black";
}

TEST_F(Halo, FewSegments) {
    auto* none = halo(0);
    fx_halo_draw(none);
    EXPECT_EQ(linked(), (std::vector<Linked>{{44, addr32(&none->modes[0])}})) << "n = 0: the draw-mode packet alone";
    clear_table();
    auto* one = halo(1);
    fx_halo_draw(one);
    EXPECT_EQ(linked().size(), 3u);
    EXPECT_EQ(one->disc[0].xy0, one->disc[0].xy1) << "one degenerate triangle";
}

// A failed allocation ends init with 0; the blocks it got stay for the term.
TEST_F(Halo, FailedAllocationsAreFreedByTheTerm) {
    for (int got = 0; got < 3; ++got) {
        auto* w = work_of<FxHaloWork>(kFxHalo);
        w->segments = 4;
        w->colors = alloc<u32>(6);
        const int live = g_alloc_live;
        g_alloc_successes = got;
        g_alloc_failures = 1;
        EXPECT_EQ(fx_halo_init(w), 0u) << got;
        EXPECT_EQ(g_alloc_live, live + got);
        fx_halo_term(w);
        EXPECT_EQ(g_alloc_live, live);
        w->disc = nullptr;
        w->modes = nullptr;
        w->ring = nullptr;
    }
}

}  // namespace
