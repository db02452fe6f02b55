// Stage 4's whip and spark sprites, driven by a fake owner.
#include <gtest/gtest.h>

#include <cmath>
#include "game/enemies/shots/stage_shots.h"
#include "game/enemies/shots/whip.h"
#include "game/play/pools/effect_pool.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"
#include "tests/support/copies.h"

namespace {

struct Owner {
    i32 header[4];
    i32 root[3];
};

class Whip : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage4);
        owner_ = fake_owner<Owner>();
    }
    WhipRecord* lash_out(u32 parameter, i32 z = -4096) {
        auto* w = fire<WhipRecord>(stage_type_id(kS4Whip), {0, 0, z}, parameter);
        w->root = owner_->root;  // as the owner does right after the spawn
        return w;
    }
    static double half_width(const WhipRecord* w, i32 k) {
        const double dx = w->edges[k][0].x - w->edges[k][1].x, dy = w->edges[k][0].y - w->edges[k][1].y;
        return std::sqrt(dx * dx + dy * dy) * 32 / 2;
    }
    Owner* owner_ = nullptr;
};

TEST_F(Whip, TheSparkRowsHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses(
        {{"spark 0", fn_addr32(&spark_sprite_init)}, {"spark 1", fn_addr32(&spark_sprite_init_copy2)}});
}

// The parameter's low nibble picks the target point; above 5 there is none
// and the whip ends quietly on its first run.
TEST_F(Whip, TheParameterPicksTheTarget) {
    struct Case {
        u32 parameter;
        i32 x, y;
    };
    for (const Case c : {Case{0, -8192, -49152}, Case{3, 8192, -49152}, Case{5, 65536, -49152}}) {
        WhipRecord* w = lash_out(c.parameter);
        shot_frame();
        EXPECT_EQ(w->target[0], c.x) << c.parameter;
        EXPECT_EQ(w->target[1], c.y) << c.parameter;
        EXPECT_EQ(w->target[2], 0);
        EXPECT_EQ(w->header.state, whip_run);
    }
    WhipRecord* w = lash_out(6);
    shot_frame();
    EXPECT_FALSE(alive(w));
    EXPECT_EQ(w->joint_count, 0);
}

// It rises, brakes onto the plane and reaches at a half width of 256,
// thickens to 1,024 and sweeps with its owner's angle, then fades when the
// owner writes phase 5.
TEST_F(Whip, ReachesThickensSweepsAndFades) {
    WhipRecord* w = lash_out(3);
    shot_frame();
    ASSERT_TRUE(frames_until("the reach", 100, [&] { return w->phase == kWhipReach; }, [&] { shot_frame(); }));
    EXPECT_EQ(w->header.position[2], 0);
    shot_frame();
    EXPECT_NEAR(half_width(w, w->joint_count - 1), 256, 32);
    ASSERT_TRUE(frames_until("the sweep", 100, [&] { return w->phase == kWhipSweep; }, [&] { shot_frame(); }));
    EXPECT_LE(w->joint_count, 26);
    // The sweep starts from the owner's angle 0: the whip stays as it reached.
    const WhipJoint reached = w->joints[10];
    shot_frame();
    EXPECT_EQ(w->joints[10].p[0], reached.p[0]);
    EXPECT_EQ(w->joints[10].p[1], reached.p[1]);
    EXPECT_EQ(w->width_timer, 32);
    EXPECT_NEAR(half_width(w, 5), 1024, 32);

    // A quarter turn of the owner turns every joint about the root.
    const WhipJoint before = w->joints[10];
    w->sweep_angle = 0x4000;
    shot_frame();
    EXPECT_NEAR(w->joints[10].p[0], -before.p[1], 4);
    EXPECT_NEAR(w->joints[10].p[1], before.p[0], 4);
    EXPECT_EQ(w->header.angle, 0x4000);

    w->phase = kWhipFade;
    shot_frame(31);
    EXPECT_TRUE(alive(w));
    EXPECT_EQ(w->colour_level, 128 - 4 * 31);
    shot_frame();
    EXPECT_FALSE(alive(w));
}

// While sweeping only the segments ending at joints 14, 18, 22 and 26 test
// the player.
TEST_F(Whip, OnlyTheOuterJointsEveryFourthHit) {
    WhipRecord* w = lash_out(0);
    shot_frame();
    w->phase = kWhipSweep;
    w->width_timer = 32;
    w->joint_count = kWhipJoints;
    for (i32 k = 0; k < kWhipJoints; ++k) w->joints[k] = {{k * 2048, 0, 0}, 0};
    for (i32 k = 1; k < kWhipJoints; ++k) {
        player_boxes(k * 2048 - 1024, 0, 256);
        shot_frame();
        const bool hit = g_players[0].hit_flags != 0;
        EXPECT_EQ(hit, k == 14 || k == 18 || k == 22 || k == 26) << k;
    }
}

// A spark sprite keeps its rotation's on-screen direction and ends with its
// script: 21 frames for row 0, 31 for row 1.
TEST_F(Whip, SparksEndWithTheirScripts) {
    for (const auto& [row, frames] : {std::pair{kS4SparkShort, 21}, std::pair{kS4SparkLong, 31}}) {
        const LongVector at{0, 0, 0};
        const u16 angles[3] = {0, 0, 0x4000};
        EffectRecord* e = spawn_effect_at_rotated(stage_type_id(row), &at, nullptr, angles, 4096, 0);
        ASSERT_NE(e, nullptr);
        effect_frame();
        EXPECT_EQ(e->state, spark_sprite_run);
        EXPECT_EQ(e->angles[0], 0);
        EXPECT_NE(e->angles[2], 0);
        i32 runs = 0;
        ASSERT_TRUE(frames_until("the spark's end", 100, [&] { return !alive(e); }, [&] {
            effect_frame();
            ++runs;
        })) << row;
        EXPECT_EQ(runs, frames + 1) << row;  // the run that meets the end ends it
    }
}

}  // namespace
