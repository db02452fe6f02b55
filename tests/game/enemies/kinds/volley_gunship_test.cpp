// The volley gunship.
#include <gtest/gtest.h>

#include "game/enemies/kinds/volley_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

// Plays the volley gunship through its life one frame at a time: it rolls in, aims, fires its
// volleys, then leaves or is shot down. The stage and model are loaded before any spawn, and a
// test sets rank, area level or player place before it calls gunship(), whose single frame runs
// the init that reads them. The waiting helpers then step frames until the gunship's state
// changes, and the tests read the record, the shots in flight and the enemy tallies.
class Volley : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage3);
        model_file(kVolleyRows[kVolleyStage3].model_file, 5, kVolleyFlashClut);
    }
    static u32 type(VolleyCopy c = kVolleyStage3) { return kind_type_id(kVolleyRows[c]); }
    VolleyGunshipRecord* gunship(u32 parameter) {
        auto* v = spawn<VolleyGunshipRecord>(type(), {0, 0, 0}, parameter);
        frame();
        return v;
    }
    // ASSERT_TRUE only compiles in a function returning void, and a failure leaves this helper,
    // not the test that called it. volley_shots returns a count, so it has to use EXPECT_TRUE.
    void until(VolleyGunshipRecord* v, ObjectState* state) {
        ASSERT_TRUE(frames_until("the awaited state", 600, [&] { return v->header.state == state; }));
    }
    // The volleys' shots: pairs until the gunship closes its arms.
    size_t volley_shots(VolleyGunshipRecord* v, u16 type) {
        until(v, volley_gunship_volleys);
        // Life is asked first, so a gunship that is gone ends the wait without its state being
        // read.
        EXPECT_TRUE(frames_until("the volleys' end", 2000, [&] { return !alive(v) || v->header.state != volley_gunship_volleys; }));
        return shots(type).size();
    }
};

// Half the count, rounded down, is the number of pairs: 9 at rank 63 gives 4 pairs, and 15 at rank
// 64 gives 7. The firing test below counts the same 8 and 14 shots.
TEST_F(Volley, ShotsAVolleyByRank) {
    struct Case {
        u16 rank;
        i16 shots, pause;
    } cases[] = {{0, 6, 91}, {63, 9, 87}, {64, 15, 87}, {256, 27, 75}};
    for (const Case& c : cases) {
        stage(kStage3);
        g_rank = c.rank;
        auto* v = gunship(1 << 8);
        EXPECT_EQ(v->volley_shots, c.shots) << c.rank;
        EXPECT_EQ(v->volley_pause, c.pause) << c.rank;
    }
}

// The bits from 8 up hold the count and win over the area level, so 7 << 8 stays 7 in area 1. When
// they are 0 the level decides, and level 6 gives 4 volleys, not 6.
TEST_F(Volley, VolleyCountFromTheParameterOrTheAreaLevel) {
    struct Case {
        u32 parameter;
        u8 area;
        i16 volleys;
    } cases[] = {{2 << 8, 1, 2}, {0, 1, 1}, {0, 3, 3}, {0, 6, 4}, {7 << 8, 1, 7}};
    for (const Case& c : cases) {
        stage(kStage3);
        g_area_level = c.area;
        auto* v = gunship(c.parameter);
        // The cast prints the area as a number; a u8 would go to the stream as a character.
        EXPECT_EQ(v->volleys, c.volleys) << c.parameter << " " << int(c.area);
    }
}

TEST_F(Volley, FiresItsPairsFacingPlayerOne) {
    struct Case {
        u16 rank;
        size_t shots;
    } cases[] = {{63, 8}, {64, 14}};
    for (const Case& c : cases) {
        stage(kStage3);
        g_rank = c.rank;
        player_at(0, -60000);  // below the gunship: within its turning range
        auto* v = gunship(1 << 8);
        EXPECT_EQ(volley_shots(v, 0), c.shots) << c.rank;
        EXPECT_EQ(shots(6).size(), 0u);
        // With its one volley done the gunship goes back to the aim state, this time with closing
        // set.
        EXPECT_EQ(v->header.state, volley_gunship_aim);
        EXPECT_EQ(v->closing, 1);
    }
}

