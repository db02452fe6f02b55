// The climbing gunship of stage 6 and its generator.
#include <gtest/gtest.h>

#include <algorithm>
#include "game/enemies/kinds/climb_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/play/lock/collision_shapes.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

// Follows the gunship from its climb through the hover to the peel, and checks what its generator
// releases. The setup loads its model and parks the player far away, and gunship() returns a
// record that has already run one frame. Rank decides how often it shoots and whether it fires on
// reaching the plane or on peeling off, so most tests set the rank before the spawn and repeat the
// flight on either side of a threshold.
class ClimbGunship : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        model_file(kClimbRows[kClimbStage6].model_file, 2, kClimbRows[kClimbStage6].clut);
        stage(kStage6);
        player_at(0, -60000);
    }
    static u32 gunship_type() { return kind_type_id(kClimbRows[kClimbStage6]); }
    static u32 generator_type() { return kind_generator_id(kClimbRows[kClimbStage6]); }
    ClimbGunshipRecord* gunship(LongVector at = {}) {
        auto* g = spawn<ClimbGunshipRecord>(gunship_type(), at, 0);
        frame();
        return g;
    }
};

// The interval has a random part, so 60 gunships are spawned at each rank and only their extremes
// are compared with the bounds. The bounds drop to about half between ranks 63 and 64.
TEST_F(ClimbGunship, ShotIntervalByRank) {
    struct Case {
        u16 rank;
        u16 low, high;
    } cases[] = {{63, 106, 124}, {64, 52, 61}, {128, 44, 53}};
    for (const Case& c : cases) {
        g_rank = c.rank;
        // Starting from the opposite ends makes the first gunship set both values.
        u16 seen_low = 0xFFFF, seen_high = 0;
        for (int i = 0; i < 60; ++i) {
            stage(kStage6);
            auto* g = gunship();
            seen_low = std::min(seen_low, g->shot_interval);
            seen_high = std::max(seen_high, g->shot_interval);
        }
        EXPECT_GE(seen_low, c.low) << c.rank;
        EXPECT_LE(seen_high, c.high) << c.rank;
        EXPECT_LT(seen_low, seen_high) << c.rank;  // the random part shows
    }
}

// It rises through the plane once: clamped to z 0 with its climb stopped,
// one type-8 shot from rank 64, none below.
TEST_F(ClimbGunship, AtMostOneShotOnReachingThePlane) {
    for (u16 rank : {63, 64}) {
        stage(kStage6);
        g_rank = rank;
        // Starts 16384 below the plane, so it has to climb before the hover can begin.
        auto* g = gunship({1000, -32768, -16384});
        ASSERT_TRUE(frames_until("the hover", 400, [&] { return g->header.state != climb_gunship_rise; })) << rank;
        EXPECT_TRUE(g->header.state == climb_gunship_hover) << rank;
        EXPECT_EQ(shots(8).size(), rank > 63 ? 1u : 0u) << rank;
    }
}

TEST_F(ClimbGunship, HoverThenPeelWithTheAimedShotFromRank128) {
    for (u16 rank : {127, 128}) {
        stage(kStage6);
        g_rank = rank;
        auto* g = gunship({1000, -32768, -16384});
        // The hover's first frame too.
        ASSERT_TRUE(frames_until("the hover", 400, [&] { return g->header.state != climb_gunship_rise; })) << rank;
        // After these it must still be hovering, and the very next frame turns it away.
        frame(179);
        EXPECT_TRUE(g->header.state == climb_gunship_hover);
        // The side it is on sets the way it leaves: a screen x of -5 gives direction -1. It is put
        // there just before the frame that decides.
        screen_at(&g->target, -5, 0);
        frame();
        EXPECT_TRUE(g->header.state == climb_gunship_peel);
        EXPECT_EQ(g->peel_direction, -1);
        EXPECT_EQ(shots(0).size(), rank >= 128 ? 1u : 0u) << rank;
        // The peel: ever faster its way, moved by its velocity, within reach
        // of shots.
        for (int i = 0; i < 3; ++i) {
            // Both are read before the frame. The velocity changes first and the position then
            // moves by the new value, so the distance covered equals the velocity after the frame.
            const i32 x = g->header.position[0], vx = g->header.velocity[0];
            // Repeated on each pass to hold it in view, where it still offers its sphere.
            screen_at(&g->target, 0, 0);
            frame();
            EXPECT_EQ(g->header.velocity[0], vx - 16) << rank;
            EXPECT_EQ(g->header.position[0] - x, g->header.velocity[0]) << rank;
            EXPECT_EQ(g_shape_buffer.used, sizeof(SphereEntry)) << rank;
        }
    }
}

// In 0x10020310 the third digit from the right is the count, 3, the fifth the formation, 2, and
// the top one the item. A count of 0 releases one gunship, while a count of 5, or 2 in formation
// 3, releases none.
TEST_F(ClimbGunship, FormationsAndCounts) {
    struct Case {
        u32 parameter;
        u32 gunships;
    } cases[] = {{0x10020310, 3}, {0x00000500, 0}, {0x00030200, 0}, {0x00000000, 1}};
    for (const Case& c : cases) {
        stage(kStage6);
        follow_x(1000);
        auto* gen = spawn(generator_type(), {}, c.parameter, 1);
        std::vector<EnemyRecord*> seen;
        for (int n = 0; n < 80; ++n) {
            frame();
            // Looks on every frame and keeps each record once, so the list is in order of release.
            for (EnemyRecord* e : enemies(gunship_type()))
                if (std::find(seen.begin(), seen.end(), e) == seen.end()) seen.push_back(e);
        }
        EXPECT_FALSE(alive(gen));
        ASSERT_EQ(seen.size(), c.gunships) << std::hex << c.parameter;
        if (c.parameter == 0x10020310) {
            // Formation 2 from its first row, the item on the last.
            for (u32 k = 0; k < 3; ++k) EXPECT_EQ(seen[k]->parameter, k == 2 ? 0x10000002u : 2u) << k;
        }
    }
}

TEST_F(ClimbGunship, ABodyContactHurtsLikeAShot) {
    auto* g = gunship();
    // The hit is marked as a body contact, yet the kill must land in the tally for shots.
    shot_hit(&g->shape, 600, kShapeHitBody1);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, 1);
    frame(3);
    EXPECT_FALSE(alive(g));
}

}  // namespace
