// The salvo turret, both copies: its salvo, its glow, its death by lock or
// by its carrier's crash, and its escape.
#include <gtest/gtest.h>

#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/sections/salvo_turret.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/lock_slots.h"

namespace {

struct Copy {
    SalvoTurretCopy copy;
    StageId stage;
    u32 lock_score;
};
constexpr Copy kCopies[] = {{kSalvoTurretStage2, kStage2, 100}, {kSalvoTurretStage4, kStage4, 200}};

class SalvoTurret : public test_support::KindHarness {
protected:
    void use(const Copy& c) {
        stage(c.stage);
        model_entries(kSalvoTurretRows[c.copy].model_file, {{.entry = u32(kSalvoTurretModelEntry[c.copy]), .objects = 2}});
        type_ = kind_type_id(kSalvoTurretRows[c.copy]);
        player_at(0, 30000);  // clear of the shots' near cancel
    }
    SalvoTurretRecord* turret(u32 parameter = 0) {
        auto* t = spawn<SalvoTurretRecord>(type_, {}, parameter);
        frame();  // init
        return t;
    }
    // n frames with the turret at screen y.
    void frames_at(SalvoTurretRecord* t, i16 y, u32 n) {
        for (u32 i = 0; i < n; ++i) {
            screen_at(&t->target, 0, y);
            frame();
        }
    }
    u32 shots_fired() { return u32(shots(kShotHomingMissile).size() + shots(kShotAcceleratingTrail).size()); }
    u32 type_ = 0;
};

TEST_F(SalvoTurret, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses({{"salvo turret", g_salvo_turret_rows}});
}

// Parameter 0: six shots, once older than 60 frames and inside the band,
// each when the shot timer has passed the interval (every interval + 1 frames).
TEST_F(SalvoTurret, SalvoOfSixAtTheRankInterval) {
    for (const Copy& c : kCopies) {
        for (u16 rank : {u16(0), u16(64), u16(128)}) {
            SCOPED_TRACE(testing::Message() << "copy " << c.copy << " rank " << rank);
            use(c);
            g_rank = rank;
            g_library_rand_state = 7;
            u32 probe = 7;
            probe = probe * 214013u + 2531011u;
            const i32 draw = i32((probe >> 16) & 32767);
            i32 expected = 120 + draw % 10 - rank / 4;
            if (rank < 64) expected *= 2;
            SalvoTurretRecord* t = turret();
            ASSERT_EQ(t->fire_interval, expected);
            EXPECT_EQ(t->shots_left, 6);
            // Age 0..60 at init + 60 frames: nothing may fire yet.
            frames_at(t, 0, 61);
            EXPECT_EQ(shots_fired(), 0u);
            std::vector<u32> fired_at;
            for (u32 f = 0; f < u32(expected + 2) * 7 && fired_at.size() < 7; ++f) {
                const u32 before = shots_fired();
                frames_at(t, 0, 1);
                if (shots_fired() != before) fired_at.push_back(f);
                for (ShotRecord* s : shots(kShotAcceleratingTrail)) s->state = nullptr;
                shot_frame();
            }
            ASSERT_EQ(fired_at.size(), 6u);
            EXPECT_EQ(fired_at[0], u32(expected) + 1);  // the timer must pass the interval
            for (size_t k = 1; k < fired_at.size(); ++k) EXPECT_EQ(fired_at[k] - fired_at[k - 1], u32(expected) + 1);
            EXPECT_EQ(t->shots_left, 0);
            t->header.state = nullptr;
            frame();
        }
    }
}

// Outside the band the shot timer stands still while the turret ages and
// spins; the band's lower edge is 32 free-standing, 64 mounted.
TEST_F(SalvoTurret, TimerFrozenOutsideTheBand) {
    struct Case {
        u32 parameter;
        i16 y;
        bool counts;
    } cases[] = {
        {0, -40, false}, {0, -39, true}, {0, 31, true}, {0, 32, false},
        {1 << 16, 63, true}, {1 << 16, 64, false}, {1 << 16, -40, false},
    };
    for (const Copy& c : kCopies) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "copy " << c.copy << " y " << k.y << " parameter " << k.parameter);
            use(c);
            SalvoTurretRecord* t = turret(k.parameter);
            t->age = 1000;
            const u16 spin = t->spin_angle;
            frames_at(t, k.y, 3);
            EXPECT_EQ(t->shot_timer, k.counts ? 3 : 0);
            EXPECT_EQ(t->age, 1003);
            EXPECT_EQ(u16(t->spin_angle - spin), 3 * 256);
            t->header.state = nullptr;
            frame();
        }
    }
}

