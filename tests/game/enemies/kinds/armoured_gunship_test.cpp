// The armoured gunship.
#include <gtest/gtest.h>

#include "game/enemies/kinds/armoured_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

class Armoured : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage2);
        model_file(kArmouredRows[kArmouredStage2].model_file, 4, kArmouredFlashClut);
    }
    static u32 type(ArmouredCopy c = kArmouredStage2) { return kind_type_id(kArmouredRows[c]); }
    ArmouredGunshipRecord* gunship(u32 variant) {
        auto* g = spawn<ArmouredGunshipRecord>(type(), {}, variant);
        frame();
        return g;
    }
    // Through the top on its first pass.
    void past_the_top(ArmouredGunshipRecord* g) {
        screen_at(&g->target, 0, -161);
        frame();
    }
    // Into the attack, as it comes back down.
    void to_attack(ArmouredGunshipRecord* g) {
        past_the_top(g);
        ASSERT_EQ(g->header.state, armoured_gunship_return);
        for (int i = 0; i < 200 && g->header.state == armoured_gunship_return; ++i) frame();
        ASSERT_EQ(g->header.state, armoured_gunship_attack);
    }
    // Frames with the gunship kept in the middle of the screen (the
    // harness's camera does not turn y as the game's does).
    void hold(ArmouredGunshipRecord* g, int n = 1) {
        for (int i = 0; i < n; ++i) {
            screen_at(&g->target, 0, 0);
            frame();
        }
    }
};

TEST_F(Armoured, ArmouredItCanBeNeitherLockedNorHurt) {
    auto* g = gunship(kArmouredFull);
    EXPECT_TRUE(armoured_gunship_armoured(*g));
    g->target.x = 12345;
    lock_hit(&g->target, 100000);
    shot_hit(&g->shape, 100000);
    frame();
    EXPECT_EQ(g->target.x, 12345);  // no target this frame
    EXPECT_EQ(g->target.hit_points, kArmouredHitPoints);
    EXPECT_EQ(g->header.state, armoured_gunship_approach);
    // It comes back armoured, and sheds the armour with its side parts.
    past_the_top(g);
    EXPECT_EQ(g->header.position[1], 163840);
    while (armoured_gunship_armoured(*g) && g->frame_counter < 200) frame();
    EXPECT_EQ(g->frame_counter, 151);  // frame 150 of the return
    EXPECT_FALSE(armoured_gunship_armoured(*g));
    EXPECT_TRUE(g->debris[0] || g->debris[1]);
    lock_hit(&g->target, 100);
    frame();
    EXPECT_EQ(g->target.hit_points, kArmouredHitPoints - 100);
    frame(40);
    EXPECT_EQ(g->side_parts_gone, 1);
    EXPECT_FALSE(g->debris[0] || g->debris[1]);
}

TEST_F(Armoured, TheFlyByLeavesThroughTheGauge) {
    auto* g = gunship(kArmouredFlyBy);
    hold(g, 10);
    EXPECT_EQ(g->header.state, armoured_gunship_approach);
    past_the_top(g);
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(g->header.state, object_end_free_models4);
    frame();
    EXPECT_FALSE(alive(g));
}

TEST_F(Armoured, ThePlainBodyIsHittableAtOnceAndSlow) {
    auto* g = gunship(kArmouredPlain);
    EXPECT_FALSE(armoured_gunship_armoured(*g));
    EXPECT_EQ(g->header.velocity[1], 128);
    EXPECT_EQ(g->glows[0].slot, kNoSlot);
    lock_hit(&g->target, kArmouredHitPointsPlain);
    hold(g);
    EXPECT_EQ(g->header.velocity[1], 128 + 32);
    EXPECT_EQ(g->target.hit_points, 0);
    lock_hit(&g->target, 1);
    hold(g);
    EXPECT_EQ(g->header.state, armoured_gunship_death_spin);
    EXPECT_EQ(g_players[0].score, 2000u);
    // 16 frames of spin (the first on the kill's frame), 128 of fall.
    frame(143);
    EXPECT_EQ(g->header.state, armoured_gunship_death_fall);
    frame();
    EXPECT_EQ(g->header.state, armoured_gunship_end);
    frame(2);
    EXPECT_FALSE(alive(g));
}

