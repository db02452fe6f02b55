// The tunnel background: its depth tables, the near quads' split and cut,
// the palette drift, the camera's place on the path, the back colour and
// the eased approach it moves by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/runtime/random.h"
#include "game/scene/launch_flight.h"
#include "game/scene/tunnel.h"
#include "tests/game/scene/scene_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using namespace scene_test;

TEST(EaseToward, ApproachesAndArrives) {
    struct Case {
        i32 value, velocity, target, divisor, minimum, smoothing;
        i32 value_after, velocity_after, result;
    };
    const Case cases[] = {
        // Upward: desired 100 / 4 + 2 = 27, velocity 0 + 27 / 2 = 13.
        {0, 0, 100, 4, 2, 2, 13, 13, 0},
        // Held to the desired velocity once past it.
        {0, 50, 100, 4, 2, 2, 27, 27, 0},
        // Passing the target: set to it, velocity 0.
        {99, 10, 100, 4, 2, 1, 100, 0, 1},
        // Landing exactly on it is not an arrival.
        {90, 0, 100, 1, 0, 1, 100, 10, 0},
        // At the target the minimum step carries it past: an arrival.
        {100, 0, 100, 4, 2, 1, 100, 0, 1},
        // Downward: desired -100 / 4 - 2 = -27, velocity -27 / 2 = -13.
        {100, 0, 0, 4, 2, 2, 87, -13, 0},
        {1, -10, 0, 4, 2, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        i32 value = c.value, velocity = c.velocity;
        EXPECT_EQ(ease_toward(&value, &velocity, c.target, c.divisor, c.minimum, c.smoothing), c.result)
            << c.value << " -> " << c.target;
        EXPECT_EQ(value, c.value_after) << c.value << " -> " << c.target;
        EXPECT_EQ(velocity, c.velocity_after) << c.value << " -> " << c.target;
    }
}

TEST(TunnelTables, TwoSidedDepthTable) {
    std::vector<u16> t(1024);
    bg_tunnel_depth_table(176, 2224, 28672, 45056, t.data());
    struct Case {
        u32 entry;
        u16 factor;
    };
    // Entry i stands for depth 64 i.
    for (const Case& c : {Case{0, 4096}, Case{2, 4096}, Case{3, 4064}, Case{34, 96}, Case{35, 0}, Case{447, 0},
                          Case{448, 0}, Case{449, 16}, Case{703, 4080}, Case{704, 4096}, Case{1023, 4096}})
        EXPECT_EQ(t[c.entry], c.factor) << c.entry;

    // The far rewrite leaves the entries before its start.
    std::vector<u16> a(t), b(1024, 7);
    bg_tunnel_depth_table_far(16384, 19000, 16384, a.data(), b.data());
    for (const Case& c : {Case{3, 4064}, Case{255, 0}, Case{256, 0}, Case{270, 1402}, Case{296, 4008},
                          Case{297, 4096}, Case{1023, 4096}})
        EXPECT_EQ(a[c.entry], c.factor) << c.entry;
    EXPECT_EQ(b[255], 7);
    EXPECT_EQ(b[270], 1402);

    // Crossed bounds are put in order; a divisor of 0 is taken as 1.
    bg_tunnel_depth_table(640, 0, 1280, 1280, t.data());
    EXPECT_EQ(t[9], 4096);
    EXPECT_EQ(t[10], 0);
    EXPECT_EQ(t[19], 0);
    EXPECT_EQ(t[20], 4096);
}

class Tunnel : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        set_projection_distance(176);
        g_tunnel_fast = 0;
        bg_tunnel_init(&g_tunnel);
    }
    void TearDown() override {
        g_tunnel_fast = 0;
        SceneTest::TearDown();
    }
    // Sections n = 0.. from the newest back: the first `visible` at depth
    // d (all their points at the section's place), the rest far behind.
    void place_sections(u32 visible, i32 d) {
        for (u32 n = 0; n < kTunnelSections; ++n) {
            TunnelSection& s = g_tunnel.sections[(g_tunnel.newest_section + kTunnelSections - n) % kTunnelSections];
            s.position = {0, 0, n < visible ? d : -100000};
            for (ShortVector& p : s.points) p = {0, 0, 0, 0};
        }
    }
};