TEST_F(Volley, OutOfItsTurningRangeItFiresHalfThePairsAsType6) {
    g_rank = 64;
    player_at(0, 60000);  // above: out of reach of its turn
    auto* v = gunship(1 << 8);
    // Half of 7 is rounded up here, and type 6 replaces type 0 for the whole volley.
    EXPECT_EQ(volley_shots(v, 6), 8u);  // 4 of the 7 pairs
    EXPECT_EQ(shots(0).size(), 0u);
}

TEST_F(Volley, RollsInAimsFiresAndLeavesSideways) {
    auto* v = gunship(1 | 1 << 8);
    EXPECT_EQ(v->side, -1);
    EXPECT_EQ(v->header.velocity[0], -896);
    frame(90);  // roll-in frames 0 to 89
    EXPECT_EQ(v->header.state, volley_gunship_roll_in);
    frame();
    EXPECT_EQ(v->header.state, volley_gunship_aim);
    until(v, volley_gunship_leave);
    EXPECT_EQ(v->arm_open, 0);
    EXPECT_GE(v->jets[0].slot, 0);
    // Sideways ever faster, while climbing: it moves by its velocity.
    for (int i = 0; i < 3; ++i) {
        const i32 x = v->header.position[0], y = v->header.position[1], vx = v->header.velocity[0];
        // The screen place is set by hand before each frame to keep the leave going: y -152 still
        // counts as on screen, while -153 below ends it.
        screen_at(&v->target, 192, -152);
        frame();
        EXPECT_EQ(v->header.state, volley_gunship_leave);
        EXPECT_LT(v->header.velocity[0], 0);
        EXPECT_LE(v->header.velocity[0], vx);
        // The step matches the velocity read after the frame, so the velocity is changed first and
        // then added to the position.
        EXPECT_EQ(v->header.position[0] - x, v->header.velocity[0]);
        EXPECT_EQ(v->header.position[1] - y, v->header.velocity[1]);
    }
    screen_at(&v->target, 0, -153);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(v->header.state, object_end_free_models5);
    frame();
    EXPECT_FALSE(alive(v));
}

TEST_F(Volley, DiesToALockAndTumbles97Frames) {
    auto* v = gunship(1 << 8);
    // A hit for exactly the full hit points leaves 0, which is still alive; the second lock, for
    // 1, takes it below and kills.
    lock_hit(&v->target, kVolleyHitPoints);
    frame();
    EXPECT_EQ(v->target.hit_points, 0);
    lock_hit(&v->target, 1);
    frame();
    EXPECT_EQ(v->header.state, volley_gunship_dying);
    EXPECT_EQ(g_players[0].score, 800u);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    frame(96);
    EXPECT_EQ(v->header.state, volley_gunship_dying);
    frame();
    EXPECT_EQ(v->header.state, kind_end_next_frame<kVolleyTail>);
    frame(2);
    EXPECT_FALSE(alive(v));
}

TEST_F(Volley, EachCopySpawnsFromItsOwnRow) {
    for (u32 c = 0; c < kVolleyCopyCount; ++c) {
        const VolleyRow& row = kVolleyRows[c];
        stage(row.stage);
        model_file(row.model_file, 5);
        auto* v = spawn<VolleyGunshipRecord>(type(VolleyCopy(c)), {}, 0);
        frame();
        ASSERT_TRUE(alive(v)) << c;
        EXPECT_EQ(g_volley_gunship_rows[c].weight, row.weight);
    }
    // The tally expected below is 0, so the stage starts afresh after the copies spawned in the
    // loop.
    stage(kStage3);
    auto* v = spawn<VolleyGunshipRecord>(type(), {}, 0);
    // The init runs out of memory partway: the state is cleared and the gunship never counts as
    // having appeared.
    fail_allocation(3);
    frame();
    EXPECT_EQ(v->header.state, nullptr);
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    test_support::expect_distinct_addresses({{"volley gunship", g_volley_gunship_rows}});
}

}  // namespace
