// The rotor gunship and its formation lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/enemies/kinds/rotor_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

// Spawns rotor gunships and their generators in a simulated stage, runs it frame by frame and
// checks the records, shots, effects, items and tallies that result. The fixture loads the stage 1
// row's model before each test, and its helpers build type ids from a row of kRotorRows. Tests
// queue a hit or a screen position first and then run a frame, because the gunship responds to it
// during that frame. Several tests wait for the gunship to reach a phase before they measure
// anything.
class Rotor : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        model_file(kRotorRows[kRotorStage1].model_file, 2, kRotorRows[kRotorStage1].flash_clut);
    }
    static u32 gunship_type(RotorCopy c = kRotorStage1) { return kind_type_id(kRotorRows[c]); }
    static u32 generator_type(RotorCopy c = kRotorStage1) { return kind_generator_id(kRotorRows[c]); }
    // The parameter packs several fields: the point in the low byte, the aim frame of the shot in
    // the next, the exit from bit 16 and the item in the top bits. The frame run here gets the
    // init over, so callers receive a gunship already set up.
    RotorGunshipRecord* gunship(u32 parameter) {
        auto* r = spawn<RotorGunshipRecord>(gunship_type(), {}, parameter);
        frame();
        return r;
    }
};

TEST_F(Rotor, ListOneReleasesItsPointsInOrderTwentyOneRunsApart) {
    auto* g = spawn(generator_type(), {}, 1 | 0x10000000, 1);
    struct Seen {
        u32 frame;
        u32 parameter;
        u16 hover;
    };
    std::vector<Seen> seen;
    std::vector<const EnemyRecord*> known;
    // The last release is due on frame 2 + 21 * 7 = 149; running on to 320 shows that no ninth
    // follows and that the generator ends.
    for (u32 f = 1; f <= 320; ++f) {
        frame();
        for (EnemyRecord* e : enemies(gunship_type())) {
            // Gunships are told apart by record address, so one that stays in the list for many
            // frames is noted once, with the values of its first frame.
            if (std::find(known.begin(), known.end(), e) != known.end()) continue;
            known.push_back(e);
            seen.push_back({f, e->parameter, reinterpret_cast<RotorGunshipRecord*>(e)->hover_time});
        }
    }
    EXPECT_FALSE(alive(g));
    // The points close in from both ends of 8 to 15, while the hover times drop by 5 with each
    // release.
    const u16 points[8] = {8, 15, 9, 14, 10, 13, 11, 12};
    const u16 hovers[8] = {45, 40, 35, 30, 25, 20, 15, 10};
    ASSERT_EQ(seen.size(), 8u);
    for (u32 i = 0; i < 8; ++i) {
        // The init's frame, then record n leaves on run 20n + n + 1.
        EXPECT_EQ(seen[i].frame, 2 + 21 * i) << i;
        EXPECT_EQ(seen[i].parameter & 0xFF, points[i]) << i;
        EXPECT_EQ((seen[i].parameter >> 16) & 0xFF, 1u) << i;
        // The generator's item goes to the first gunship alone, so a formation yields one item and
        // not eight.
        EXPECT_EQ(seen[i].parameter & kItemBitsMask, i == 0 ? 0x10000000u : 0u) << i;
        EXPECT_EQ(seen[i].hover, hovers[i]) << i;
    }
}

TEST_F(Rotor, OneShotFromRank64NoneBelow) {
    // 63 and 64 sit on either side of the threshold. The shot counts below are absolute, so no
    // shot may be left over from the rank before.
    for (u16 rank : {63, 64, 200}) {
        stage(kStage1);
        g_rank = rank;
        player_at(-40000, 0);  // away from the muzzle's point on the plane
        auto* r = gunship(0 | 10 << 8);  // point 0, fires at aim frame 10
        // Stopping on death as well keeps a lost gunship from using up all 2000 frames; the assert
        // after it then tells the two outcomes apart.
        ASSERT_TRUE(frames_until("the hover", 2000, [&] { return !alive(r) || r->phase == kRotorHover; })) << rank;
        ASSERT_EQ(r->phase, kRotorHover);
        frame(40);
        EXPECT_EQ(shots(0).size(), rank < 64 ? 0u : 1u) << rank;
    }
}

TEST_F(Rotor, ABodyContactHurtsLikeAWeapon) {
    auto* r = gunship(0);
    shot_hit(&r->shape, 5, kShapeHitBody1);
    frame();
    EXPECT_EQ(r->hit_points, kRotorHitPoints - 5);
    // The record and its lock-on target each hold the hit points, and the two must agree after
    // damage.
    EXPECT_EQ(r->target.hit_points, kRotorHitPoints - 5);
    // Other result bits (contact with other shapes) do not.
    shot_hit(&r->shape, 5, kShapeHitContact);
    frame();
    EXPECT_EQ(r->hit_points, kRotorHitPoints - 5);
}

TEST_F(Rotor, AShotKillLeavesAWreckThatFallsTrailingDebris) {
    auto* r = gunship(0);
    shot_hit(&r->shape, 256);
    frame();
    EXPECT_EQ(r->header.state, rotor_gunship_wreck);
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    u32 debris = 0;
    i32 z = r->header.position[2];
    for (int f = 0; f <= 60; ++f) {
        const size_t before = effects(kEffectSmokeTrailPuff).size();
        frame();
        if (effects(kEffectSmokeTrailPuff).size() > before) ++debris;
        ASSERT_TRUE(alive(r)) << f;
        // On the last pass, f = 60, the state has already moved on to the ending, though the
        // record is still alive.
        if (f < 60) {
            EXPECT_EQ(r->header.state, rotor_gunship_wreck) << f;
        }
        EXPECT_LT(r->header.position[2], z) << f;  // falling
        z = r->header.position[2];
    }
    EXPECT_EQ(debris, 11u);  // frames 0, 6, .., 60
    // The ending takes separate frames: this state, then the one that frees the models, and only
    // then is the record gone.
    EXPECT_EQ(r->header.state, kind_end_next_frame<kRotorTail>);
    frame();
    EXPECT_EQ(r->header.state, object_end_free_models2);
    frame();
    EXPECT_FALSE(alive(r));
}

