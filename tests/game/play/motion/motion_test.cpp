// Motion math: eased approaches, rank interpolation, B-splines, keyframe
// tracks, line clipping and the motion scripts.
#include <cstdint>
#include <cstdlib>
#include "game/play/motion/motion.h"
#include "host/arena.h"
#include "host/le_bytes.h"
#include "tests/support/play_fixture.h"
#include "tools/spline_track.h"

namespace {

using namespace play_test;

TEST(ApproachValue, NeverOvershoots) {
    struct Case {
        i32 from, to, limit;
    };
    const Case cases[] = {{0, 100000, 4096}, {100000, 0, 4096}, {5, 7, 4096}, {-300, -29000, 640}, {0, 1, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        i32 v = c.from, speed = 0;
        int steps = 0;
        while (v != c.to && steps < 10000) {
            const i32 before = v;
            v = approach_value(v, c.to, &speed, c.limit);
            // Always toward the target, never past it, never faster than the limit.
            EXPECT_LE(std::abs(c.to - v), std::abs(c.to - before));
            EXPECT_LE(std::abs(speed), c.limit);
            ++steps;
        }
        ASSERT_EQ(v, c.to);
        // The last step was the rest of the distance, left in the speed word.
        EXPECT_NE(speed, 0);
        EXPECT_EQ(approach_value(v, c.to, &speed, c.limit), c.to);
        EXPECT_EQ(speed, 0);
    }
}

TEST(ApproachValue, SixteenBitFormWrapsLikeAnAngle) {
    // From 0x7F00 to -0x7F00 the short way is up through 0x8000.
    i16 v = 0x7F00, speed = 0;
    const i16 target = -0x7F00;
    int steps = 0;
    while (v != target && steps < 1000) {
        const i16 next = approach_value_limited(v, target, &speed, 0x00031000);  // limit 4,096, k = 3
        EXPECT_GE(speed, 0);
        v = next;
        ++steps;
    }
    EXPECT_EQ(v, target);
    EXPECT_LT(steps, 1000);
    // A negative k (bits 16-19 as a signed nibble) and k = 0 both arrive.
    for (const i32 packed : {0x000F0040, 0x00000040}) {
        v = 0;
        speed = 0;
        steps = 0;
        while (v != 1000 && steps < 1000) {
            v = approach_value_limited(v, 1000, &speed, packed);
            ++steps;
        }
        EXPECT_EQ(v, 1000) << packed;
    }
    EXPECT_EQ(approach_value_packed(5, 5, &speed, 64), 5);
    EXPECT_EQ(speed, 0);
}

TEST_F(PlayTest, RankInterpolation) {
    struct Case {
        u16 rank;
        i32 lerp3, lerp, split;
    };
    const Case cases[] = {
        {0, 100, 0, 0},      // low
        {32, 150, 125, 500}, // halfway to mid
        {64, 200, 250, 2000},  // mid; the split's second pair from here
        {160, 350, 625, 3500},
        {256, 500, 1000, 5000},
    };
    for (const Case& c : cases) {
        g_rank = c.rank;
        EXPECT_EQ(rank_lerp3(100, 200, 500), c.lerp3) << c.rank;
        EXPECT_EQ(rank_lerp(0, 1000), c.lerp) << c.rank;
        EXPECT_EQ(rank_lerp_split(0, 4000, 1000, 5000), c.split) << c.rank;
    }
    g_rank = 1;
    EXPECT_EQ(rank_lerp(0, 3), 0) << "rounded through 4 fraction bits";
    EXPECT_EQ(rank_lerp(0, 128), 1);
}

TEST(BsplinePoint, KnotWeightsAndEnds) {
    struct Path {
        i32 count;
        LongVector points[5];
    };
    static const Path path = {4, {{0, 0, 0}, {4096, 0, 0}, {4096, 4096, 0}, {0, 4096, 8}, {-4096, 0, 0}}};
    const auto* list = reinterpret_cast<const PointList*>(&path);
    LongVector out;
    bspline_point(0, list, &out, 0);
    EXPECT_EQ(out, (LongVector{2048, 0, 0})) << "a whole segment: P0 and P1 weighted 2,048 each";
    bspline_point(4096 * 3, list, &out, 1);
    EXPECT_EQ(out, (LongVector{0, 2048, 4})) << "the loop wraps to P0";
    bspline_point(4096 * 3, list, &out, 0);
    EXPECT_EQ(out, (LongVector{-2048, 2048, 4})) << "an open path takes the extra point";
    bspline_point(2048, list, &out, 0);
    // u = v = 2048: weights 512, 3072, 512.
    EXPECT_EQ(out, (LongVector{(4096 * 3072 + 4096 * 512) >> 12, (4096 * 512) >> 12, 0}));
    bspline_point(-4096, list, &out, 1);
    EXPECT_EQ(out, (LongVector{0, 2048, 4})) << "a negative t counts back from the end";
}

TEST(HermiteBasis, Ends) {
    i32 h1, h2, h3, h4;
    hermite_basis(0, &h1, &h2, &h3, &h4);
    EXPECT_EQ(h1, 65536);
    EXPECT_EQ(h2 | h3 | h4, 0);
    hermite_basis(65536, &h1, &h2, &h3, &h4);
    EXPECT_EQ(h1, 0);
    EXPECT_EQ(h2, 65536);
    EXPECT_EQ(h3, 0);
    EXPECT_EQ(h4, 0);
    hermite_basis(32768, &h1, &h2, &h3, &h4);
    EXPECT_EQ(h1, 32768);
    EXPECT_EQ(h3, 8192);
    EXPECT_EQ(h4, -8192);
}

class TrackTest : public ::testing::Test {
protected:
    SplineTrack* place(const std::vector<tools::SplineKeyDesc>& keys) {
        SplineTrack* t = tools::place_spline_track<SplineTrack>(keys);
        placed_.push_back(t);
        return t;
    }
    void TearDown() override {
        for (void* p : placed_) host::arena_free(p);
    }
    std::vector<void*> placed_;
};

tools::SplineKeyDesc key(u16 frame, i32 x, i32 angle = 0, bool linear = false) {
    tools::SplineKeyDesc k;
    k.frame = frame;
    k.channels[0] = x;
    k.channels[1] = -x;
    k.channels[5] = angle;
    k.linear = linear;
    return k;
}

TEST_F(TrackTest, KeyFramesGiveTheirKeysValues) {
    SplineTrack* t = place({key(0, 0), key(10, 1000), key(30, -500), key(40, 2000)});
    EXPECT_EQ(t->key_count, 4);
    EXPECT_EQ(t->last_frame, 40);
    i32 out[6];
    for (const auto& [frame, x] : {std::pair{0, 0}, {10, 1000}, {30, -500}, {40, 2000}}) {
        keyframe_spline_eval(t, i16(frame), out);
        EXPECT_EQ(out[0], x) << frame;
        EXPECT_EQ(out[1], -x) << frame;
    }
    // Between keys the curve leaves the straight line (tangents from the
    // neighbours), within the keys' range here.
    keyframe_spline_eval(t, 20, out);
    EXPECT_GT(out[0], -500);
    EXPECT_LT(out[0], 1000);
    // Frames outside the track give the end keys.
    keyframe_spline_eval(t, 99, out);
    EXPECT_EQ(out[0], 2000);
    keyframe_spline_eval(t, -5, out);
    EXPECT_EQ(out[0], 0);
}

TEST_F(TrackTest, ValuesBetweenKeys) {
    // Worked through the key formula by hand: x and -x round apart; the
    // second track's middle key has tension 0.25, continuity -0.5 and bias
    // 0.1 (16.16).
    SplineTrack* plain = place({key(0, 0), key(10, 1000), key(20, 0), key(30, -3000)});
    tools::SplineKeyDesc shaped = key(10, 1000);
    shaped.tension = 16384;
    shaped.continuity = -32768;
    shaped.bias = 6554;
    SplineTrack* tcb = place({key(0, 0), shaped, key(20, 0), key(30, -3000)});
    struct Case {
        SplineTrack* track;
        i16 frame;
        i32 x, y;
    };
    const Case cases[] = {
        {plain, 3, 509, -511}, {plain, 5, 750, -750}, {plain, 15, 750, -750}, {plain, 27, -1597, 1594},
        {tcb, 3, 480, -483},   {tcb, 15, 712, -713},
    };
    for (const Case& c : cases) {
        i32 out[6];
        keyframe_spline_eval(c.track, c.frame, out);
        EXPECT_EQ(out[0], c.x) << c.frame;
        EXPECT_EQ(out[1], c.y) << c.frame;
    }
}

TEST_F(TrackTest, LinearKeysAndDegenerateTracks) {
    SplineTrack* t = place({key(0, 0, 0, true), key(8, 800, 64)});
    i32 out[6];
    keyframe_spline_eval(t, 2, out);
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[5], 16);
    SplineTrack* one = place({key(0, 77)});
    keyframe_spline_eval(one, 300, out);
    EXPECT_EQ(out[0], 77);
    SplineTrack* same = place({key(0, 5), key(0, 9), key(4, 13)});  // two keys on frame 0
    keyframe_spline_eval(same, 0, out);
    EXPECT_EQ(out[0], 5);
    keyframe_spline_eval(same, 2, out);
    EXPECT_GT(out[0], 5);
}

// Shape values at the limit a stored track may hold, with channels at the
// ends of their range: every product stays inside 64 bits (UBSan watches);
// one step past the limit is out of range.
TEST_F(TrackTest, ShapeValuesAtTheLimitStayInsideTheArithmetic) {
    auto shaped = [](u16 frame, i32 x, i32 t, i32 c, i32 b) {
        tools::SplineKeyDesc k = key(frame, x);
        k.tension = t, k.continuity = c, k.bias = b;
        return k;
    };
    constexpr i32 L = kSplineKeyShapeLimit;
    const std::vector<tools::SplineKeyDesc> keys = {shaped(0, INT32_MIN + 1, -L, L, L), shaped(10, INT32_MAX, -L, -L, -L),
                                                    shaped(20, INT32_MIN + 1, -L, L, -L), shaped(30, INT32_MAX, -L, -L, L)};
    SplineTrack* t = place(keys);
    i32 out[6];
    for (i16 f = 0; f <= 30; ++f) keyframe_spline_eval(t, f, out);
    const std::vector<u8> bytes = tools::write_spline_keys(keys);
    EXPECT_TRUE(spline_keys_in_range(bytes.data(), 4));
    for (u32 at : {kSplineKeyTensionAt, kSplineKeyTensionAt + 4, kSplineKeyTensionAt + 8}) {
        for (const i32 v : {L + 1, -L - 1}) {
            std::vector<u8> past = bytes;
            host::store_le32(past, kSplineKeyBytes + at, u32(v));
            EXPECT_FALSE(spline_keys_in_range(past.data(), 4)) << at << " " << v;
        }
    }
}

TEST(LineClip, ChoosesTheCrossingsOfTheRectangle) {
    static ClipFrame frame;
    frame.m0 = Matrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {1000, 2000, 0}};
    frame.m1 = Matrix{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
    frame.x0 = -1000;
    frame.y0 = -1000;
    frame.x1 = 1000;
    frame.y1 = 1000;
    static i32 segment[8];
    static ClipLine clip;
    clip = {};
    clip.frame = &frame;
    clip.segment = segment;
    // A flat line at y 512 across the rectangle (the intercept drops 4 bits
    // of each coordinate: these lose nothing), then turned back by m0.
    segment[0] = -4096, segment[1] = 512, segment[4] = 4096, segment[5] = 512;
    ASSERT_EQ(line_clip_to_rect(&clip), 1);
    EXPECT_EQ(clip.chosen[0]->x, -1000 + 1000);
    EXPECT_EQ(clip.chosen[0]->y, 512 + 2000);
    EXPECT_EQ(clip.chosen[1]->x, 1000 + 1000);
    segment[0] = -5000, segment[1] = 500, segment[4] = 5000, segment[5] = 500;
    ASSERT_EQ(line_clip_to_rect(&clip), 1);
    EXPECT_EQ(clip.chosen[0]->y, 496 + 2000) << "the intercept's precision";
    // A steep line at x 320.
    segment[0] = 320, segment[1] = -4096, segment[4] = 320, segment[5] = 4096;
    ASSERT_EQ(line_clip_to_rect(&clip), 1);
    EXPECT_EQ(clip.chosen[0]->x, 320 + 1000);
    EXPECT_EQ(clip.chosen[0]->y, -1000 + 2000);
    EXPECT_EQ(clip.chosen[1]->y, 1000 + 2000);
    // Both ends above the rectangle, or one point only: no crossing.
    segment[0] = -5000, segment[1] = 3000, segment[4] = 5000, segment[5] = 4000;
    EXPECT_EQ(line_clip_to_rect(&clip), 0);
    segment[0] = segment[4] = 7, segment[1] = segment[5] = 9;
    EXPECT_EQ(line_clip_to_rect(&clip), 0);
}

// ---- Motion scripts ----

class MotionScriptTest : public PlayTest {
protected:
    // Runs one frame of the script.
    void step() { motion_script_step(&cursor_, &position_, angles_, &velocity_); }
    static MotionScriptCursor cursor_;
    LongVector position_{};
    u16 angles_[3] = {};
    LongVector velocity_{};
};
MotionScriptCursor MotionScriptTest::cursor_;

TEST_F(MotionScriptTest, WaitsAndFlagCommands) {
    static const u32 script[] = {kMotionSetBit, 3, kMotionWait, 0, kMotionOrFlags, 0x30, kMotionAndFlags, ~0x10u,
                                 kMotionClearBit, 3, kMotionWaitClock, 50, kMotionSetBit, 6, kMotionStop};
    motion_script_init(&cursor_, script);
    step();
    EXPECT_EQ(cursor_.flags, 0x8u) << "a flag command ends the frame";
    step();  // the wait of 0 starts and falls below 0 at once
    EXPECT_EQ(cursor_.flags, 0x8u);
    step();
    EXPECT_EQ(cursor_.flags, 0x38u) << "the wait held one frame";
    step();
    EXPECT_EQ(cursor_.flags, 0x28u);
    step();
    EXPECT_EQ(cursor_.flags, 0x20u);
    step();
    step();
    EXPECT_EQ(cursor_.flags, 0x20u) << "waiting for the stage clock";
    g_stage_clock = 50;
    step();
    EXPECT_EQ(cursor_.flags, 0x60u);
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(cursor_.flags, 0x60u) << "parked";
    EXPECT_EQ(velocity_, (LongVector{0, 0, 0}));
}

TEST_F(MotionScriptTest, ATurnEndsOnItsHeading) {
    // 0 to 0x1001 in 7 steps: the step truncates to 585; the last sets 0x1001.
    static const u32 script[] = {kMotionTurn, 0, 0x1001, 256, 7, kMotionWaitMotion, kMotionSetBit, 3, kMotionStop};
    motion_script_init(&cursor_, script);
    for (int i = 0; i < 6; ++i) {
        step();
        EXPECT_EQ(angles_[2], u16(585 * (i + 1))) << i;
        EXPECT_TRUE(cursor_.flags & kMotionMoving);
    }
    step();
    EXPECT_EQ(angles_[2], 0x1001);
    EXPECT_EQ(cursor_.flags & (kMotionRuns | kMotionMoving), 0u);
    EXPECT_EQ(velocity_, (LongVector{0, 0, 0})) << "zeroed when the motion ends";
    step();
    EXPECT_TRUE(cursor_.flags & 0x8) << "the wait for the motion passed";
}

TEST_F(MotionScriptTest, HeadingMotionMovesAlongItsHeading) {
    static const u32 script[] = {kMotionHeading, 0x4000, 100, 3, kMotionStop};
    motion_script_init(&cursor_, script);
    step();
    EXPECT_EQ(velocity_, (LongVector{0, 100, 0}));
    step();
    step();
    EXPECT_EQ(position_, (LongVector{0, 300, 0}));
    EXPECT_EQ(angles_[2], 0x4000);
    step();
    EXPECT_EQ(position_, (LongVector{0, 300, 0}));
    EXPECT_EQ(velocity_, (LongVector{0, 0, 0}));
}

TEST_F(MotionScriptTest, TrackMotionFollowsTheKeys) {
    SplineTrack* t = tools::place_spline_track<SplineTrack>({key(0, 0, 0, true), key(4, 40, 256)});
    static u32 script[] = {kMotionTrack, 0, 0, 4, kMotionStop};
    script[1] = addr32(t);
    motion_script_init(&cursor_, script);
    step();
    EXPECT_EQ(position_, (LongVector{10 * 32, -10 * 32, 0}));
    EXPECT_EQ(velocity_, (LongVector{320, -320, 0}));
    EXPECT_EQ(angles_[2], 64 * 16);
    step();
    step();
    step();
    EXPECT_EQ(position_, (LongVector{40 * 32, -40 * 32, 0}));
    EXPECT_EQ(cursor_.flags & kMotionRuns, 0u) << "finished at the end frame";

    // At half speed a step lands between frames: the next frame's values
    // weighted by the fraction.
    LongVector p{};
    u16 angles[3] = {};
    LongVector v{};
    MotionState m{};
    motion_track_start(&m, t, 0, 4, &p);
    m.track.speed = 2048;
    EXPECT_EQ(motion_track_step(&m, &p, angles, &v), 1);
    EXPECT_EQ(p, (LongVector{160, -160, 0}));
    EXPECT_EQ(motion_track_step(&m, &p, angles, &v), 1);
    EXPECT_EQ(p, (LongVector{320, -320, 0}));
    host::arena_free(t);
}

}  // namespace
