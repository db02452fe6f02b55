// Stage 19's ring turret, driven by a fake boss that turns its ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include "game/enemies/boss_parts/ring_turret.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/support/boss_objects_fixture.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"

namespace {

// What the boss keeps for its turrets.
struct Boss {
    Matrix ring;
    i16 radius;
};

constexpr i16 kSpread = 1000;
constexpr i32 kUp = 16384;  // the outward angle of the turret at 1,024 on an unturned ring

class RingTurret : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage19);
        file_bytes(kRingTurretModelFile, test_support::boss19_objects_file());
        boss_ = fake_owner<Boss>();
        boss_->radius = 4096;
        tilt(64);
        player_at(0, -40000);
    }
    // The ring turned about x: the turret at 1,024 rises out of the plane
    // (z > 0) for tilts in 0..2048.
    void tilt(i32 angle) {
        rot_matrix_x(angle, &boss_->ring);
        boss_->ring.t[0] = boss_->ring.t[1] = boss_->ring.t[2] = 0;
    }
    RingTurretRecord* turret(i16 ring_angle = 1024) {
        auto* t = spawn<RingTurretRecord>(kind_type_id(kRingTurretKindRow));
        t->mode = kRingFollow;
        t->ring_angle = ring_angle;
        t->ring = &boss_->ring;
        t->ring_radius = &boss_->radius;
        t->hold_fire = 1;
        t->spread = kSpread;
        return t;
    }
    // The angles of the shots fired in one frame at the tilt, sorted.
    std::vector<u16> frame_at(i32 angle) {
        for (ShotRecord* s : shots(kShotSpinningBullet)) s->state = nullptr;
        shot_frame();
        tilt(angle);
        frame();
        std::vector<u16> out;
        for (ShotRecord* s : shots(kShotSpinningBullet)) out.push_back(s->angle);
        std::sort(out.begin(), out.end());
        return out;
    }
    Boss* boss_ = nullptr;
};

TEST_F(RingTurret, FanByRank) {
    struct Case {
        u16 rank;
        std::vector<u16> angles;
    } cases[] = {
        {0, {kUp - 3 * kSpread / 2, kUp + 3 * kSpread / 2}},
        {85, {kUp - 3 * kSpread / 2, kUp + 3 * kSpread / 2}},
        {86, {kUp - kSpread, kUp, kUp + kSpread}},
        {256, {kUp - 2 * kSpread, kUp - kSpread, kUp, kUp + kSpread, kUp + 2 * kSpread}},
    };
    for (const Case& c : cases) {
        g_rank = c.rank;
        RingTurretRecord* t = turret();
        frame_at(64);
        t->hold_fire = 0;
        EXPECT_EQ(frame_at(-64), c.angles) << c.rank;
        t->header.state = nullptr;
    }
}

TEST_F(RingTurret, FiresOnlyOnPlaneCrossings) {
    RingTurretRecord* t = turret();
    t->hold_fire = 0;
    EXPECT_TRUE(frame_at(-64).empty()) << "never on its first frame";
    EXPECT_TRUE(frame_at(-32).empty()) << "no crossing";
    EXPECT_EQ(frame_at(32).size(), 2u) << "rising through the plane";
    EXPECT_TRUE(frame_at(100).empty());
    EXPECT_EQ(frame_at(2100).size(), 2u) << "falling through it";
    t->hold_fire = 1;
    EXPECT_TRUE(frame_at(64).empty()) << "held";
    EXPECT_TRUE(frame_at(-64).empty()) << "held";
    t->hold_fire = 0;
    EXPECT_TRUE(frame_at(-80).empty()) << "lifting the hold fires nothing by itself";
    EXPECT_EQ(frame_at(80).size(), 2u);
}

TEST_F(RingTurret, SitsOnTheRingAndTakesNoHarm) {
    RingTurretRecord* t = turret(0);
    tilt(0);
    frame();
    EXPECT_EQ(t->header.position[0], 111 * 32);
    EXPECT_EQ(t->header.position[1], 0);
    const u32 score = g_players[0].score;
    shot_hit(&t->sphere, 100000);
    frame();
    boss_->ring.t[1] = 50;
    frame();
    EXPECT_TRUE(alive(t));
    EXPECT_EQ(g_players[0].score, score);
    EXPECT_EQ(t->header.velocity[1], 50 * 32) << "its velocity follows the ring";
}

// The player's own bolt, through the collision pass, hits the turret's
// sphere where it sits on the ring, and the turret takes no harm for it.
TEST_F(RingTurret, ARealShotHitsItsSphereAndDoesNoHarm) {
    RingTurretRecord* t = turret(0);
    tilt(0);
    const u32 score = g_players[0].score;
    expect_real_hits([&] {
        play_frame();
        return RealTarget{"ring turret", &t->sphere, nullptr, nullptr, -1, 0};
    });
    play_frame();
    EXPECT_TRUE(alive(t));
    EXPECT_EQ(g_players[0].score, score);
}

TEST_F(RingTurret, BreaksOffHangsAndExplodes) {
    const int live = test_support::g_alloc_live;
    RingTurretRecord* t = turret(0);
    tilt(0);
    frame();
    clear_ordering_tables();
    frame();
    EXPECT_GT(packets_linked(t->model, g_packet_buffer_index ^ 1), 0u) << "the ring turret is drawn";
    t->mode = kRingBreakOffNow;
    frame();
    EXPECT_EQ(t->header.state, ring_turret_dying);
    EXPECT_EQ(t->detached, 1);
    const i32 x = t->header.position[0];
    boss_->ring.t[0] = 300;
    frame(19);
    EXPECT_EQ(t->header.position[0], x) << "hangs where it broke off";
    EXPECT_TRUE(effects(kEffectShotBurst).empty());
    frame();
    ASSERT_EQ(effects(kEffectShotBurst).size(), 1u);
    EXPECT_EQ(effects(kEffectShotBurst)[0]->scale, 3072);
    EXPECT_EQ(t->header.state, object_end_free_model);
    frame();
    EXPECT_FALSE(alive(t));
    EXPECT_EQ(test_support::g_alloc_live, live) << "its model freed";
}

TEST_F(RingTurret, BreaksOffWhenFacingTheShipOrEndsOffScreen) {
    // The turret at 0 faces +x: a ship straight out that way sets it off,
    // one a quarter turn away does not.
    tilt(0);
    RingTurretRecord* t = turret(0);
    player_at(0, 40000);
    t->mode = kRingBreakOffFacingShip;
    frame(3);
    EXPECT_EQ(t->header.state, ring_turret_run);
    player_at(60000, 1000);
    frame();
    EXPECT_EQ(t->header.state, ring_turret_dying);

    // Off the screen it ends at once, without a blast.
    RingTurretRecord* far = turret(0);
    boss_->ring.t[0] = 30000;
    frame();
    far->mode = kRingBreakOffNow;
    frame(2);
    EXPECT_FALSE(alive(far));
    EXPECT_TRUE(effects(kEffectShotBurst).empty());
}

TEST_F(RingTurret, RefusedModelFreesTheRecord) {
    fail_allocation(1);
    RingTurretRecord* t = turret();
    frame();
    EXPECT_FALSE(alive(t));
    file_bytes(kRingTurretModelFile, std::vector<u8>(64, 0));
    RingTurretRecord* u = turret();
    frame();
    EXPECT_FALSE(alive(u)) << "no model at its entry";
}

}  // namespace