TEST_F(Rotor, ALockKillEndsAtOnceBeforeTheShot) {
    auto* r = gunship(0 | 0x20000000);
    // Either hit alone would kill. The lock is dealt with first, so the gunship skips the wreck
    // state and counts as a lock kill.
    lock_hit(&r->target, 256);
    shot_hit(&r->shape, 256);
    frame();
    EXPECT_EQ(r->header.state, kind_end_next_frame<kRotorTail>);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    ASSERT_EQ(items().size(), 1u);
    // The kind comes from the parameter's top bits: 0x20000000 >> 28 = 2.
    EXPECT_EQ(items()[0].kind, 2);
}

TEST_F(Rotor, AnItemCarrierWearsTheCarrierPalette) {
    for (u32 parameter : {0u, 0x10000000u}) {
        auto* r = gunship(parameter);
        const u16 clut = kRotorRows[kRotorStage1].flash_clut + (parameter ? 0x80 : 0);
        for (const ModelInstance& m : r->models)
            for (u32 b = 0; b < 2; ++b)
                for (u16 c : packet_cluts(m, b)) EXPECT_EQ(c, clut) << parameter;
    }
}

TEST_F(Rotor, LeavesOnlyFromTheExit) {
    auto* r = gunship(0);
    // Off screen while approaching: kept.
    for (int i = 0; i < 20; ++i) {
        screen_at(&r->target, kTargetOffScreen, kTargetOffScreen);
        frame();
    }
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
    // Forcing the phase isolates the rule: being off screen ended nothing during the approach, and
    // now one such frame does.
    r->phase = kRotorExit;
    screen_at(&r->target, 177, 0);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(r->header.state, kind_end_next_frame<kRotorTail>);
}

// Hovering, it faces the player; then either exit (swerve or loop) speeds
// up and carries it off the screen.
TEST_F(Rotor, ItFacesThePlayerThenEitherExitCarriesItOff) {
    for (u32 exit : {0u, 1u}) {
        stage(kStage1);
        player_at(-40000, -20000);
        auto* r = gunship(exit << 16);
        ASSERT_TRUE(frames_until("the hover", 2000, [&] { return !alive(r) || r->phase == kRotorHover; })) << exit;
        ASSERT_EQ(r->phase, kRotorHover) << exit;
        const double to_player = std::atan2(double(g_players[0].y) - r->header.position[1],
                                            double(g_players[0].x) - r->header.position[0]);
        // A full turn is 65536 units and angle 0 faces +y, hence the quarter turn of 0x4000 taken
        // off. The i16 cast wraps the difference to the short way round, so 0xFFF0 against 0x0010
        // gives -32. The 600 allowed is about 3.3 degrees.
        const i16 off = i16(r->header.angles[2] - u16(std::lround(to_player * 32768 / M_PI) - 0x4000));
        EXPECT_LE(std::abs(off), 600) << exit;
        ASSERT_TRUE(frames_until("the exit", 2000, [&] { return !alive(r) || r->phase == kRotorExit; })) << exit;
        const i32 x = r->header.position[0], y = r->header.position[1];
        frame(60);
        EXPECT_GT(r->exit_speed, 200) << exit;
        EXPECT_GT(std::abs(r->header.position[0] - x) + std::abs(r->header.position[1] - y), 10000) << exit;
        // The tally has to be 0 again at the start of the second pass, or this wait would end at
        // once.
        EXPECT_TRUE(frames_until("the escape", 600, [] { return g_enemy_tallies.escaped != 0; })) << exit;
        EXPECT_EQ(g_enemy_tallies.escaped, 1) << exit;
    }
}

TEST_F(Rotor, PointsAndListsPastTheirTablesEndQuietly) {
    auto* r = spawn(gunship_type(), {}, 25);
    auto* g = spawn(generator_type(), {}, 6, 1);
    frame();
    EXPECT_FALSE(alive(r));
    EXPECT_FALSE(alive(g));
    // Both end within their first frame, before the gunship is counted as having appeared.
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

TEST_F(Rotor, EachCopySpawnsFromItsOwnRow) {
    for (u32 c = 0; c < kRotorCopyCount; ++c) {
        const RotorRow& row = kRotorRows[c];
        stage(row.stage);
        model_file(row.model_file, 2, row.flash_clut);
        auto* g = spawn(generator_type(RotorCopy(c)), {}, 4, 1);
        // One frame for the init and one for the first release, so exactly one gunship is out
        // while the generator still has more to send.
        frame(2);
        const auto gunships = enemies(gunship_type(RotorCopy(c)));
        ASSERT_EQ(gunships.size(), 1u) << c;
        EXPECT_EQ(reinterpret_cast<RotorGunshipRecord*>(gunships[0])->copy, c);
        EXPECT_TRUE(alive(g));
    }
    test_support::expect_distinct_addresses({{"rotor gunship", g_rotor_gunship_rows}});
}

}  // namespace
