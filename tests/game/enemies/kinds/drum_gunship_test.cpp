// The drum gunship.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/enemies/kinds/drum_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

class Drum : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        model_file(kDrumRows[kDrumStage1].model_file, 6, kDrumFlashClut);
    }
    // A drum gunship through its init; spawned at y (0: its default).
    DrumGunshipRecord* drum(i32 y = 30000) {
        auto* d = spawn<DrumGunshipRecord>(kind_type_id(kDrumRows[kDrumStage1]), {0, y, 0});
        frame();
        return d;
    }
    void until(DrumGunshipRecord* d, ObjectState* state) {
        ASSERT_TRUE(frames_until("the awaited state", 400, [&] { return d->header.state == state; }));
    }
};

TEST_F(Drum, VolleysIntervalAndSpinByRank) {
    struct Case {
        u16 rank;
        i16 volleys, interval, spin;
    } cases[] = {{0, 1, 192, 3}, {63, 2, 96, 7}, {64, 5, 38, 17}, {128, 7, 27, 25}, {256, 11, 17, 40}};
    for (const Case& c : cases) {
        stage(kStage1);
        g_rank = c.rank;
        player_at(0, -60000);
        auto* d = drum();
        until(d, drum_gunship_strafe);
        EXPECT_EQ(d->volleys, c.volleys) << c.rank;
        EXPECT_EQ(d->fire_interval, c.interval) << c.rank;
        EXPECT_EQ(d->drum_spin, c.spin) << c.rank;
        // One strafe fires its volleys (each moves the barrels on).
        i16 volleys = 0, muzzle = d->muzzle;
        EXPECT_TRUE(frames_until("the strafe's end", 2000, [&] { return d->header.state != drum_gunship_strafe; }, [&] {
            d->header.position[1] = 10000;  // in view, where its shots can start
            frame();
            if (d->muzzle != muzzle) ++volleys;
            muzzle = d->muzzle;
        })) << c.rank;
        EXPECT_EQ(volleys, c.volleys) << c.rank;
        // Two shots a volley, every other volley (the odd barrels) at half
        // the speed class.
        std::vector<i16> speeds;
        for (ShotRecord* s : shots(0)) speeds.push_back(s->speed);
        ASSERT_EQ(speeds.size(), size_t(2 * c.volleys)) << c.rank;
        const i16 fast = *std::max_element(speeds.begin(), speeds.end());
        EXPECT_EQ(std::count(speeds.begin(), speeds.end(), fast), 2 * ((c.volleys + 1) / 2)) << c.rank;
    }
}

// Strafing, it speeds up 8 a frame toward player 1, to 512 at most, and
// loses an eighth of its speed while the player lies within eight frames
// of travel ahead; braked to a stop, it climbs off 32 a frame faster, up to
// 2,080.
TEST_F(Drum, TheStrafeChasesThePlayerAndTheLeaveClimbsFromRest) {
    player_at(1000000, -60000);  // far to the right
    auto* d = drum(0);  // high enough to stay in view until it climbs
    until(d, drum_gunship_strafe);
    EnemyRecord& e = d->header;
    for (i32 v = e.velocity[0]; v < 512; v = e.velocity[0]) {
        frame();
        ASSERT_EQ(e.velocity[0], std::min(v + 8, 512));
    }
    struct Step {
        i32 player_dx;  // from the gunship
        i32 vx;         // after the frame
    } steps[] = {{1000, 448}, {1000000, 456}, {-1000, 448}, {-1000000, 440}};
    for (const Step& s : steps) {
        g_players[0].x = e.position[0] + s.player_dx;
        const i32 x = e.position[0];
        frame();
        EXPECT_EQ(e.velocity[0], s.vx) << s.player_dx;
        EXPECT_EQ(e.position[0], x + s.vx) << s.player_dx;
    }
    until(d, drum_gunship_leave);
    EXPECT_EQ(e.velocity[1], 32);
    for (i32 vy = 64; vy <= 2080; vy += 32) {
        frame();
        ASSERT_EQ(e.velocity[1], vy);
    }
    frame();
    EXPECT_EQ(e.velocity[1], 2080);
}

