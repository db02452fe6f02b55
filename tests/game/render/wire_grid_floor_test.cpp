// The wire-grid floor: its lattice snapping, point culling, depth entries,
// colours and the level's pulse and fade.
#include <gtest/gtest.h>

#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/render/wire_grid_floor.h"
#include "game/runtime/display.h"
#include "tests/game/render/render_fixture.h"

using render_test::Words;

namespace {

TEST(WireGridFloor, CameraSnapsToTheNearestMultipleOf8192) {
    struct Case {
        i32 camera, snapped;
    };
    for (Case c : {Case{4095, 0}, Case{4096, 8192}, Case{-4096, 0}, Case{-4097, -8192}, Case{12287, 8192}})
        EXPECT_EQ(wire_grid_snap(c.camera), c.snapped) << c.camera;
}

TEST(WireGridFloor, InitialisedPacketsAndState) {
    g_wire_grid.level = 3;
    EXPECT_EQ(wire_grid_init(), 1);
    EXPECT_EQ(g_wire_grid.mode, 1);
    EXPECT_EQ(g_wire_grid.level, 16);
    EXPECT_EQ(g_wire_grid.step, 1);
    const WireGridCross& cross = g_wire_grid.crosses[31][1][3];
    EXPECT_EQ(cross.lines[1].code, 0x42) << "line, semi-transparent";
    EXPECT_EQ(cross.mode[1], 0xE1000400u | 32) << "page 32: additive";
    EXPECT_EQ(g_wire_grid_points[5][0], 1024);
    EXPECT_EQ(g_wire_grid_points[5][1], 0) << "odd rows offset by 1024";
    EXPECT_EQ(g_wire_grid_points[12][1], -3072);
}

// A point of block 0 (row 0, column 0: (0, -3072, -2048)) placed at view
// (0, 0, depth) with an identity rotation.
struct Block {
    Block() : ot(4096) {
        render_test::load_view(0, 0, 0);
        wire_grid_init();
        g_current_ot = ot.p;
        g_packet_buffer_index = 1;
    }
    ~Block() {
        g_current_ot = nullptr;
        g_packet_buffer_index = 0;
    }
    void draw(i32 depth, i16 level = 16) {
        std::memset(ot.p, 0, 4096 * 4);
        const i32 origin[3] = {0, 3072, depth + 2048};
        wire_grid_draw_block(0, origin, level);
    }
    const WireGridCross& cross() const { return g_wire_grid.crosses[0][1][0]; }
    // The entry holding point 0's cross, or -1.
    i32 entry() const {
        for (u32 e = 0; e < 4096; ++e)
            for (u32 a = ot.p[e]; a; a = *from32<u32>(a))
                if (a == addr32(&cross().lines[0])) return i32(e);
        return -1;
    }
    Words ot;
};

TEST(WireGridFloor, PointsBetweenTheViewDepthsAreDrawn) {
    Block b;
    struct Case {
        i32 depth, entry;
    };
    // d = (depth >> 2) - 256, at least 4; entry d >> 2.
    for (Case c : {Case{175, -1}, Case{176, 1}, Case{1000, 1}, Case{4000, 186}, Case{10880, 616}, Case{10881, -1}}) {
        b.draw(c.depth);
        EXPECT_EQ(b.entry(), c.entry) << c.depth;
    }
    // The draw mode comes first in the entry, then the second line, then the
    // first.
    b.draw(1000, 64);
    const WireGridCross& x = b.cross();
    EXPECT_EQ(x.mode[0], addr32(&x.lines[1]));
    EXPECT_EQ(x.lines[1].tag, addr32(&x.lines[0]));
    // Line 0 runs along x: (+-1024) x 256 / 1000, raised by 64.
    EXPECT_EQ(x.lines[0].xy0, (ScreenXY{262, -64}));
    EXPECT_EQ(x.lines[0].xy1, (ScreenXY{-262, -64}));
    EXPECT_EQ(x.lines[1].xy0, (ScreenXY{0, 262 - 64}));
    // Colours: base (32, 64, 32) x level / 64.
    EXPECT_EQ((std::array<u8, 3>{x.lines[0].r, x.lines[0].g, x.lines[0].b}), (std::array<u8, 3>{32, 64, 32}));
    b.draw(1000, 16);
    EXPECT_EQ((std::array<u8, 3>{x.lines[1].r, x.lines[1].g, x.lines[1].b}), (std::array<u8, 3>{8, 16, 8}));
    b.draw(1000, 0);
    EXPECT_EQ((std::array<u8, 3>{x.lines[1].r, x.lines[1].g, x.lines[1].b}), (std::array<u8, 3>{0, 0, 0}));
    EXPECT_EQ(g_wire_grid.crosses[0][0][0].lines[0].xy0, (ScreenXY{0, 0})) << "the other buffer's packets";
}

TEST(WireGridFloor, PointsOffTheScreenWindowAreSkipped) {
    Block b;
    // At depth 1024 a point lands at the view x, y / 4; the window is
    // -288..288 across and -248..376 after the lift of 64.
    struct Case {
        i32 x, y;
        bool drawn;
    };
    for (Case c : {Case{1152, 0, true}, Case{1156, 0, false}, Case{-1152, 0, true}, Case{0, -736, true},
                   Case{0, -740, false}, Case{0, 1760, true}, Case{0, 1764, false}}) {
        std::memset(b.ot.p, 0, 4096 * 4);
        const i32 origin[3] = {c.x, 3072 + c.y, 1024 + 2048};
        wire_grid_draw_block(0, origin, 16);
        EXPECT_EQ(b.entry() >= 0, c.drawn) << c.x << ", " << c.y;
    }
}

// The level drawn with, frame after frame.
std::vector<i16> levels(i16 mode, int frames) {
    std::vector<i16> out;
    Words ot(4096);
    g_current_ot = ot.p;
    for (int f = 0; f < frames; ++f) {
        out.push_back(g_wire_grid.level);
        wire_grid_draw(mode);
    }
    g_current_ot = nullptr;
    return out;
}

TEST(WireGridFloor, LevelPulsesThenFades) {
    Matrix saved = g_world_eye_matrix;
    g_world_eye_matrix = g_identity_matrix;
    wire_grid_init();
    // Mode 0 every frame: 16, 17, .. 64, 63, .. 16, 17, ..
    const std::vector<i16> pulse = levels(0, 128);
    for (int f = 0; f < 128; ++f) {
        const int phase = f % 96;
        EXPECT_EQ(pulse[f], phase <= 48 ? 16 + phase : 112 - phase) << f;
    }
    EXPECT_EQ(g_wire_grid.mode, 0);
    EXPECT_EQ(g_wire_grid.switch_timer, 0);
    // Mode 3 requested with the timer at 0: 63 more frames of pulse, then
    // one less a frame.
    const i16 start = g_wire_grid.level;
    const std::vector<i16> fade = levels(3, 140);
    for (int f = 1; f < 64; ++f) EXPECT_NE(fade[f], fade[f - 1]) << "still pulsing at " << f;
    EXPECT_EQ(fade[0], start);
    for (int f = 64; f < 140; ++f) EXPECT_EQ(fade[f], std::max(0, fade[64] - (f - 64))) << f;
    EXPECT_EQ(fade[65], fade[64] - 1);
    EXPECT_EQ(g_wire_grid.mode, 3);

    // A mode requested while the timer still runs down (after a switch)
    // rules the level at once: the level falls while the timer runs out.
    wire_grid_init();
    levels(0, 64);
    ASSERT_EQ(g_wire_grid.mode, 0);
    ASSERT_EQ(g_wire_grid.switch_timer, 64);
    const std::vector<i16> early = levels(3, 10);
    for (int f = 1; f < 10; ++f) EXPECT_EQ(early[f], early[0] - f) << f;
    EXPECT_EQ(g_wire_grid.switch_timer, 54);
    EXPECT_EQ(g_wire_grid.mode, 0);
    g_world_eye_matrix = saved;
}

// The four blocks lie around the camera snapped to 8192, each point placed
// by the world-eye matrix (rotation after its offset): the crosses drawn are
// exactly those whose view point passes the depth and screen tests.
TEST(WireGridFloor, BlocksFollowTheSnappedCameraThroughTheWorldEyeMatrix) {
    const Matrix saved_eye = g_world_eye_matrix;
    const CameraState saved_camera = g_camera_state;
    // World y runs into the screen and world z up it; the offset puts the
    // floor 1500 below the eye and part of the field ahead of it.
    g_world_eye_matrix = Matrix{{{4096, 0, 0}, {0, 0, -4096}, {0, 4096, 0}}, 0, {-300, 14000, 3548}};
    g_camera_state.position_gu[0] = 12000;  // snaps to 8192
    g_camera_state.position_gu[1] = -5000;  // snaps to -8192
    g_camera_state.position_gu[2] = 0;
    render_test::load_view(0, 0, 0);
    wire_grid_init();
    Words ot(4096);
    g_current_ot = ot.p;
    g_packet_buffer_index = 0;
    wire_grid_draw(0);
    u32 drawn = 0;
    for (u32 block = 0; block < 4; ++block)
        for (u32 r = 0; r < 8; ++r)
            for (u32 c = 0; c < 4; ++c) {
                const i32* p = g_wire_grid_points[4 * r + c];
                const i64 x = 8192 + (block & 1 ? 4096 : -4096) + p[0] - 300;
                const i64 y = -8192 + (block & 2 ? 4096 : -4096) + p[1] + 14000;
                const i64 z = p[2] + 3548;
                const i64 q[3] = {x, -z, y};  // the rows of the matrix
                bool expect = q[2] >= 176 && q[2] <= 10880;
                if (expect) {
                    const i64 sx = q[0] * 256 / q[2], sy = q[1] * 256 / q[2];
                    expect = sx >= -288 && sx <= 288 && sy - 64 >= -248 && sy - 64 <= 376;
                }
                const WireGridCross& cross = g_wire_grid.crosses[8 * block + r][0][c];
                const bool linked = cross.mode[0] == addr32(&cross.lines[1]);
                EXPECT_EQ(linked, expect) << "block " << block << ", row " << r << ", column " << c;
                drawn += linked;
            }
    EXPECT_GT(drawn, 4u);
    EXPECT_LT(drawn, 128u);
    g_current_ot = nullptr;
    g_world_eye_matrix = saved_eye;
    g_camera_state = saved_camera;
}

}  // namespace
