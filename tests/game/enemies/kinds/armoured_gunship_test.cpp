// The armoured gunship.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "game/enemies/kinds/armoured_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/lock_slots.h"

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
        ASSERT_TRUE(frames_until("the attack", 200, [&] { return g->header.state != armoured_gunship_return; }));
        ASSERT_EQ(g->header.state, armoured_gunship_attack);
    }
    // Into the attack, then held in the middle of the screen (its bob and
    // drift stopped).
    void to_attack_centred(ArmouredGunshipRecord* g) {
        to_attack(g);
        for (i32& p : g->header.position) p = 0;
        g->base_y = 0;
        g->header.velocity[1] = 0;
    }
    // On into the barrage.
    void to_barrage(ArmouredGunshipRecord* g) {
        to_attack_centred(g);
        ASSERT_TRUE(frames_until("the barrage", 2000, [&] { return g->attack_phase >= 2; }, [&] { hold(g); }));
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
    ASSERT_TRUE(frames_until("the armour's end", 200, [&] { return !armoured_gunship_armoured(*g); }));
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
    stage(kStage2);
    gauge_percent(50);
    const i32 gauge = g_encroachment_target;
    auto* g = spawn<ArmouredGunshipRecord>(type(kArmouredStage2FlyBy), {}, kArmouredFlyBy);
    hold(g, 10);
    EXPECT_EQ(g->header.state, armoured_gunship_approach);
    past_the_top(g);
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_LT(g_encroachment_target, gauge) << "its escape lowers the gauge";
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

// Killed in its attack or as it leaves, by a lock or a shot, it goes down
// spinning, pays its 2,000, counts its kill by what killed it and frees
// the locks on it. A lock kill bursts where it was locked.
TEST_F(Armoured, AKillInTheAttackOrTheLeaveBringsItDown) {
    test_support::PlayerLockSlots slots;
    for (const bool leaving : {false, true}) {
        for (const bool by_lock : {true, false}) {
            SCOPED_TRACE(testing::Message() << "leaving " << leaving << " lock " << by_lock);
            stage(kStage2);
            g_players[0].score = 0;
            g_enemy_tallies = {};
            auto* g = gunship(kArmouredPlain);
            to_attack_centred(g);
            if (leaving) {
                g->swing_counter = 384;
                hold(g);
                ASSERT_EQ(g->header.state, armoured_gunship_leave);
            }
            slots.lock(&g->target);
            const size_t blasts = effects(kEffectExplosionSprite2).size();
            if (by_lock) lock_hit(&g->target, kArmouredHitPointsPlain + 1);
            else shot_hit(&g->shape, kArmouredHitPointsPlain + 1);
            hold(g);
            EXPECT_EQ(g->header.state, armoured_gunship_death_spin);
            EXPECT_EQ(g_players[0].score, 2000u);
            EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, by_lock ? 1 : 0);
            EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, by_lock ? 0 : 1);
            EXPECT_EQ(target_lock_count(&g->target), 0);
            EXPECT_EQ(effects(kEffectExplosionSprite2).size() - blasts, by_lock ? 1u : 0u);
        }
    }
}