TEST_F(Drum, DamageWithTheDrumOnBreaksItInsteadOfKilling) {
    auto* d = drum();
    const u32 score = g_players[0].score;
    shot_hit(&d->shape, 1000000);
    frame();
    EXPECT_TRUE(alive(d));
    EXPECT_EQ(d->header.state, drum_gunship_descend);
    EXPECT_EQ(d->target.hit_points, kDrumBodyHitPoints);
    EXPECT_EQ(d->drum_state, kDrumFalling);
    EXPECT_EQ(g_players[0].score - score, 300u);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    EXPECT_EQ(d->drum_node.fall_timer, 62);  // 63, one frame fallen
    // The body then dies to its 1,024th point.
    shot_hit(&d->shape, 1023);
    frame();
    EXPECT_EQ(d->target.hit_points, 0);
    shot_hit(&d->shape, 1);
    frame();
    EXPECT_EQ(d->header.state, drum_gunship_dying);
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    EXPECT_EQ(g_players[0].score - score, 800u);
    EXPECT_EQ(g_shot_pool.cancel, 1);
    frame(71);
    EXPECT_EQ(d->header.state, drum_gunship_dying);
    frame();
    EXPECT_EQ(d->header.state, kind_end_next_frame<kDrumTail>);
    frame();
    EXPECT_EQ(d->header.state, object_end_free_models6);
    frame();
    EXPECT_FALSE(alive(d));
}

TEST_F(Drum, ABrokenDrumStopsTheVolleys) {
    g_rank = 128;
    player_at(0, -60000);
    auto* d = drum();
    until(d, drum_gunship_strafe);
    lock_hit(&d->target, 5000);
    frame();
    EXPECT_EQ(d->drum_state, kDrumFalling);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    // No volley resets the count again; the drum still turns.
    const i16 angle = d->drum_angle;
    EXPECT_TRUE(frames_until("the strafe's end", 2000, [&] { return d->header.state != drum_gunship_strafe; }, [&] {
        const i16 count = d->fire_count;
        frame();
        if (d->header.state == drum_gunship_strafe) {
            EXPECT_EQ(d->fire_count, count + 1);
        }
    }));
    EXPECT_NE(d->drum_angle, angle);
    EXPECT_EQ(d->drum_state, kDrumGone);  // 63 frames of fall, then its explosion
}

TEST_F(Drum, TheExitWaitsForTheFallingDrum) {
    auto* d = drum();
    d->header.state = drum_gunship_leave;
    shot_hit(&d->shape, 5000);
    frame();
    ASSERT_EQ(d->drum_state, kDrumFalling);
    EXPECT_TRUE(frames_until("the drum's end", 600, [&] { return d->drum_state != kDrumFalling; }, [&] {
        screen_at(&d->target, 0, -153);
        frame();
        EXPECT_EQ(g_enemy_tallies.escaped, 0);
    }));
    screen_at(&d->target, 0, -152);  // still on screen
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
    screen_at(&d->target, 0, -153);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(d->header.state, object_end_free_models6);
}

TEST_F(Drum, EntersAwayFromTheFollowAtItsDefaultHeight) {
    struct Case {
        i32 follow, spawn_y, x, y;
    } cases[] = {{0, 0, -24576, 0x17000}, {-1, 5000, 24576, 5000}};
    for (const Case& c : cases) {
        stage(kStage1);
        follow_x(c.follow);
        auto* d = spawn<DrumGunshipRecord>(kind_type_id(kDrumRows[kDrumStage1]), {777, c.spawn_y, 99});
        frame();
        EXPECT_EQ(d->header.position[0], c.x) << c.follow;
        EXPECT_EQ(d->header.position[1], c.y) << c.follow;
        EXPECT_EQ(d->header.position[2], 0);
        EXPECT_EQ(d->facing, c.x <= 0 ? -1 : 1);
    }
}

TEST_F(Drum, EachCopyBuildsFromItsOwnFile) {
    for (u32 c = 0; c < kDrumCopyCount; ++c) {
        const DrumRow& row = kDrumRows[c];
        stage(row.stage);
        model_file(row.model_file, 6);
        auto* d = spawn<DrumGunshipRecord>(kind_type_id(row), {0, 30000, 0});
        frame();
        ASSERT_TRUE(alive(d)) << c;
        for (const ModelInstance& m : d->models) EXPECT_TRUE(m.packets) << c;
    }
    // A model of five objects builds no gunship.
    model_file(kDrumRows[kDrumStage4].model_file, 5);
    auto* d = spawn(kind_type_id(kDrumRows[kDrumStage4]), {0, 30000, 0});
    frame();
    EXPECT_FALSE(alive(d));
    test_support::expect_distinct_addresses({{"drum gunship", g_drum_gunship_rows}});
}

}  // namespace
