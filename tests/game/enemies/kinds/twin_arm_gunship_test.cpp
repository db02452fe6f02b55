// The twin-arm gunship.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/enemies/kinds/twin_arm_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

class TwinArm : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage2);
        model_file(kTwinArmRows[kTwinArmStage2].model_file, 4, kTwinArmRows[kTwinArmStage2].flash_clut);
    }
    static u32 type(TwinArmCopy c = kTwinArmStage2) { return kind_type_id(kTwinArmRows[c]); }
    TwinArmGunshipRecord* gunship(u32 parameter, LongVector at = {0, 0, -20000}) {
        auto* g = spawn<TwinArmGunshipRecord>(type(), at, parameter);
        frame();
        return g;
    }
    void until(TwinArmGunshipRecord* g, ObjectState* state, int most = 800) {
        for (int i = 0; i < most && alive(g) && g->header.state != state; ++i) frame();
        ASSERT_EQ(g->header.state, state);
    }
};

TEST_F(TwinArm, AHeldGunshipLetsGoBy361FramesOrWhenReleased) {
    auto* g = gunship(0, {1024, 2048, -3072});
    EXPECT_EQ(g->header.state, twin_arm_gunship_anchored);
    EXPECT_EQ(g->anchor[0], 1024);
    frame(361);  // held for frames 0 to 360
    EXPECT_EQ(g->header.state, twin_arm_gunship_anchored);
    EXPECT_EQ(g->header.position[0], 1024);  // it follows the anchor (identity camera)
    frame();
    EXPECT_EQ(g->header.state, twin_arm_gunship_launched);
    EXPECT_EQ(g->released, kTwinArmLetGo);

    auto* h = gunship(1);
    frame(5);
    h->released = kTwinArmLetGo;  // what the carrier writes
    frame();
    EXPECT_EQ(h->header.state, twin_arm_gunship_launched);
}

TEST_F(TwinArm, AHeldGunshipDiesThroughItsBodyButItsArmsTakeNoHits) {
    auto* g = gunship(0);
    EXPECT_EQ(g->arm_targets[0].hit_points, -1);
    lock_hit(&g->arm_targets[0], 100000);
    frame();
    EXPECT_EQ(g->arm_state[0], kTwinArmIntact);
    EXPECT_EQ(g_players[0].score, 0u);
    shot_hit(&g->shape, kTwinArmBodyHitPoints);
    frame();
    EXPECT_EQ(g->body_target.hit_points, 0);  // 0 survives
    EXPECT_EQ(g->header.state, twin_arm_gunship_anchored);
    lock_hit(&g->body_target, 1);
    frame();
    EXPECT_EQ(g->header.state, twin_arm_gunship_death_fall);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_EQ(g_players[0].score, 1000u);
    // Never let go, it keeps to its anchor while it falls, then ends. Its
    // small blasts of the fall stand at (x - ox, y - ox): on the diagonal
    // through the position.
    frame(131);
    EXPECT_EQ(g->header.position[0], 0);
    size_t blasts = 0;
    for (EffectRecord* f : effects(kEffectFlashShort)) {
        if (f->scale != 2048) continue;
        ++blasts;
        EXPECT_EQ(f->position[0] - g->header.position[0], f->position[1] - g->header.position[1]);
    }
    EXPECT_GT(blasts, 0u);
    EXPECT_EQ(g->header.state, twin_arm_gunship_death_fall);
    frame();
    EXPECT_EQ(g->header.state, kind_end_next_frame<kTwinArmTail>);
    frame(2);
    EXPECT_FALSE(alive(g));
}

TEST_F(TwinArm, SideEntryStartsAwayFromPlayerOne) {
    struct Case {
        u32 variant;
        i32 player_x, x;
    } cases[] = {{2, 100, -40960}, {2, 0, 40960}, {3, -5000, 40960}};
    for (const Case& c : cases) {
        stage(kStage2);
        player_at(c.player_x, 0);
        auto* g = gunship(c.variant, {7, 9, 0});
        EXPECT_EQ(g->header.state, twin_arm_gunship_side_entry) << c.variant;
        EXPECT_EQ(g->header.position[2], -24576) << c.variant;
        EXPECT_EQ(g->speed, 2047);
        EXPECT_EQ(g->heading, 0xC000);
        // Its first draw moved it one step along the heading (straight down).
        EXPECT_EQ(g->header.position[0], c.x) << c.variant;
        // It rises heading for the player.
        for (int i = 0; i < 200 && g->header.state == twin_arm_gunship_side_entry; ++i) frame();
        ASSERT_EQ(g->header.state, twin_arm_gunship_rise);
        const double to_player = std::atan2(double(g_players[0].y) - g->header.position[1],
                                            double(g_players[0].x) - g->header.position[0]);
        const i16 off = i16(g->heading - u16(std::lround(to_player * 32768 / M_PI)));
        EXPECT_LE(std::abs(off), 400) << c.variant;
    }
}