// Falling, it bursts every fourth frame about its body (at most 0x1F00
// off either way), and at the end blows up with its sound and a long
// rumble.
TEST_F(Armoured, ItBurstsAsItFallsAndBlowsUpAtTheEnd) {
    auto* g = gunship(kArmouredPlain);
    lock_hit(&g->target, kArmouredHitPointsPlain + 1);
    hold(g);
    ASSERT_EQ(g->header.state, armoured_gunship_death_spin);
    frame(16);
    ASSERT_EQ(g->header.state, armoured_gunship_death_fall);
    bool left = false, right = false, below = false, above = false;
    for (int i = 0; i < 127; ++i) {
        const size_t before = effects(kEffectBurstSprite).size();
        const LongVector at{g->header.position[0], g->header.position[1], g->header.position[2]};
        frame();
        const auto bursts = effects(kEffectBurstSprite);
        if (bursts.size() <= before) continue;
        const EffectRecord* b = bursts.back();
        const i32 dx = b->position[0] - at.x, dy = b->position[1] - at.y;
        EXPECT_LE(std::abs(dx), 0x1F00) << i;
        EXPECT_LE(std::abs(dy), 0x1F00) << i;
        left |= dx < 0, right |= dx > 0, below |= dy < 0, above |= dy > 0;
    }
    EXPECT_TRUE(left && right && below && above);
    EXPECT_EQ(g->header.state, armoured_gunship_death_fall);
    g_vibration = {};
    frame();
    EXPECT_EQ(g->header.state, armoured_gunship_end);
    EXPECT_NE(std::find(sounds().begin(), sounds().end(), test_support::SoundCall{1, 44, false}), sounds().end());
    EXPECT_EQ(g_vibration.big_strength, 176);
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
        ASSERT_TRUE(frames_until("the attack's last phase", 4000, [&] {
            return g->attack_phase >= 3 || g->header.state != armoured_gunship_attack;
        })) << c.rank;
        EXPECT_EQ(g->attack_phase, 3) << c.rank;
        EXPECT_EQ(g->first_sweep, c.pairs) << c.rank;
        EXPECT_EQ(g->volley_count, c.final_switch) << c.rank;
        EXPECT_EQ(g->glows[1].slot >= 0, c.final_switch == 1) << c.rank;
        if (c.final_switch) {
            // The pair of glows sits on the two guns, either side of the body.
            const EffectRecord* a = effect_from_handle(&g->glows[1]);
            const EffectRecord* b = effect_from_handle(&g->glows[2]);
            ASSERT_TRUE(a && b);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR((a->position[i] + b->position[i]) / 2, g->header.position[i], 1) << i;
            const double apart = std::hypot(double(a->position[0] - b->position[0]), double(a->position[1] - b->position[1]),
                                            double(a->position[2] - b->position[2]));
            EXPECT_NEAR(apart, 2 * 13312, 4);
        }
        ASSERT_TRUE(frames_until("the leave", 4000, [&] { return g->header.state != armoured_gunship_attack; }))
            << c.rank;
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
        ASSERT_TRUE(frames_until("the barrage", 2000, [&] { return g->attack_phase >= 2; })) << rank;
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

// Back from the top, it waits 30 frames unseen and unmoved, then drops in
// at 4,096 a frame, braking by 32nds.
TEST_F(Armoured, ComesBackAfterThirtyFramesUnseen) {
    auto* g = gunship(kArmouredFull);
    past_the_top(g);
    ASSERT_EQ(g->header.state, armoured_gunship_return);
    frame(30);  // return frames 1-30 (frame 0 ran as it went over the top)
    EXPECT_EQ(g->header.position[1], 163840);
    EXPECT_EQ(g->header.velocity[1], -4096);
    frame();
    EXPECT_EQ(g->header.position[1], 163840 - 4096 + 128);
}

// The two sweeps: the first fans each gun's pairs across 21,504 from
// 10,752 off its aim, the second fans back offset by half a step (and the
// first finishes alongside it); each pair is 64 faster than the one before.
TEST_F(Armoured, TheSweepsFanEachGunAcrossItsAim) {
    g_rank = 64;  // 9 pairs a sweep
    player_at(30000, -60000);
    auto* g = gunship(kArmouredPlain);
    to_attack_centred(g);
    armoured_gunship_aim_guns(g);
    // Gun 0 is the left one; each aims at the player.
    ASSERT_LT(g->gun_points[0][0], g->gun_points[1][0]);
    for (int k = 0; k < 2; ++k) {
        const double aim = std::atan2(-60000.0 - g->gun_points[k][1], 30000.0 - g->gun_points[k][0]);
        EXPECT_NEAR(i16(g->gun_angles[k]), aim * 32768 / std::numbers::pi, 32) << k;
    }
    struct Pair {
        i32 left, right;  // off each gun's aim
        i16 speed;
        auto operator<=>(const Pair&) const = default;
    };
    std::vector<Pair> fired, expected;
    const i32 n = 9, step = 21504 / n;
    for (i32 i = 0; i < n; ++i) expected.push_back({i * 21504 / n - 10752, 10752 - i * 21504 / n, i16(320 + 64 * i)});
    for (i32 j = 0; j <= n; ++j)
        expected.push_back({10752 + step / 2 - j * step, j * step - step / 2 - 10752, i16(320 + 64 * j)});
    std::vector<ShotRecord*> seen;
    ASSERT_TRUE(frames_until(
        "the end of both sweeps", 2000, [&] { return g->attack_phase >= 2 || seen.size() >= 100; }, [&] {
            hold(g);
            for (ShotRecord* s : shots(0))
                if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
        }));
    ASSERT_EQ(seen.size() % 2, 0u);
    for (size_t k = 0; k < seen.size(); k += 2) {
        ShotRecord* l = seen[k]->position[0] < seen[k + 1]->position[0] ? seen[k] : seen[k + 1];
        ShotRecord* r = l == seen[k] ? seen[k + 1] : seen[k];
        EXPECT_EQ(l->speed, r->speed);
        fired.push_back({i16(u16(l->angle - g->gun_angles[0])), i16(u16(r->angle - g->gun_angles[1])), l->speed});
    }
    std::sort(fired.begin(), fired.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(fired, expected);
}

// Each barrage pair is aimed afresh from both guns at the player where
// it is now: straight on even volleys, the left gun 4,096 clockwise and
// the right one 4,096 counter-clockwise on odd ones.
TEST_F(Armoured, TheBarrageAimsEachPairAtThePlayerWhereItIs) {
    g_rank = 64;
    auto* g = gunship(kArmouredPlain);
    to_barrage(g);
    std::vector<ShotRecord*> seen;
    for (int volley = 0; volley < 7; ++volley) {
        SCOPED_TRACE(volley);
        const i32 px = volley % 2 ? -40000 : 25000, py = -50000 - 4000 * volley;
        player_at(px, py);
        std::vector<ShotRecord*> fresh;
        const auto fired = [&] {
            for (ShotRecord* s : shots(2))
                if (std::find(seen.begin(), seen.end(), s) == seen.end()) fresh.push_back(s);
            return !fresh.empty();
        };
        ASSERT_TRUE(frames_until("the barrage's next pair", 400, fired, [&] { hold(g); }));
        ASSERT_EQ(fresh.size(), 2u);
        std::sort(fresh.begin(), fresh.end(), [](auto* a, auto* b) { return a->position[0] < b->position[0]; });
        const i32 shift = volley % 2 ? 4096 : 0;
        for (int k = 0; k < 2; ++k) {
            const ShotRecord& s = *fresh[k];
            const double aim = std::atan2(double(py - s.position[1]), double(px - s.position[0]));
            EXPECT_NEAR(i16(u16(s.angle + (k == 0 ? shift : -shift))), aim * 32768 / std::numbers::pi, 40) << k;
        }
        seen.insert(seen.end(), fresh.begin(), fresh.end());
    }
}

// In the barrage it swings 20,480 to the side away from the player and as
// far to the other, rolling a full turn each way, and leaves after 384
// frames of it.
TEST_F(Armoured, TheSwingGoesAwayFromThePlayerAndBack) {
    for (const i32 player_x : {30000, -30000}) {
        SCOPED_TRACE(player_x);
        stage(kStage2);
        g_rank = 64;
        player_at(player_x, -60000);
        auto* g = gunship(kArmouredPlain);
        to_barrage(g);
        const i32 side = player_x > 0 ? -1 : 1;
        EXPECT_EQ(g->side, side);
        std::vector<i32> xs;
        std::vector<i16> rolls;
        ASSERT_TRUE(frames_until("the leave", 500, [&] { return g->header.state != armoured_gunship_attack; }, [&] {
            hold(g);
            xs.push_back(g->header.position[0]);
            rolls.push_back(i16(g->header.angles[0]));
        }));
        // Swing frame 0 ran as the barrage began: xs[k] is frame k + 1.
        ASSERT_EQ(xs.size(), 384u);  // the rest of its 384 frames, the leave's first
        EXPECT_EQ(g->header.state, armoured_gunship_leave);
        EXPECT_EQ(xs[95], side * 20480);
        EXPECT_EQ(xs[191], 0);
        EXPECT_EQ(xs[287], -side * 20480);
        EXPECT_EQ(rolls[47], i16(side * 16 * 2896));
    }
}

}  // namespace
