// The wire-grid background: its scroll, fade-in, the depth cue of its
// points, the line sets and their link, and the panels' clock and life.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/runtime/random.h"
#include "game/scene/wire_grid.h"
#include "tests/game/scene/scene_fixture.h"

namespace {

using namespace scene_test;

TEST(WireGrid, ScrollKeepsTheLinesInPlace) {
    struct Case {
        i32 component;
        i16 scroll;
    };
    for (const Case& c : {Case{0, 0}, Case{703, 703}, Case{704, -704}, Case{-704, -704}, Case{-705, 703},
                          Case{1408 * 5 + 10, 10}, Case{-1408 * 3 - 10, -10}})
        EXPECT_EQ(grid_scroll(c.component, kGridCell), c.scroll) << c.component;
}

// With a black far colour: the full colour at distance 0, black at the
// radius and beyond; a radius of 0 counts as 1.
TEST(WireGrid, DepthCueByDistance) {
    set_far_color(0, 0, 0);
    const u8 c[4] = {8, 112, 32, 0x5E};
    std::memcpy(&g_geometry_registers.RGBC, c, 4);
    u32 out = 0;
    struct Case {
        i32 a, b, radius;
        u32 colour;
    };
    for (const Case& k : {Case{0, 0, 5632, 0x5E207008u}, Case{3000, 4000 * 4000, 5000, 0x5E000000u},
                          Case{4000, 0, 2000, 0x5E000000u}, Case{1, 0, 0, 0x5E000000u},
                          Case{2816, 0, 5632, 0x5E103804u}}) {
        EXPECT_EQ(depth_cue_colour(nullptr, k.a, k.b, k.radius, &out), k.colour) << k.a << " " << k.radius;
        EXPECT_EQ(out, k.colour);
    }
}

class WireGridDraw : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        saved_panels_on_ = g_grid_panels_on;
        g_grid_panels_on = 0;
        grid_lines_init(&g_grid);
        g_grid.width = kGridWidth;
        g_grid.radius = kGridFadeRadius;
        g_grid.colour = 8 | 112 << 8 | 32 << 16;
        g_grid.scroll[0] = g_grid.scroll[1] = g_grid.scroll[2] = 0;
        grid_panels_init(g_grid_panels);
        g_camera_state = CameraState{};
        g_camera_rotation = kIdentity;
    }
    void TearDown() override {
        g_grid_panels_on = saved_panels_on_;
        SceneTest::TearDown();
    }
    u8 saved_panels_on_ = 0;
};

// Three groups of 49 lines of 7 points, two poly-lines a line, behind the
// set's draw-mode packet; the set goes in front of the entry's contents.
TEST_F(WireGridDraw, LinesAreLinkedAsOneSet) {
    load_view(0, 0, 8000);
    g_grid.lines[1][0].xy0 = ScreenXY{5, 6};
    ot_add_packet(&ot_[1], alloc<u32>(4));
    const u32 before = ot_[1];
    grid_draw(&g_grid, 1);
    const PacketLG4* set = g_grid.lines[0];
    EXPECT_EQ(ot_[1], addr32(g_grid.modes[0]));
    EXPECT_EQ(g_grid.modes[0][1], 0xE1000420u);
    EXPECT_EQ(g_grid.modes[0][0], addr32(&set[0]));
    EXPECT_EQ(set[kGridPackets - 1].tag, before);
    EXPECT_EQ(set[0].tag, addr32(&set[1]));
    EXPECT_EQ(linked(ot_).size(), 1 + kGridPackets + 1);
    // The first line runs along x through records 0..6; the first of the
    // y group (line 49) through records 0, 7, ..., 42; of z (line 98)
    // through 0, 49, ..., 294.
    auto xy = [](u32 record) { return ScreenXY::from_packed(g_grid.vertices[record].xy); };
    EXPECT_EQ(set[0].xy0, xy(0));
    EXPECT_EQ(set[0].xy3, xy(3));
    EXPECT_EQ(set[1].xy0, xy(3));
    EXPECT_EQ(set[1].xy3, xy(6));
    EXPECT_EQ(set[2 * 49 + 1].xy1, xy(28));
    EXPECT_EQ(set[2 * 98 + 1].xy3, xy(294));
    EXPECT_EQ(set[0].code, 0x5E);
    EXPECT_EQ(set[1].code, 0x5E);
    // The other buffer's set is left as it was.
    EXPECT_EQ(g_grid.lines[1][0].xy0, (ScreenXY{5, 6}));
}

