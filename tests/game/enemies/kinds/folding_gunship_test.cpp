// The folding gunship.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/enemies/kinds/folding_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

class Folding : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage5);
        model_file(kFoldingRows[kFoldingStage5].model_file, 7);
    }
    static u32 type(FoldingCopy c = kFoldingStage5) { return kind_type_id(kFoldingRows[c]); }
    FoldingGunshipRecord* gunship(u32 parameter, FoldingCopy c = kFoldingStage5) {
        auto* g = spawn<FoldingGunshipRecord>(type(c), {0, 0, -20000}, parameter);
        frame();
        return g;
    }
    // Straight to the play plane.
    static void at_the_plane(FoldingGunshipRecord* g) {
        g->header.state = folding_gunship_rise;
        g->header.position[2] = 1;
    }
};

TEST_F(Folding, ShotsAVolleyByPatternAndRank) {
    struct Case {
        u32 variant;
        u16 rank;
        i16 shots;
    } cases[] = {{0, 0, 4}, {0, 64, 8}, {1, 128, 12}, {0, 256, 20}, {1, 256, 20},
                 {2, 0, 1}, {2, 64, 2}, {2, 255, 4}, {2, 256, 5}};
    for (const Case& c : cases) {
        stage(kStage5);
        g_rank = c.rank;
        auto* g = gunship(c.variant);
        at_the_plane(g);
        frame();
        ASSERT_EQ(g->header.state, folding_gunship_attack);
        EXPECT_EQ(g->shot_count, c.shots) << c.variant << " " << c.rank;
        EXPECT_EQ(g->volley_interval, 80 / c.shots);
        // Every shot is fired, the first from the tables' entry of the count.
        i32 fired = 0;
        EXPECT_TRUE(frames_until("the attack's end", 2000, [&] { return g->header.state != folding_gunship_attack; }, [&] {
            const i16 left = g->shots_left;
            frame();
            if (g->shots_left < left) ++fired;
        }));
        EXPECT_EQ(fired, c.shots) << c.variant << " " << c.rank;
        EXPECT_EQ(g->header.state, folding_gunship_leave);
    }
}

// Rising, it turns for the point 40,960 up the screen from the follow and
// brakes hard once its screen point lies there.
TEST_F(Folding, TheRiseSteersForThePointAheadAndBrakesThere) {
    auto* g = gunship(0x100);  // from the right
    ASSERT_TRUE(frames_until("the rise", 100, [&] { return g->header.state == folding_gunship_rise; }));
    ASSERT_EQ(g->header.state, folding_gunship_rise);
    const auto distance = [&] {
        return std::hypot(double(g_camera_state.follow_value) - g->header.position[0],
                          40960.0 - g->header.position[1]);
    };
    g->header.position[0] = g_camera_state.follow_value + 150000;  // well off to the right
    g->header.position[1] = 40960;
    const double from = distance();
    for (int i = 0; i < 30; ++i) {
        screen_at(&g->target, 150, -100);  // far from the spot
        frame();
    }
    EXPECT_LT(distance(), from - 4000);
    EXPECT_LE(std::abs(i16(g->travel_heading - 32768)), 4096) << "heading left, for the point";
    const i32 speed = g->speed;
    ASSERT_GT(speed, 128);
    screen_at(&g->target, 0, 48);
    frame();
    EXPECT_EQ(g->speed, speed - (speed >> 2));
}

TEST_F(Folding, LeavePairsByTierButNoneAtRank0Or1) {
    struct Case {
        u16 rank;
        u8 tier;
        i16 pairs_left;
    } cases[] = {{0, 0, 1}, {1, 2, 3}, {2, 0, 0}, {64, 2, 0}};
    for (const Case& c : cases) {
        stage(kStage5);
        g_rank = c.rank;
        encroachment_tier(c.tier);
        auto* g = gunship(0);
        at_the_plane(g);
        frame();
        g->frame_counter = 121;
        screen_at(&g->target, 0, 0);
        frame();
        ASSERT_EQ(g->header.state, folding_gunship_leave);
        // Above rank 1 the first pair goes on the leave's first frame.
        EXPECT_EQ(g->shot_count, c.tier + 1 - (c.rank > 1 ? 1 : 0)) << c.rank;
        for (int i = 0; i < 100 && g->header.state == folding_gunship_leave; ++i) {
            screen_at(&g->target, 0, 0);
            frame();
        }
        EXPECT_EQ(g->shot_count, c.pairs_left) << c.rank;
    }
}

