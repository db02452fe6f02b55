// The ring effect of stage 3: created once, fed every frame by its owner.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include "game/enemies/shots/ring_effect.h"
#include "game/enemies/shots/stage_shots.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"

namespace {

constexpr u8 kColour[3] = {255, 127, 255};

class RingEffect : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage3);
    }
    RingEffectRecord* make(i16 count = 0, i16 spacing = 256, i16 interval = 0) {
        ring_effect_create(&handle_, count, spacing, interval);
        return reinterpret_cast<RingEffectRecord*>(effect_from_handle(&handle_));
    }
    i32 feed(i16 scale = 2560, u16 angle = 47104) {
        const LongVector at{0, 0, 0};
        return ring_effect_set(&handle_, &at, angle, kColour, scale, 0);
    }
    ObjectHandle handle_{};
};

TEST_F(RingEffect, CreationTakesItsDefaults) {
    struct Case {
        i16 count, spacing, interval;
        i16 want_count, want_spacing, want_interval;
    };
    for (const Case c : {Case{20, 0, 0, 16, 256, 20}, Case{0, 100, 7, 8, 100, 7}, Case{16, 256, 20, 16, 256, 20},
                         Case{3, 0, 0, 3, 256, 20}}) {
        SCOPED_TRACE(c.count);
        RingEffectRecord* r = make(c.count, c.spacing, c.interval);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->count, c.want_count);
        EXPECT_EQ(r->spacing, c.want_spacing);
        EXPECT_EQ(r->interval, c.want_interval);
    }
}

// Only where effect row 0 is the ring: stage 4's row 0 is a spark sprite.
TEST_F(RingEffect, AStageWhoseRowZeroIsAnotherTypeRefuses) {
    stage(kStage4);
    handle_ = {5, 5};
    ring_effect_create(&handle_, 0, 0, 0);
    EXPECT_EQ(u16(handle_.slot), 65535);
    EXPECT_EQ(feed(), 0);
    EXPECT_TRUE(effects(stage_type_id(0)).empty());
}

// The run with frame f draws min(count, (f + interval - 1) / interval)
// squares: none on the first run, the eighth from frame 141.
TEST_F(RingEffect, SquaresGrowOnePerInterval) {
    RingEffectRecord* r = make();
    effect_frame();  // the start
    std::vector<i16> drawn;
    for (int f = 0; f < 200; ++f) {
        ASSERT_EQ(feed(), 1);
        ASSERT_EQ(r->frame, f);
        drawn.push_back(r->shown);
        effect_frame();
    }
    EXPECT_EQ(drawn[0], 0);
    EXPECT_EQ(drawn[1], 1);
    EXPECT_EQ(drawn[20], 1);
    EXPECT_EQ(drawn[21], 2);
    EXPECT_EQ(drawn[140], 7);
    EXPECT_EQ(drawn[141], 8);
    EXPECT_EQ(drawn[199], 8);
}

// The pulse runs 20..41, then 1..41; a channel of 255 at pulse 41 is 261,
// stored as its low byte 5.
TEST_F(RingEffect, ThePulseCyclesAndTheColourWraps) {
    RingEffectRecord* r = make();
    effect_frame();
    std::vector<i16> pulses;
    for (int f = 0; f < 64; ++f) {
        pulses.push_back(r->pulse);
        feed();
        if (r->pulse == 41) {
            EXPECT_EQ(r->quads[0].r, 5);
            EXPECT_EQ(r->quads[15].b, 5);
            EXPECT_EQ(r->quads[0].g, u8(127 * 41 / 40));
        }
        effect_frame();
    }
    std::vector<i16> want;
    for (i16 p = 20; p <= 41; ++p) want.push_back(p);
    for (i16 p = 1; p <= 41 && want.size() < 64; ++p) want.push_back(p);
    want.push_back(1);
    EXPECT_EQ(pulses, want);
}

// Scale 0, negative or 32,767 is 4,096 (squares of side 128).
TEST_F(RingEffect, AnOutOfRangeScaleIsOne) {
    RingEffectRecord* r = make();
    effect_frame();
    for (const i16 s : {i16(0), i16(-5), i16(32767), i16(2560)}) {
        feed(s);
        EXPECT_EQ(r->header.scale, s == 2560 ? 2560 : 4096) << s;
        effect_frame();
    }
}

// The squares stand in a row along the ring's angle, evenly apart.
TEST_F(RingEffect, SquaresStandInARowAlongItsAngle) {
    for (const u16 angle : {u16(0), u16(1024 * 16)}) {
        SCOPED_TRACE(angle);
        RingEffectRecord* r = make(0, 256, 1);
        effect_frame();  // the start
        u32 b = 0;
        for (int f = 0; f < 4; ++f) {
            feed(4096, angle);
            b = g_packet_buffer_index & 1;
            effect_frame();
        }
        ASSERT_GE(r->shown, 3);
        i32 cx[3], cy[3];
        for (int k = 0; k < 3; ++k) {
            const PacketF4& q = r->quads[2 * k + b];
            cx[k] = (q.xy0.x + q.xy1.x + q.xy2.x + q.xy3.x) / 4;
            cy[k] = (q.xy0.y + q.xy1.y + q.xy2.y + q.xy3.y) / 4;
        }
        const i32 dx = cx[1] - cx[0], dy = cy[1] - cy[0];
        if (angle == 0)
            EXPECT_GT(std::abs(dx), 4 * std::abs(dy)) << dx << "," << dy;
        else
            EXPECT_GT(std::abs(dy), 4 * std::abs(dx)) << dx << "," << dy;
        EXPECT_NEAR(cx[2] - cx[1], dx, 2);
        EXPECT_NEAR(cy[2] - cy[1], dy, 2);
        effect_frame(2);  // unfed: freed
        ASSERT_FALSE(alive(r));
    }
}

// A second feed in a frame and a feed through a stale handle return 0; the
// first run without a feed frees the effect.
TEST_F(RingEffect, LivesOnlyWhileFed) {
    RingEffectRecord* r = make();
    effect_frame();
    EXPECT_EQ(feed(), 1);
    EXPECT_EQ(feed(), 0);
    effect_frame();
    EXPECT_TRUE(alive(r));
    effect_frame();  // unfed
    EXPECT_FALSE(alive(r));
    effect_frame();  // freed
    EXPECT_EQ(feed(), 0);
    EXPECT_TRUE(effects(stage_type_id(0)).empty());
}

}  // namespace