// Quads nearer than average depth 22 are left out; nearer than 1280 they
// are split in four, for the first 72 of a frame.
TEST_F(Tunnel, NearQuadsAreSplitWhileTheBudgetLasts) {
    struct Case {
        i32 depth;        // of every point: the quads' average depth is a quarter of it
        u32 linked;
    };
    const Case cases[] = {{87, 0}, {88, 12 * 4}, {5116, 12 * 4}, {5120, 12}};
    for (const Case& c : cases) {
        clear_tables();
        place_sections(2, c.depth);
        bg_tunnel_draw(&g_tunnel);
        EXPECT_EQ(linked(ot_).size(), c.linked) << c.depth;
    }
    // Seven pairs of near sections: 72 split, the 73rd quad onward whole.
    clear_tables();
    place_sections(8, 400);
    bg_tunnel_draw(&g_tunnel);
    EXPECT_EQ(linked(ot_).size(), 72u * 4 + 12);
    const u32 seventh_slot = (g_tunnel.newest_slot + kTunnelSlots - 6) % kTunnelSlots;
    const std::vector<u32> at = at_entry(ot_, 25);
    EXPECT_NE(std::find(at.begin(), at.end(), addr32(&g_tunnel.packets[0][seventh_slot][0])), at.end());
}

TEST_F(Tunnel, TheDeepestSectionDepthIsReturned) {
    place_sections(3, 9000);
    g_tunnel.sections[(g_tunnel.newest_section + kTunnelSections - 20) % kTunnelSections].position.z = 30000;
    EXPECT_EQ(bg_tunnel_draw(&g_tunnel), 30000);
}

// A new palette every 32 sections, or every 6 when following fast.
TEST_F(Tunnel, PalettesDriftFasterWhenFollowingFast) {
    for (u8 fast : {0, 1}) {
        g_tunnel_fast = fast;
        g_tunnel.blend_phase = 0;
        g_tunnel.palette_from = 0;
        g_tunnel.palette_to = 1;
        u32 steps = 0;
        ASSERT_TRUE(test_support::wait_for("the next palette", 100, [] { return g_tunnel.palette_to != 1; }, [&] {
            bg_tunnel_palette_step(&g_tunnel);
            ++steps;
        }));
        EXPECT_EQ(steps, fast ? 6u : 32u);
        EXPECT_EQ(g_tunnel.palette_from, 1);
    }
    // After the seventh palette the first comes back.
    g_tunnel.palette_to = 6;
    g_tunnel.blend_phase = 4095;
    bg_tunnel_palette_step(&g_tunnel);
    EXPECT_EQ(g_tunnel.palette_to, 0);
}

TEST(TunnelPalettes, BlendPerChannel) {
    const u16 a[16] = {0x8000 | 31 | 0 << 5 | 10 << 10};
    const u16 b[16] = {0 | 31 << 5 | 20 << 10};
    u16 out[16];
    bg_tunnel_palette_blend(a, b, 2048, out);
    EXPECT_EQ(out[0], 0x8000 | 15 | 15 << 5 | 15 << 10);
    bg_tunnel_palette_blend(a, b, 0, out);
    EXPECT_EQ(out[0], a[0]);
}

// The camera sits 72 path points behind the head; a black section colour
// gives the back colour (1280, 1280, 1280).
TEST_F(Tunnel, TheCameraFollowsTheHead) {
    const CameraState saved = g_camera_state;
    for (TunnelPathPoint& p : g_tunnel.path) p = {};
    g_tunnel.path[28] = {100, -200, 300, 0, 0};
    g_tunnel.head_index = 99;  // the frame pushes the head to 100
    g_tunnel.retarget_counter = 0;
    g_tunnel.section_counter = 0;
    for (u32& c : g_tunnel.colours) c = 0;
    bg_tunnel_frame(&g_tunnel);
    EXPECT_EQ(g_tunnel.head_index, 100);
    EXPECT_EQ(g_camera_state.position[0], 3200);
    EXPECT_EQ(g_camera_state.position[1], -6400);
    EXPECT_EQ(g_camera_state.position[2], 9600);
    EXPECT_EQ(g_back_colour_world[0], 1280 * 6144 / 4096);
    EXPECT_EQ(g_back_colour_world[2], 1280 * 6144 / 4096);
    g_camera_state = saved;
}

TEST_F(Tunnel, HeadingTargetsStayWithinReach) {
    library_srand(5);
    for (int n = 0; n < 300; ++n) {
        g_tunnel.retarget_counter = 200;
        bg_tunnel_frame(&g_tunnel);
        for (u32 k = 0; k < 3; ++k) {
            const i32 delta = (g_tunnel.heading_target[k] - (g_tunnel.heading[k] - g_tunnel.heading_velocity[k])) >> 16;
            EXPECT_LE(std::abs(delta), 3070) << n << " " << k;
        }
    }
}

}  // namespace