TEST_F(TwinArm, ArmKillScoresStopsTheSteeringAndFallsApart) {
    struct Case {
        u32 variant;
        i32 arm_hp;
        u32 score;
        i32 killer_above;
    } cases[] = {{0, kTwinArmArmHitPoints, 200, 1}, {2, kTwinArmArmHitPointsTough, 400, -1}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_players[0].score = 0;
        auto* g = gunship(c.variant);
        g->header.state = twin_arm_gunship_rise;
        g->header.position[2] = 1;  // the play plane is reached
        frame();
        ASSERT_EQ(g->header.state, twin_arm_gunship_attack);
        EXPECT_EQ(g->arm_targets[1].hit_points, c.arm_hp);
        g->arm_targets[1].flags |= kTargetLarge;  // scored at its base, no chain multiplier
        // Its killer above it: the push goes down, away from it.
        player_at(0, g->header.position[1] + c.killer_above * 30000);
        lock_hit(&g->arm_targets[1], c.arm_hp + 1);
        frame();
        EXPECT_TRUE(c.killer_above > 0 ? g->header.velocity[1] <= -128 + 8 : g->header.velocity[1] >= 128 - 8)
            << c.variant << " " << g->header.velocity[1];
        EXPECT_EQ(g_players[0].score, c.score) << c.variant;
        EXPECT_EQ(g->arm_state[1], 2);  // broken, one frame drawn
        EXPECT_EQ(g_enemy_tallies.destroyed, 0);
        // Knocked toward +x (arm 1), the push only decays while it breaks.
        const i32 vx = g->header.velocity[0];
        EXPECT_GE(vx, 256 - (256 >> 4));
        frame();
        EXPECT_EQ(g->header.velocity[0], vx - (vx >> 4));
        frame(62);
        EXPECT_EQ(g->arm_state[1], kTwinArmGone);
        EXPECT_EQ(g->speed, 64);
        EXPECT_EQ(g->arm_state[0], kTwinArmIntact);
    }
}

TEST_F(TwinArm, WithBothArmsGoneTheBodyGunFiresByRank) {
    struct Case {
        u16 rank;
        i32 every;
    } cases[] = {{0, 20}, {63, 20}, {64, 9}, {128, 8}, {256, 6}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_rank = c.rank;
        player_at(0, -60000);
        auto* g = gunship(2);
        g->header.state = twin_arm_gunship_rise;
        g->header.position[2] = 1;
        frame();
        ASSERT_EQ(g->header.state, twin_arm_gunship_attack);
        g->arm_state[0] = g->arm_state[1] = kTwinArmGone;
        g->arm_targets[0].hit_points = g->arm_targets[1].hit_points = -1;
        g->firing = 0;
        g->volley_timer = 0;
        std::vector<i32> fired;
        for (int f = 0; f < 60; ++f) {
            const i16 t = g->timer;
            const size_t before = shots(4).size();
            frame();
            if (shots(4).size() > before) fired.push_back(t);
        }
        ASSERT_GE(fired.size(), 2u) << c.rank;
        for (size_t i = 0; i < fired.size(); ++i) EXPECT_EQ(fired[i] % c.every, 0) << c.rank;
        EXPECT_EQ(fired[1] - fired[0], c.every) << c.rank;
    }
}

TEST_F(TwinArm, BurstsOfBothArmsThenLeaveAndEscape) {
    g_rank = 64;
    player_at(0, -60000);
    auto* g = gunship(2);
    g->header.state = twin_arm_gunship_rise;
    g->header.position[0] = 0;  // mid-screen, both muzzles in view
    g->header.position[2] = 1;
    frame();
    EXPECT_EQ(g->burst_size, 3);  // ((64 - 1) >> 5) + 2
    // At once a burst from each arm, ten frames apart, and another from
    // volley frame 90; each shot leaves from its arm's muzzle.
    frame(35);
    EXPECT_EQ(shots(2).size(), 2u * 3u);
    for (ShotRecord* s : shots(2)) {
        EXPECT_LT(std::abs(s->position[0] - g->header.position[0]), 24000);
        EXPECT_LT(std::abs(s->position[1] - g->header.position[1]), 24000);
    }
    frame(85);
    EXPECT_EQ(shots(2).size(), 2u * 3u * 2u);
    frame(80);
    until(g, twin_arm_gunship_leave);
    screen_at(&g->body_target, 208, 0);
    frame();
    EXPECT_EQ(g->header.state, twin_arm_gunship_leave);
    screen_at(&g->body_target, -209, 0);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(g->header.state, object_end_free_models7);
}

TEST_F(TwinArm, NoAttackFlagLeavesAtThePlayPlane) {
    auto* g = gunship(0x10002);
    g->header.state = twin_arm_gunship_rise;
    g->header.position[2] = 1;
    frame();
    EXPECT_EQ(g->header.state, twin_arm_gunship_leave);
    EXPECT_EQ(g->arm_targets[0].hit_points, -1);
}

TEST_F(TwinArm, UnknownVariantsAndFailedBuildsEndUncounted) {
    auto* g = gunship(4);
    EXPECT_FALSE(alive(g) && g->header.state != nullptr);
    for (u32 k = 1; k <= 7; ++k) {
        auto* f = spawn<TwinArmGunshipRecord>(type(), {}, 0);
        fail_allocation(k);
        frame();
        EXPECT_EQ(f->header.state, nullptr) << k;
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    frame();
}

TEST_F(TwinArm, EachCopySpawnsFromItsOwnRow) {
    for (u32 c = 0; c < kTwinArmCopyCount; ++c) {
        const TwinArmRow& row = kTwinArmRows[c];
        stage(row.stage);
        model_file(row.model_file, 4, row.flash_clut);
        auto* g = spawn<TwinArmGunshipRecord>(type(TwinArmCopy(c)), {0, 0, -20000}, 0);
        frame();
        ASSERT_TRUE(alive(g)) << c;
        EXPECT_EQ(g->copy, c);
        for (const ModelInstance& m : g->models) EXPECT_TRUE(m.packets) << c;
    }
    test_support::expect_distinct_addresses({{"twin-arm gunship", g_twin_arm_gunship_rows}});
}

}  // namespace