TEST_F(Armoured, TheEndFlagStripsTheArmour) {
    auto* g = gunship(kArmouredFull);
    end_flag(1);
    frame();
    EXPECT_FALSE(armoured_gunship_armoured(*g));
}

TEST_F(Armoured, VolleyCountByRank) {
    struct Case {
        u16 rank;
        u16 count;
    } cases[] = {{0, 3}, {63, 4}, {64, 9}, {256, 15}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_rank = c.rank;
        auto* g = gunship(kArmouredPlain);
        to_attack(g);
        EXPECT_EQ(g->volley_count, c.count) << c.rank;
    }
}

TEST_F(Armoured, TheBarrageAndTheFinalVolleyByRank) {
    struct Case {
        u16 rank;
        u16 pairs;
        u16 final_switch;
    } cases[] = {{0, 4, 0}, {64, 8, 1}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_rank = c.rank;
        player_at(0, -60000);
        auto* g = gunship(kArmouredPlain);
        to_attack(g);
        for (i32& p : g->header.position) p = 0;  // in the middle of the screen
        g->base_y = 0;
        while (g->attack_phase < 3 && g->header.state == armoured_gunship_attack) frame();
        EXPECT_EQ(g->attack_phase, 3) << c.rank;
        EXPECT_EQ(g->first_sweep, c.pairs) << c.rank;
        EXPECT_EQ(g->volley_count, c.final_switch) << c.rank;
        EXPECT_EQ(g->glows[1].slot >= 0, c.final_switch == 1) << c.rank;
        while (g->header.state == armoured_gunship_attack) frame();
        ASSERT_EQ(g->header.state, armoured_gunship_leave);
        // The final volley on the leave's first frame.
        EXPECT_EQ(shots(3).size(), c.final_switch ? 2u : 0u) << c.rank;
    }
}

TEST_F(Armoured, TheBarrageIntervalDoublesBelowRank64) {
    for (u16 rank : {0, 64}) {
        stage(kStage2);
        g_rank = rank;
        auto* g = gunship(kArmouredPlain);
        to_attack(g);
        while (g->attack_phase < 2) frame();
        const i32 base = g->volley_interval >> (rank < 64 ? 1 : 0);
        EXPECT_GE(base, (50 - (rank >> 5)) >> 1) << rank;
        EXPECT_LE(base, (54 - (rank >> 5)) >> 1) << rank;
        if (rank < 64) {
            EXPECT_EQ(g->volley_interval % 2, 0);
        }
    }
}

TEST_F(Armoured, EachCopySpawnsFromItsOwnRow) {
    for (u32 c = 0; c < kArmouredCopyCount; ++c) {
        const ArmouredRow& row = kArmouredRows[c];
        stage(row.stage);
        model_file(row.model_file, 4);
        auto* g = spawn<ArmouredGunshipRecord>(type(ArmouredCopy(c)), {}, 0);
        frame();
        ASSERT_TRUE(alive(g)) << c;
        EXPECT_EQ(g_armoured_gunship_rows[c].weight, row.weight);
        EXPECT_EQ(g_armoured_gunship_rows[c].size, 588u);
    }
    EXPECT_EQ(g_armoured_gunship_rows[kArmouredStage2FlyBy].enemy_row, 41);
    stage(kStage2);
    auto* g = spawn<ArmouredGunshipRecord>(type(), {}, 0);
    fail_allocation(2);
    frame();
    EXPECT_EQ(g->header.state, nullptr);
    test_support::expect_distinct_addresses({{"armoured gunship", g_armoured_gunship_rows}});
}

}  // namespace