// The glow comes on the frame the timer reaches half the interval, for shot
// style 0 only.
TEST_F(SalvoTurret, ChargeGlowAtHalfTheInterval) {
    for (const Copy& c : kCopies) {
        for (u32 style : {0u, 1u}) {
            SCOPED_TRACE(testing::Message() << "copy " << c.copy << " style " << style);
            use(c);
            SalvoTurretRecord* t = turret(40 | style << 24 | 1 << 16);  // mounted: interval 40 as given
            ASSERT_EQ(t->fire_interval, 40);
            t->age = 1000;
            frames_at(t, 0, 19);
            EXPECT_EQ(t->shot_timer, 19);
            EXPECT_TRUE(effects(kEffectChargeGlow).empty());
            frames_at(t, 0, 1);
            EXPECT_EQ(effects(kEffectChargeGlow).size(), style == 0 ? 1u : 0u);
            t->header.state = nullptr;
            frame();
            effect_frame(2);
        }
    }
}

// Shot style 0 fires the accelerating trail, any other the homing missile;
// either leaves from the muzzle, 320 ahead of a level turret's base.
TEST_F(SalvoTurret, EachStyleFiresItsShotFromTheMuzzle) {
    struct Case {
        u32 style;
        u16 shot, other;
    } cases[] = {{0, kShotAcceleratingTrail, kShotHomingMissile}, {1, kShotHomingMissile, kShotAcceleratingTrail}};
    const i32 at[3] = {3200, -6400, 0};
    for (const Copy& c : kCopies) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "copy " << c.copy << " style " << k.style);
            use(c);
            auto* t = spawn<SalvoTurretRecord>(type_, {at[0], at[1], at[2]}, 20 | 1 << 8 | k.style << 24);
            frame();
            t->age = 1000;
            frames_at(t, 0, 60);
            EXPECT_TRUE(shots(k.other).empty());
            const auto fired = shots(k.shot);
            ASSERT_EQ(fired.size(), 1u);
            EXPECT_EQ(fired[0]->position[0], at[0]);
            EXPECT_EQ(fired[0]->position[1], at[1]);
            EXPECT_EQ(fired[0]->position[2], at[2] + 320 * 32);
            fired[0]->state = nullptr;
            shot_frame();
            t->header.state = nullptr;
            frame();
        }
    }
}

// Either death frees player 1's lock on the turret.
TEST_F(SalvoTurret, DeathByLockScoresByStageAndTheCrashFlagKillsUnscored) {
    test_support::PlayerLockSlots slots;
    for (const Copy& c : kCopies) {
        for (bool crash : {false, true}) {
            SCOPED_TRACE(testing::Message() << "copy " << c.copy << " crash " << crash);
            use(c);
            g_players[0].score = 0;
            const auto before = g_enemy_tallies;
            SalvoTurretRecord* t = turret(1 << 16);
            EXPECT_EQ(t->target.hit_points, kSalvoTurretMountedHitPoints);
            slots.lock(&t->target);
            ASSERT_EQ(target_lock_count(&t->target), 1);
            if (crash)
                t->crash_flag = 1;
            else
                lock_hit(&t->target, kSalvoTurretMountedHitPoints + 1);
            screen_at(&t->target, 0, 0);
            frame();
            EXPECT_EQ(g_enemy_tallies.destroyed, before.destroyed + 1);
            EXPECT_EQ(g_players[0].score, crash ? 0u : c.lock_score);
            EXPECT_EQ(t->header.state.get(), object_end_next_frame_models2);
            EXPECT_EQ(target_lock_count(&t->target), 0);
            frame(2);
            EXPECT_FALSE(alive(t));
        }
    }
}

// Past 168 either way it escapes, freeing player 1's lock on it.
TEST_F(SalvoTurret, EscapesPast168) {
    test_support::PlayerLockSlots slots;
    for (const Copy& c : kCopies) {
        for (i16 y : {i16(-169), i16(-168), i16(168), i16(169)}) {
            for (u32 parameter : {0u, 2u << 16}) {
                SCOPED_TRACE(testing::Message() << "copy " << c.copy << " y " << y);
                use(c);
                const auto before = g_enemy_tallies;
                SalvoTurretRecord* t = turret(parameter);
                slots.lock(&t->target);
                frames_at(t, y, 1);
                const bool out = y < -168 || y > 168;
                EXPECT_EQ(g_enemy_tallies.escaped, before.escaped + (out ? 1 : 0));
                EXPECT_EQ(target_lock_count(&t->target), out ? 0 : 1);
                t->header.state = nullptr;
                frame();
            }
        }
    }
}

}  // namespace
