// The spinner drone and its generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include "game/enemies/kinds/spinner_drone.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/lock_slots.h"

namespace {

class Spinner : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        for (const SpinnerRow& r : kSpinnerRows) model_file(r.model_file, 2, r.clut);
        stage(kStage2);
        player_at(0, -60000);
    }
    static u32 drone_type(SpinnerCopy c = kSpinnerStage2) { return kind_type_id(kSpinnerRows[c]); }
    static u32 generator_type(SpinnerCopy c = kSpinnerStage2) { return kind_generator_id(kSpinnerRows[c]); }

    struct Release {
        u32 frame;
        EnemyRecord* drone;
        u32 parameter;
    };
    std::vector<Release> releases(u32 parameter, u32 frames) {
        auto* g = spawn(generator_type(), {}, parameter, 1);
        std::vector<Release> out;
        for (u32 f = 1; f <= frames; ++f) {
            frame();
            for (EnemyRecord* e : enemies(drone_type()))
                if (std::none_of(out.begin(), out.end(), [&](const Release& r) { return r.drone == e; }))
                    out.push_back({f, e, e->parameter});
        }
        EXPECT_FALSE(alive(g));
        return out;
    }
};

TEST_F(Spinner, TwelveDronesNineFramesApartDashingThenDiving) {
    for (u16 rank : {0, 128}) {
        stage(kStage2);
        g_rank = rank;
        const std::vector<Release> r = releases(0x1000088C, 120);
        ASSERT_EQ(r.size(), 12u) << rank;
        const i32 dashers = rank_lerp(1, 6);
        for (u32 i = 0; i < 12; ++i) {
            EXPECT_EQ(r[i].frame - r[0].frame, 9 * i) << rank << " " << i;
            // Bit 7: no shots of any kind; the item on the last.
            EXPECT_EQ(r[i].parameter, (i32(i) < dashers ? 4u : 3u) | (i == 11 ? 0x10000000u : 0u)) << rank << " " << i;
        }
    }
}

// Bit 4 while remaining < rank_lerp (0, total); bit 5 only from rank 256,
// at even remaining counts; bit 7 keeps both away.
TEST_F(Spinner, ShotBitsByRankAndRemainingCount) {
    struct Case {
        u16 rank;
        u32 generator;
        i32 remaining;
        u32 bits;
    } cases[] = {
        {0, 0x20, 1, 0},      {128, 0x20, 2, 0x10},  {128, 0x20, 3, 0}, {128, 0x20, 4, 0},
        {255, 0x20, 2, 0x10}, {256, 0x20, 2, 0x30},  {256, 0x20, 3, 0x10}, {256, 0xA0, 2, 0},
    };
    for (const Case& c : cases) {
        g_rank = c.rank;
        const u32 p = spinner_member_parameter(c.generator, 0, c.remaining, 6);
        EXPECT_EQ(p & 0x30, c.bits) << c.rank << " " << c.remaining;
        EXPECT_EQ(p & 15, 2u);  // scripts by bits 4-5: seek the sight
    }
}

TEST_F(Spinner, TheDashEndsOnceCloseToThePointAhead) {
    follow_x(0);
    auto* d = spawn<SpinnerDroneRecord>(drone_type(), {0, 8192 + 40 * 32 * 32, 0}, 3);
    frame();
    EXPECT_TRUE(d->cursor.step == spinner_step_dash);
    frame(40);
    EXPECT_TRUE(d->cursor.step == spinner_step_dive);
    EXPECT_LT(std::abs(d->header.position[1] - 8192), 1024 * 32);
}

// Script 2 seeks the player's sight: while the sight window's centre lies
// within 384 steps of the drone it bounces off it (at most three times),
// darting away for 30 frames before it seeks again; with the sight far
// away it re-aims every 51 frames.
TEST_F(Spinner, SeekingTheSightBouncesOffItThreeTimesAtMost) {
    follow_x(0);
    auto* d = spawn<SpinnerDroneRecord>(drone_type(), {0, 8192 + 40 * 32 * 32, 0}, 2);
    ASSERT_TRUE(frames_until("the sight seeking", 100, [&] { return d->cursor.step == spinner_step_seek_sight; }));
    auto& roam = d->locals.roam;
    EXPECT_EQ(roam.bounces, 0);
    // The sight in a far corner: no bounce, a new aim every 51 frames.
    sight_window(-100, -80, 20, 20);
    std::vector<int> aims;
    for (int t = 0; t < 120; ++t) {
        screen_at(&d->target, 0, 0);
        frame();
        if (roam.timer == 49) {
            aims.push_back(t);
            // Off again, gaining 76 a frame (its second frame here), within
            // 40 degrees of its base heading.
            EXPECT_EQ(roam.motion.speed, 2 * 76) << t;
            EXPECT_LE(std::abs(i16(roam.motion.heading - roam.base)), 40 * 65536 / 360 + 1) << t;
        }
        if (roam.timer == 39) {
            EXPECT_EQ(roam.motion.speed, 10 * 76) << t;
        }
        EXPECT_EQ(roam.bounces, 0) << t;
    }
    ASSERT_GE(aims.size(), 2u);
    EXPECT_EQ(aims[1] - aims[0], 51);
    EXPECT_NE(d->header.velocity[0] | d->header.velocity[1], 0) << "it roams";
    // The sight on the drone (the identity view: x / 256, y mirrored).
    std::vector<int> bounces;
    for (int t = 0; t < 300; ++t) {
        const EnemyRecord& e = d->header;
        const i16 sx = i16(e.position[0] / 256), sy = i16(-e.position[1] / 256);
        sight_window(i16(sx + 10), i16(sy + 10), 20, 20);
        screen_at(&d->target, 0, 0);
        const u8 before = roam.bounces;
        frame();
        if (roam.bounces != before) {
            bounces.push_back(t);
            EXPECT_EQ(roam.seeking, 0);
            EXPECT_EQ(roam.timer, 29) << "darts away for 30 frames";
            EXPECT_EQ(roam.motion.speed, 149) << "from rest, 149 a frame";
        }
    }
    ASSERT_EQ(bounces.size(), 3u);
    EXPECT_GE(bounces[1] - bounces[0], 31);
    EXPECT_GE(bounces[2] - bounces[1], 31);
}