// The centre vertex is nearest the lattice's centre: the full colour;
// the corners lie beyond the fade radius: black.
TEST_F(WireGridDraw, PointsFadeWithDistance) {
    load_view(0, 0, 8000);
    g_grid.scroll[0] = g_grid.scroll[1] = g_grid.scroll[2] = 0;
    grid_vertices_project(&g_grid);
    EXPECT_EQ(g_grid.vertices[49 * 3 + 7 * 3 + 3].colour & 0xFFFFFF, 8u | 112u << 8 | 32u << 16);
    EXPECT_EQ(g_grid.vertices[0].colour & 0xFFFFFF, 0u);
    EXPECT_EQ(g_geometry_registers.RFC, i32(16 * (g_fog_colour & 0xFF))) << "far colour restored";
}

TEST_F(WireGridDraw, FadeInOver300Frames) {
    GridClock clock;
    g_grid.colour = 0x123456;
    for (int frame = 0; frame <= 310; ++frame) {
        grid_frame(&clock);
        if (frame == 0) {
            EXPECT_EQ(g_grid.colour, 0u);
            EXPECT_EQ(g_grid.radius, 0);
        }
        if (frame == 150) {
            EXPECT_GT(g_grid.radius, 1000);
            EXPECT_LT(g_grid.radius, 5632);
        }
        if (frame >= 300) {
            EXPECT_EQ(g_grid.colour, 8u | 112u << 8 | 32u << 16) << frame;
            EXPECT_EQ(g_grid.radius, 5632) << frame;
        }
        clear_tables();
    }
    EXPECT_EQ(clock.c, -2400) << "the panel clock runs only with the panels on";
}

TEST(WireGridPanels, TheFirstSpawnComesAtFrame304) {
    GridClock k;
    std::vector<i32> due;
    for (; k.f < 460; ++k.f, k.c += 8)
        if (grid_panel_due(k)) due.push_back(k.f);
    ASSERT_GE(due.size(), 3u);
    EXPECT_EQ(due[0], 304);
    EXPECT_EQ(due[1], 312);
    // From c = 1200 (frame 450) two of each eight frames qualify.
    EXPECT_EQ(due.back(), 457);
    // From c = 9600 on every frame.
    k.c = 9608;
    k.f = 5;
    EXPECT_TRUE(grid_panel_due(k));
}

// A panel aged 63 is drawn; at 64 it is freed without drawing.
TEST_F(WireGridDraw, PanelsLive64Frames) {
    load_view();
    library_srand(3);
    const LongVector centre{0, 0, 4000};
    grid_panel_spawn(g_grid_panels, centre);
    GridPanel& p = g_grid_panels[0];
    ASSERT_EQ(p.age, 0);
    EXPECT_EQ(p.position.x % kGridCell, 0);
    EXPECT_EQ(p.position.z % kGridCell, 0);
    // Its corners are a 1408 square with its midpoints and centre.
    EXPECT_EQ(p.vertices[4].x, (p.vertices[0].x + p.vertices[2].x + p.vertices[6].x + p.vertices[8].x) / 4);
    g_world_eye_matrix = kIdentity;
    g_world_eye_matrix.t[2] = 3000;
    p.position = {0, 0, 0};
    p.age = 63;
    grid_panels_draw(g_grid_panels, centre);
    EXPECT_EQ(at_entry(ot_, 4095).size(), 4u);
    EXPECT_EQ(p.age, 64);
    clear_tables();
    grid_panels_draw(g_grid_panels, centre);
    EXPECT_TRUE(linked(ot_).empty());
    EXPECT_EQ(p.age, kGridPanelFree);
    // With every panel busy a spawn is dropped.
    for (GridPanel& q : g_grid_panels) q.age = 5;
    grid_panel_spawn(g_grid_panels, centre);
    for (GridPanel& q : g_grid_panels) EXPECT_EQ(q.age, 5);
}

}  // namespace
