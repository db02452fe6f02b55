#include <gtest/gtest.h>

#include <climits>
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "tests/game/draw2d/draw2d_fixture.h"

namespace {

using draw2d_test::Draw2dTest;

TEST(ClampOtDepth, Cases) {
    struct Case {
        i32 depth, flag, want_depth, want;
    };
    const Case cases[] = {
        {500, i32(0x80000000u), -1, -1},  // a failed projection, even in range
        {3, 0, 4, -1},       {4, 0, 4, 0},          {16383, 0, 16383, 0},
        {16384, 0, 16383, -1}, {500, 0x1000, 500, 0},  // a positive flag word passes
    };
    for (const Case& c : cases) {
        i32 d = c.depth;
        EXPECT_EQ(clamp_ot_depth(&d, c.flag), c.want) << c.depth;
        EXPECT_EQ(d, c.want_depth) << c.depth;
    }
}

TEST(TurnTowardAngle, Cases) {
    struct Case {
        u16 current, target;
        i16 min_step, rate;
        u16 want;
    };
    const Case cases[] = {
        {0, 100, 200, 0, 100},            // within the minimum step: the target
        {0, 0x4000, 16, 4096, 0x1010},    // a quarter turn is not folded
        {0, 0x6000, 16, 4096, 0x0810},    // beyond it the difference folds to 0x2000
        {0, 0x8000, 16, 256, 0xFFF0},     // exactly opposite: -32768 folds to 0, turns down by the minimum
        {0x7000, 0x9000, 16, 8192, 0x8010},  // across the half-turn, upward
        {0x1000, 0xF000, 0, 16384, 0xF000},  // across zero, downward (16-bit wrap)
        {0xF000, 0x1000, 0, 8192, 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(turn_toward_angle(c.current, c.target, c.min_step, c.rate), c.want) << c.current << " " << c.target;
}

TEST_F(Draw2dTest, ProjectPointBiasAtTheEndsOfTheTable) {
    // 1000 geometry units ahead: screen depth 1000, z = 250.
    const i32 position[3] = {0, 0, 1000 * 32};
    struct Case {
        i16 bias, entry;
    };
    const Case cases[] = {{0, 62},     {100, 87},     {-240, 2},      {-246, 1},
                          {-247, 1},   {-300, 1},     {16133, 4095},  {16134, 4095}};
    for (const Case& c : cases) {
        ScreenPoint p{};
        ASSERT_EQ(project_point(&p, 0, position, c.bias), 0);
        EXPECT_EQ(p.ot_entry, c.entry) << c.bias;
        EXPECT_EQ(p.scale, 1441792 / 250);
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
    }
}

TEST_F(Draw2dTest, ProjectPointWorldModeAddsTheStoredOffset) {
    const Matrix saved = g_world_eye_matrix;
    g_world_eye_matrix = g_identity_matrix;
    g_world_eye_matrix.t[2] = 500;
    const i32 position[3] = {0, 0, 500 * 32};
    ScreenPoint p{};
    ASSERT_EQ(project_point(&p, 1, position, 0), 0);
    EXPECT_EQ(p.ot_entry, 62);  // depth 1000: the offset went into the vertex once
    g_world_eye_matrix = saved;
}

TEST_F(Draw2dTest, ProjectPointBehindTheEyeFails) {
    const i32 position[3] = {0, 0, -1000 * 32};
    ScreenPoint p{7, 7, 7, 7};
    EXPECT_EQ(project_point(&p, 0, position, 0), -1);
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.ot_entry, 7);
}

TEST_F(Draw2dTest, ProjectToPlayfieldFailureLeavesOutAlone) {
    LongVector out{1, 2, 3};
    const LongVector behind{0, 0, -1000 * 32};
    EXPECT_EQ(project_to_playfield(&out, &behind, 0), nullptr);
    EXPECT_EQ(out, (LongVector{1, 2, 3}));
}

TEST(VectorToAngles, Cases) {
    struct Case {
        i32 v[3];
        i16 yaw, pitch;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0, 0},
        {{0, 100, 100}, 1024, 512},
        {{40000, 30000, 50000}, 419, 512},  // x^2 + y^2 passes 32 bits
    };
    for (const Case& c : cases) {
        i16 out[2];
        vector_to_angles(c.v, out);
        EXPECT_EQ(out[0], c.yaw);
        EXPECT_EQ(out[1], c.pitch);
    }
}

TEST(PointInRect, BoundsAreInclusive) {
    const ScreenRect r{-10, 10, -5, 5};
    const i16 inside[][2] = {{-10, -5}, {10, 5}, {0, 0}};
    const i16 outside[][2] = {{-11, 0}, {11, 0}, {0, 6}, {0, -6}};
    for (auto& p : inside) EXPECT_EQ(point_in_rect(p, &r), 0);
    for (auto& p : outside) EXPECT_EQ(point_in_rect(p, &r), -1);
}

TEST(U16CopyRotated, PlainAndRotated) {
    const u16 src[5] = {1, 2, 3, 4, 5};
    u16 dst[5] = {};
    u16_copy_rotated(src, dst, 0, 5);
    EXPECT_EQ(std::vector<u16>(dst, dst + 5), (std::vector<u16>{1, 2, 3, 4, 5}));
    u16_copy_rotated(src, dst, 2, 5);
    EXPECT_EQ(std::vector<u16>(dst, dst + 5), (std::vector<u16>{3, 4, 5, 1, 2}));
}

TEST(DiscFans, RimPoints) {
    draw2d_test::Arena<PacketG4> quads(8);
    // Radius 10 pixels (8.8) around (100, 50).
    fan6_prims_set(quads.get(), 10 << 8, 100, 50);
    const PacketG4& q0 = quads[0];
    EXPECT_EQ(q0.xy0, (ScreenXY{110, 50}));  // 0 degrees
    EXPECT_EQ(q0.xy1, (ScreenXY{100, 50}));  // the centre
    EXPECT_EQ(q0.xy2, (ScreenXY{108, 54}));  // 30 degrees: 3548 and 2046
    EXPECT_EQ(q0.xy3, (ScreenXY{104, 58}));  // 60 degrees
    EXPECT_EQ(quads[2].xy0, (ScreenXY{95, 58}));  // 120 degrees: -2046 shifts down to -5
    EXPECT_EQ(quads[5].xy3, (ScreenXY{110, 50}));  // back to the first rim point
    fan8_prims_set(quads.get(), 10 << 8, 0, 0);
    EXPECT_EQ(quads[0].xy0, (ScreenXY{-10, 0}));  // 180 degrees first
    EXPECT_EQ(quads[2].xy0, (ScreenXY{0, -10}));  // 270 degrees
    EXPECT_EQ(quads[7].xy3, (ScreenXY{-10, 0}));
}

// The shared motion of the enemies: a world position as a geometry-unit
// vector, and the eased value.
TEST(SharedMotion, WorldToSvectorFloorsWrapsAndKeepsThePad) {
    struct Case {
        LongVector in;
        ShortVector out;
    } cases[] = {
        {{31, -1, -33}, {0, -1, -2, 77}},
        {{1048576, 0, 0}, {-32768, 0, 0, 77}},  // wraps, no clamp
        {{-1048608, 2097151, 32}, {32767, -1, 1, 77}},
    };
    for (const Case& c : cases) {
        ShortVector out{9, 9, 9, 77};
        world_to_svector(&out, &c.in);
        EXPECT_EQ(out.x, c.out.x) << c.in.x;
        EXPECT_EQ(out.y, c.out.y) << c.in.y;
        EXPECT_EQ(out.z, c.out.z) << c.in.z;
        EXPECT_EQ(out.pad, 77);
    }
}

TEST(SharedMotion, EaseTowardValue) {
    struct Case {
        i32 value, velocity, target, divisor, minimum, smoothing;
        i32 value_after, velocity_after;
    } cases[] = {
        {0, 0, 1000, 10, 5, 2, 52, 52},      // limit 105, half of it
        {1000, 0, 1000, 10, 5, 2, 1000, 0},  // at the target: pushed over, snapped back
        {0, -400, 1000, 10, 5, 2, -148, -148},  // a velocity the other way is pulled, not reset
        {1000, 0, 0, 10, 5, 2, 948, -52},    // the mirror
        {90, 10, 100, 1, 0, 1, 100, 10},     // an exact landing keeps its velocity
        {-90, -10, -100, 1, 0, 1, -100, -10},
        {95, 10, 100, 1, 3, 1, 100, 0},      // passing clears it
    };
    for (const Case& c : cases) {
        i32 value = c.value, velocity = c.velocity;
        ease_toward_value(&value, &velocity, c.target, c.divisor, c.minimum, c.smoothing);
        EXPECT_EQ(value, c.value_after) << c.value << " -> " << c.target;
        EXPECT_EQ(velocity, c.velocity_after) << c.value << " -> " << c.target;
    }
}

}  // namespace