TEST_F(Spinner, ScriptFourEndsAndTheDroneEscapes) {
    g_rank = 64;
    test_support::PlayerLockSlots slots;
    auto* d = spawn<SpinnerDroneRecord>(drone_type(), {0, 0, 0}, 4);
    frame();
    slots.lock(&d->target);
    u32 n = 0;
    ASSERT_TRUE(frames_until("the script's end", 1200, [&] { return !alive(d) || g_enemy_tallies.escaped != 0; }, [&] {
        screen_at(&d->target, 0, 0);  // keep it on screen: only the script's end removes it
        frame();
        ++n;
    }));
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(target_lock_count(&d->target), 0);
    EXPECT_GT(n, 6u * 60u);  // six turn-dashes of 60 or 90 frames
}

TEST_F(Spinner, AScriptPastTheTableEndsUncounted) {
    auto* d = spawn<SpinnerDroneRecord>(drone_type(), {0, 0, 0}, 5);
    frame();
    EXPECT_FALSE(alive(d));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

// Allowed one shot, a weaving drone fires it after its 240th frame and a
// diving one after its 180th, once.
TEST_F(Spinner, TheWeaveAndTheDiveFireTheirOneShotLate) {
    struct Case {
        u32 script;
        u32 after;
    } cases[] = {{0, 240}, {3, 180}};
    for (const Case& c : cases) {
        stage(kStage2);
        auto* d = spawn<SpinnerDroneRecord>(drone_type(), {0, 20000, 0}, c.script | kSpinnerSingleShot);
        u32 fired_at = 0;
        for (int i = 0; i < 400 && alive(d); ++i) {
            d->header.position[0] = 0;  // held in view
            d->header.position[1] = 20000;
            screen_at(&d->target, 0, 0);
            frame();
            if (!fired_at && !shots(0).empty()) fired_at = d->frames;
        }
        EXPECT_GT(fired_at, c.after) << c.script;
        EXPECT_LE(fired_at, c.after + 20) << c.script;
        EXPECT_EQ(shots(0).size(), 1u) << c.script;
    }
}

// Damage equal to its hit points leaves it alive; one more kills it, by
// lock or by shot: 200 for a carrier, counted by what killed it, its
// locks freed, the lock kill's blast or the shot kill's burst, and both
// parts freed.
TEST_F(Spinner, KillsByLockOrShotScoreBurstAndFreeTheirLocks) {
    test_support::PlayerLockSlots slots;
    for (const bool by_lock : {true, false}) {
        SCOPED_TRACE(by_lock);
        stage(kStage2);
        g_enemy_tallies = {};
        auto* d = spawn<SpinnerDroneRecord>(drone_type(), {0, 0, 0}, 0x10000003);
        frame();
        slots.lock(&d->target);
        auto hit = [&](i32 damage) {
            if (by_lock) lock_hit(&d->target, damage);
            else shot_hit(&d->shape, damage);
            frame();
        };
        hit(kSpinnerHitPoints);
        EXPECT_EQ(g_enemy_tallies.destroyed, 0);
        const u32 score = g_players[0].score;
        const size_t blasts = effects(kEffectExplosionSprite2).size(), bursts = effects(kEffectExplosionSprite1b).size();
        hit(1);
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, by_lock ? 1 : 0);
        EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, by_lock ? 0 : 1);
        if (!by_lock) {
            EXPECT_EQ(g_players[0].score - score, 200u);  // a lock kill's goes by the chain
        }
        EXPECT_EQ(target_lock_count(&d->target), 0);
        frame(2);
        EXPECT_EQ(effects(kEffectExplosionSprite2).size() - blasts, by_lock ? 1u : 0u);
        EXPECT_EQ(effects(kEffectExplosionSprite1b).size() - bursts, by_lock ? 0u : 1u);
        EXPECT_FALSE(alive(d));
    }
}

TEST_F(Spinner, EachCopySpawnsFromItsOwnRow) {
    for (u32 c = 0; c < kSpinnerCopyCount; ++c) {
        const SpinnerRow& row = kSpinnerRows[c];
        stage(row.stage);
        spawn(kind_generator_id(row), {}, 0x00000001, 1);
        frame();
        const std::vector<EnemyRecord*> drones = enemies(kind_type_id(row));
        ASSERT_EQ(drones.size(), 1u) << c;
        EXPECT_EQ(drones[0]->pad, c);
    }
    test_support::expect_distinct_addresses({{"spinner drone", g_spinner_drone_rows}});
}

}  // namespace