// Leaving, it folds its pods, speeds up 8 a frame to 768, climbs 2 a frame
// faster, turns its nose to 0xC000 and, every 30 frames, fires a pair from
// its side muzzles, each shot turned (4 - pairs left) x 2048 from the
// nose: plus from the muzzle on the body's +y side, minus from the other.
TEST_F(Folding, TheLeaveFoldsSpeedsUpClimbsAndFiresWideningPairs) {
    g_rank = 64;
    encroachment_tier(2);
    auto* g = gunship(0);
    at_the_plane(g);
    g->header.position[0] = g->header.position[1] = 0;  // mid-screen, where shots may spawn
    frame();
    g->frame_counter = 121;
    g->pod_angle = -2048;
    g->pod_extension = 48;
    EnemyRecord& e = g->header;
    // Frame 1 of the leave runs in the attack's last frame.
    for (i32 i = 1; i <= 100; ++i) {
        const LongVector at{e.position[0], e.position[1], e.position[2]};
        const Matrix body = g->body_node.local;
        for (ShotRecord* s : shots(kShotSpreadShell)) s->state = nullptr;
        screen_at(&g->target, 0, 0);
        frame();
        ASSERT_EQ(e.state, folding_gunship_leave) << i;
        EXPECT_EQ(g->speed, std::min(96 + 8 * i, 768)) << i;
        EXPECT_EQ(e.velocity[2], 2 * i) << i;
        EXPECT_EQ(e.angles[2], g->facing.current) << i;
        EXPECT_EQ(e.position[0], at.x + e.velocity[0]) << i;
        EXPECT_EQ(e.position[2], at.z + e.velocity[2]) << i;
        if (i == 1) {
            EXPECT_EQ(g->pod_angle, -2048 + 32);
            EXPECT_EQ(g->pod_extension, 48 - 2);
        }
        const std::vector<ShotRecord*> fired = shots(kShotSpreadShell);
        if (i % 30 != 1 || i > 61) {
            EXPECT_TRUE(fired.empty()) << i;
            continue;
        }
        ASSERT_EQ(fired.size(), 2u) << i;
        const i32 spread = (i / 30 + 1) * 2048;  // 3, 2, then 1 pair left
        // Muzzles 2 and 3: 210 either side of the body's y axis, in
        // geometry units, about the point it fired from.
        for (ShotRecord* s : fired) {
            const i32 side[3] = {s->position[0] - at.x, s->position[1] - at.y, s->position[2] - at.z};
            double along_y = 0, off = 0;
            for (i32 r = 0; r < 3; ++r) along_y += side[r] * (body.m[r][1] / 4096.0);
            for (i32 r = 0; r < 3; ++r) off += side[r] * double(side[r]);
            EXPECT_NEAR(std::abs(along_y), 210 * 32, 64) << i;
            EXPECT_NEAR(std::sqrt(off), 210 * 32, 64) << i;
            const u16 turn = u16(e.angles[2] + (along_y > 0 ? spread : -spread));
            EXPECT_EQ(s->angle, turn) << i << (along_y > 0 ? " muzzle 2" : " muzzle 3");
            EXPECT_EQ(s->speed, (64 >> 1) + 384);
            EXPECT_EQ(s->extra, u16(-32));
            EXPECT_EQ(s->parameter, 0x4010000u);
        }
        EXPECT_NE(fired[0]->angle, fired[1]->angle) << "one from each side";
    }
    EXPECT_EQ(e.angles[2], 0xC000);
    EXPECT_EQ(g->shot_count, 0);
    EXPECT_EQ(g->pod_angle, 0) << "folded";
    EXPECT_EQ(g->pod_extension, 0);
}

