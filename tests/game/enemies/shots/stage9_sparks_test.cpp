// Stage 9's spark spiral: when each variant's sparks start, a spark's
// flight (the tail 25 frames behind the head, landing on its end point, its
// life of 25 + n frames), the lines it draws, the delayed free, following
// and the failures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/enemies/shots/stage9_sparks.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr u32 kSpiral = stage_type_id(kSparkSpiralRow);

class SparkSpiral : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage9);
    }
    SparkSpiralEffect* spiral(u32 variant, const i32* followed = nullptr) {
        auto* e = reinterpret_cast<SparkSpiralEffect*>(spawn_effect(kSpiral));
        EXPECT_NE(e, nullptr);
        e->header.work = variant;
        e->header.position[2] = 32 * 1000;
        e->followed = followed;
        return e;
    }
    // One effect frame on fresh tables; the spark lines linked.
    u32 step() {
        clear_ordering_table_reversed(g_current_ot, kSceneOtSize);
        effect_frame();
        u32 lines = 0;
        for (i32 e = 0; e < kSceneOtSize; ++e)
            for (u32 a = g_current_ot[e]; !is_end_tag(a) && !ot_is_table_entry(a); a = *from32<u32>(a))
                if (from32<PrimitivePacket>(a)->code == 0x52) ++lines;
        return lines;
    }
};

// Variant 3 starts its 32 sparks at once; the others spark i on run 2i
// (spark 0 on the first), the last on run 138.
TEST_F(SparkSpiral, WhenTheSparksStart) {
    for (u32 variant = 0; variant < 4; ++variant) {
        stage(kStage9);
        SparkSpiralEffect* e = spiral(variant);
        std::vector<u32> started(g_spark_variants[variant].count, 0);
        for (u32 run = 1; run <= 140; ++run) {
            step();
            if (!alive(e) || e->header.state != effect_spark_spiral_run) break;
            for (u32 i = 0; i < started.size(); ++i)
                if (!started[i] && e->sparks[i].phase == kSparkFlying) started[i] = run;
        }
        ASSERT_EQ(e->count, g_spark_variants[variant].count) << variant;
        for (u32 i = 0; i < started.size(); ++i) {
            const u32 expected = variant == 3 ? 1 : (i == 0 ? 1 : 2 * i);
            EXPECT_EQ(started[i], expected) << variant << " spark " << i;
        }
    }
}

// A spark's head lands on its end point after n steps (up to the rounding
// of its acceleration); the tail follows 25 frames later; the spark lives
// 25 + n frames (50 to 69).
TEST_F(SparkSpiral, ASparkFliesItsPathAndFades) {
    SparkSpiralEffect* e = spiral(3);
    step();
    Spark& s = e->sparks[5];
    ASSERT_EQ(s.phase, kSparkFlying);
    // The first frame of flight is behind it.
    const i32 n = s.head.steps + 1;
    EXPECT_EQ(s.life, 25 + n - 1);
    EXPECT_GE(n, 25);
    EXPECT_LE(n, 44);
    const SparkVariant& v = g_spark_variants[3];
    const i32 theta = ((v.angle0 + v.step * 5) & 0xFFFF) >> 4;
    const i32 b = v.b0 + v.b1 * 5;
    const i32 end[2] = {g_sincos_table[theta].cos * b / 4096, g_sincos_table[theta].sin * b / 4096};
    const i32 tail_start[3] = {s.tail.position[0], s.tail.position[1], s.tail.position[2]};
    u32 frames = 0;
    ASSERT_TRUE(frames_until("the spark's end", 100, [&] { return !s.state; }, [&] {
        if (frames == u32(n) - 1) {
            for (int k = 0; k < 2; ++k) EXPECT_NEAR(s.head.position[k], end[k] * 256, n * n / 2) << k;
            EXPECT_NEAR(s.head.position[2], 0, n * n / 2);
        }
        if (frames == 24) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(s.tail.position[k], tail_start[k]);
        }
        if (frames == 25) {
            EXPECT_NE(s.tail.position[0], tail_start[0]);
        }
        step();
        ++frames;
    }));
    EXPECT_EQ(frames, u32(25 + n));
    // Faded out after 35 frames.
    for (int k = 0; k < 3; ++k) EXPECT_LE(s.colour[k], 35);
}

TEST_F(SparkSpiral, LinesAreDrawnAndTheBlockIsFreedTwoFramesAfterTheLast) {
    SparkSpiralEffect* e = spiral(3);
    EXPECT_EQ(step(), 32u);
    u32 frames = 1;
    ASSERT_TRUE(frames_until("the spiral's end", 199, [&] { return e->header.state != effect_spark_spiral_run; }, [&] {
        step();
        ++frames;
    }));
    ASSERT_EQ(e->header.state, effect_spark_spiral_end);
    const Spark* block = e->sparks.get();
    step();
    step();
    EXPECT_TRUE(alive(e));
    EXPECT_EQ(e->sparks.get(), block);
    step();
    EXPECT_FALSE(alive(e));
}

TEST_F(SparkSpiral, FollowsItsPointUntilDetached) {
    i32* owner = fake_owner<i32[3]>()[0];
    owner[0] = 256 * 40;
    owner[1] = 0;
    owner[2] = 0;
    SparkSpiralEffect* e = spiral(1, owner);
    step();
    EXPECT_EQ(e->header.position[0], owner[0]);
    owner[0] = 256 * 20;
    step();
    EXPECT_EQ(e->header.position[0], owner[0]);
    effect_spark_spirals_detach(owner, 4);
    EXPECT_EQ(e->followed.get(), nullptr);
    owner[0] = 0;
    step();
    EXPECT_EQ(e->header.position[0], 256 * 20);
}

TEST_F(SparkSpiral, AFailedAllocationEndsTheEffect) {
    SparkSpiralEffect* e = spiral(0);
    fail_allocation(1);
    EXPECT_EQ(step(), 0u);
    EXPECT_FALSE(alive(e));
}

}  // namespace
