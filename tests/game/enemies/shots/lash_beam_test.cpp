// Stage 5's lash beam, driven by a fake owner.
#include <gtest/gtest.h>

#include "game/enemies/shots/lash_beam.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/effects/effects.h"
#include "tests/game/enemies/shots/stage_shot_fixture.h"

namespace {

struct Owner {
    i32 header[4];
    i32 root[3];
};

class LashBeam : public test_support::StageShotTest {
protected:
    void SetUp() override {
        StageShotTest::SetUp();
        stage(kStage5);
        owner_ = fake_owner<Owner>();
    }
    LashBeamRecord* lash_out(u32 parameter, i32 z = -32768) {
        auto* b = fire<LashBeamRecord>(stage_type_id(kS5LashBeam), {0, 0, z}, parameter);
        b->root = owner_->root;
        return b;
    }
    // Frames until the phase, at most `limit`.
    void until(LashBeamRecord* b, u8 phase, int limit = 400) {
        ASSERT_TRUE(frames_until("the awaited phase", u32(limit), [&] { return b->phase == phase; }, [&] { shot_frame(); }))
            << int(phase);
    }
    Owner* owner_ = nullptr;
};

// It rises, levels out onto the plane, shoots 31 joints, widens, holds for
// the parameter's frames (240 when 0: 241 counted frames) and fades.
TEST_F(LashBeam, HoldsForItsFramesThenFades) {
    struct Case {
        u32 parameter;
        i32 held;
    };
    for (const Case c : {Case{0, 241}, Case{10, 11}}) {
        SCOPED_TRACE(c.parameter);
        LashBeamRecord* b = lash_out(c.parameter);
        shot_frame();
        EXPECT_EQ(b->rise_speed, 4096);
        until(b, kLashShoot);
        EXPECT_EQ(b->header.position[2], 0);
        EXPECT_EQ(b->landing_joint, b->joint_count - 1);  // laid on the landing frame
        until(b, kLashHold);
        EXPECT_EQ(b->joint_count, 31);
        EXPECT_EQ(b->width_timer, 32);
        i32 held = 0;
        ASSERT_TRUE(frames_until("the fade", u32(c.held) + 2, [&] { return !alive(b) || b->phase != kLashHold || held > c.held; },
                                 [&] {
                                     shot_frame();
                                     if (b->phase == kLashHold) ++held;
                                 }));
        EXPECT_EQ(held, c.held);
        ASSERT_EQ(b->phase, kLashFade);
        shot_frame(31);
        EXPECT_TRUE(alive(b));
        EXPECT_EQ(b->colour_level, 128 - 4 * 31);
        shot_frame();
        EXPECT_FALSE(alive(b));
    }
}

// Fired at an eighth of a turn it lays its joints along that heading; a
// shot cancel breaks it into a burst at every joint and ends it.
TEST_F(LashBeam, ACancelBurstsItAlongItsJoints) {
    auto* b = fire<LashBeamRecord>(stage_type_id(kS5LashBeam), {0, 0, -32768}, 0, 0x2000);
    b->root = owner_->root;
    until(b, kLashWiden);
    const WhipJoint& last = b->joints[b->joint_count - 1];
    EXPECT_GT(last.p[0], 4096);
    EXPECT_NEAR(last.p[1], last.p[0], last.p[0] / 8);
    shot_pool_cancel_all();
    shot_frame(2);
    EXPECT_FALSE(alive(b));
    EXPECT_EQ(effects(kEffectShotBurst).size(), size_t(b->joint_count));
}

// The owner's abort flag starts the fade on the next frame, whatever the
// phase.
TEST_F(LashBeam, AbortFadesOnTheNextFrame) {
    LashBeamRecord* b = lash_out(0);
    shot_frame(2);
    ASSERT_EQ(b->phase, kLashRise);
    b->abort = 1;
    shot_frame();
    EXPECT_EQ(b->phase, kLashFade);
    EXPECT_EQ(b->width_timer, 15);
}

// Only in the hold phase, and only over the part from the landing joint to
// the first piece outside the screen, does the beam hurt.
TEST_F(LashBeam, HurtsOnlyFromTheLandingJointToTheScreenEdge) {
    struct Case {
        u8 phase;
        i32 player_x;
        bool hit;
    };
    // Joints 4,096 apart along x: piece 13 (x 49,152 to 53,248) is the
    // first beyond the screen's edge (176 pixels, 45,056 units).
    for (const Case c : {Case{kLashHold, 5 * 4096, true}, Case{kLashHold, 12 * 4096, true},
                         Case{kLashHold, 20 * 4096, false}, Case{kLashHold, 1 * 4096, false},
                         Case{kLashWiden, 5 * 4096, false}}) {
        SCOPED_TRACE(c.player_x);
        stage(kStage5);
        LashBeamRecord* b = lash_out(0, 0);
        shot_frame();
        b->phase = c.phase;
        b->width_timer = c.phase == kLashHold ? 32 : 2;
        b->joint_count = 31;
        b->landing_joint = 2;
        b->hold_counter = 0;
        for (i32 k = 0; k < 31; ++k) b->joints[k] = {{k * 4096, 0, 0}, 0};
        for (i32 k = 0; k < 31; ++k) lash_beam_edges(b, k);
        player_boxes(c.player_x, 0, 256);
        shot_frame();
        EXPECT_EQ(g_players[0].hit_flags != 0, c.hit);
        EXPECT_TRUE(alive(b));
    }
}

}  // namespace