TEST_F(Folding, KilledWhileWanderingItExplodesAtOnce) {
    stage(kStage6);
    model_file(kFoldingRows[kFoldingStage6].model_file, 7);
    auto* g = gunship(0, kFoldingStage6);
    ASSERT_EQ(g->header.state, folding_gunship_wander);
    lock_hit(&g->target, kFoldingHitPoints + 1);
    frame();
    EXPECT_EQ(g->header.state, folding_gunship_end);
    EXPECT_EQ(g->alive, 0);  // no pods flung
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u) << "the lock kill's blast";
    EXPECT_EQ(g_players[0].score > 0, true);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    frame(2);
    EXPECT_FALSE(alive(g));
}

// In any state of its flight a kill flings the pods; 64 frames later the
// hull bursts.
TEST_F(Folding, KilledInFlightItFlingsItsPods) {
    for (ObjectState* state : {folding_gunship_enter, folding_gunship_rise, folding_gunship_attack,
                               folding_gunship_leave}) {
        stage(kStage5);
        model_file(kFoldingRows[kFoldingStage5].model_file, 7);
        auto* g = gunship(1);
        frame(5);
        g->header.state = state;
        shot_hit(&g->shape, kFoldingHitPoints + 1);
        frame();
        ASSERT_EQ(g->header.state, folding_gunship_death_fall);
        EXPECT_EQ(g->alive, -1);
        for (const FoldingPodFlight& f : g->flights) {
            EXPECT_GE(f.life, 32);
            EXPECT_LE(f.life, 63);
        }
        frame(63);
        EXPECT_EQ(g->header.state, folding_gunship_death_fall);
        const size_t flashes = effects(kEffectFlashShort).size();
        const size_t bursts = effects(kEffectExplosionSprite1b).size();
        frame();
        EXPECT_EQ(g->header.state, folding_gunship_end);
        EXPECT_EQ(effects(kEffectFlashShort).size(), flashes + 1) << "the hull's last blast";
        EXPECT_EQ(effects(kEffectExplosionSprite1b).size(), bursts + 1) << "the hull's last blast";
        for (const FoldingPodFlight& f : g->flights) EXPECT_EQ(f.life, -1);
    }
}

TEST_F(Folding, TheStage6WanderTurnsIntoTheRise) {
    stage(kStage6);
    model_file(kFoldingRows[kFoldingStage6].model_file, 7);
    for (u32 v : {0u, 1u, 2u}) {
        auto* g = gunship(v, kFoldingStage6);
        const i32 x = g->anchor[0], y = g->anchor[1];
        const i16 frames[3] = {45, 150, 240};
        frame(frames[v] + 1);  // wander frames 0 to the duration
        EXPECT_EQ(g->header.state, folding_gunship_wander) << v;
        // Its world point drifted along its heading.
        EXPECT_GT(std::abs(g->anchor[0] - x) + std::abs(g->anchor[1] - y), 4000) << v;
        frame();
        EXPECT_EQ(g->header.state, folding_gunship_rise) << v;
    }
}

// A position far off (damaged data): the rise's speed wraps at 32 bits as
// the original's does, with no overflow for the sanitizers to stop.
TEST_F(Folding, TheRiseSpeedOfAFarPositionWraps) {
    auto* g = gunship(0);
    g->header.state = folding_gunship_enter;
    g->frame_counter = 61;
    g->header.position[0] = g_camera_state.follow_value;
    g->header.position[1] = 0x7FFF0000;
    frame();
    ASSERT_EQ(g->header.state, folding_gunship_rise);
    // dy = (40,960 - 0x7FFF0000) >> 4 = -134,211,072; dy x dy wraps.
    EXPECT_EQ(g->speed, 932);
}

TEST_F(Folding, EachCopySpawnsFromItsOwnRow) {
    for (u32 c = 0; c < kFoldingCopyCount; ++c) {
        const FoldingRow& row = kFoldingRows[c];
        stage(row.stage);
        model_file(row.model_file, 7);
        auto* g = gunship(0, FoldingCopy(c));
        ASSERT_TRUE(alive(g)) << c;
        EXPECT_EQ(g->header.state, c == kFoldingStage6 ? folding_gunship_wander : folding_gunship_enter);
    }
    stage(kStage5);
    auto* g = spawn<FoldingGunshipRecord>(type(), {}, 0);
    fail_allocation(4);
    frame();
    EXPECT_EQ(g->header.state, nullptr);
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    test_support::expect_distinct_addresses({{"folding gunship", g_folding_gunship_rows}});
}

}  // namespace
