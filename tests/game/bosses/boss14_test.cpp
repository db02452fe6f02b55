// The stage-14 boss: its chooser and phase changes, the time limit, what
// spares its body, the hatches, and the patterns' hand-overs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/stage14/boss14.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/player/player.h"
#include "game/render/projection.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/support/boss_harness.h"
#include "tests/support/boss_task_parts.h"
#include "tests/support/kind_models.h"
#include "tests/support/target_checks.h"

namespace {

using test_support::boss14_release;
using test_support::boss4_fixture;

class Boss14Test : public test_support::BossHarness {
protected:
    void SetUp() override {
        BossHarness::SetUp();
        stage(kStage14);
        file_bytes(kBoss14ModelFile, boss4_fixture());
        g_area_level = 2;
        g_game_mode = 0;
    }
    void TearDown() override {
        g_area_level = 0;
        g_game_mode = 0;
        BossHarness::TearDown();
    }
    Boss14Work* start(BossState* state = nullptr, u32 flags = kB14Phase2) {
        b = start_boss<Boss14Work>({g_boss14_task_row, boss14_release}, state);
        if (b) b->flags = flags;
        return b;
    }
    BossState* state() const { return b->head.state.get(); }

    Boss14Work* b = nullptr;
};

using Pattern = BossState*;

// The body turns toward its target a step each frame, and the neck leads
// toward the target ahead of it; once the body faces the target the neck is
// straight again.
TEST_F(Boss14Test, TheBodyTurnsToItsTargetWithTheNeckLeading) {
    ASSERT_NE(start(), nullptr);
    b->heading = 0;
    boss14_rotation(b, 1, 2) = 0;
    boss14_turn_heading_and_neck(b, 0x2000, 64, 2048);
    EXPECT_GT(b->heading, 0);
    EXPECT_LT(b->heading, 0x2000);
    EXPECT_GT(boss14_rotation(b, 1, 2), 0);
    for (int f = 0; f < 200; ++f) boss14_turn_heading_and_neck(b, 0x2000, 64, 2048);
    EXPECT_EQ(b->heading, 0x2000);
    EXPECT_EQ(boss14_rotation(b, 1, 2), 0);
}

// Hit points of the body and of each weapon by area level (levels 0 and 1
// as 2), and the special mode's; the fight starts in phase 1 with two
// minutes on the clock.
TEST_F(Boss14Test, ItsHitPointsFollowTheAreaLevel) {
    struct Case {
        u8 mode;
        i16 level;
        i32 body, cannon, wing_gun, hatch;
    };
    const Case cases[] = {
        {0, 0, 102399, 15359, 10239, 7679},  {0, 2, 102399, 15359, 10239, 7679},
        {0, 3, 138239, 23039, 12799, 10239}, {0, 4, 174079, 27647, 15359, 12287},
        {0, 9, 174079, 27647, 15359, 12287}, {1, 7, 127999, 20479, 12287, 9215},
    };
    for (const Case& c : cases) {
        g_game_mode = c.mode;
        g_area_level = c.level;
        b = start_boss<Boss14Work>({g_boss14_task_row, boss14_release});  // as its init leaves it
        ASSERT_NE(b, nullptr);
        const std::string what = std::to_string(c.mode) + " level " + std::to_string(c.level);
        EXPECT_EQ(b->hit_points, c.body) << what;
        for (i32 side = 0; side < 2; ++side) {
            EXPECT_EQ(b->cannons[side].hit_points, c.cannon) << what;
            EXPECT_EQ(b->wing_guns[side].hit_points, c.wing_gun) << what;
            EXPECT_EQ(b->hatches[side].hit_points, c.hatch) << what;
        }
        EXPECT_EQ(b->flags, kB14Phase1);
        EXPECT_EQ(b->time_left, 7200);
        stop();
    }
    // Hidden at the start: the cannons' glows (instances 32, 33) and the
    // hatches' broken frames (34, 35). Homing shots pass by the body shapes
    // on parts 8 and 16.
    b = start_boss<Boss14Work>({g_boss14_task_row, boss14_release});
    ASSERT_NE(b, nullptr);
    for (i32 i = 0; i < kBoss14Instances; ++i) EXPECT_EQ(b->draw_modes[i], i >= 32 && i <= 35 ? 1 : 0) << i;
    for (i32 s = 0; s < kBoss14BodyShapes; ++s) {
        const bool passed_by = g_boss14_shape_parts[s] == 8 || g_boss14_shape_parts[s] == 16;
        EXPECT_EQ((b->shapes[s].flags & kShapeNoHoming) != 0, passed_by) << "part " << int(g_boss14_shape_parts[s]);
    }
}

TEST_F(Boss14Test, TheChooserRunsOneTableByPhaseAndLevel) {
    struct Case {
        i16 level;
        u32 phase;
        std::vector<Pattern> rows;
    };
    const Case cases[] = {
        {2, kB14Phase2,
         {boss14_attack_sweep, boss14_attack_orbit, boss14_attack_sweep, boss14_attack_arms, boss14_attack_dive,
          boss14_attack_sweep}},
        {2, kB14Phase3,
         {boss14_attack_sweep, boss14_attack_scatter, boss14_attack_orbit, boss14_attack_arms, boss14_attack_dive,
          boss14_attack_sweep}},
        {3, kB14Phase2,
         {boss14_attack_sweep, boss14_attack_sweep, boss14_attack_scatter, boss14_attack_orbit,
          boss14_attack_scatter, boss14_attack_orbit, boss14_attack_arms, boss14_attack_dive, boss14_attack_sweep}},
        {4, kB14Phase3, {boss14_attack_strafe, boss14_attack_beams, boss14_attack_strafe}},
    };
    for (const Case& c : cases) {
        g_area_level = c.level;
        ASSERT_NE(start(nullptr, c.phase), nullptr);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            b->step = 9;
            EXPECT_EQ(boss14_choose_attack(&b->head), 1);
            EXPECT_EQ(state(), c.rows[i]) << "level " << c.level << " row " << i;
            EXPECT_EQ(b->step, 0);
        }
        stop();
    }
    // Phase 1: the entry once, then phase 2.
    ASSERT_NE(start(nullptr, kB14Phase1), nullptr);
    b->step = 9;
    boss14_choose_attack(&b->head);
    EXPECT_EQ(state(), boss14_entry);
    EXPECT_EQ(b->step, 0);
    boss14_choose_attack(&b->head);
    EXPECT_EQ(b->flags, kB14Phase2);
    EXPECT_EQ(b->sequence, 0);
}

TEST_F(Boss14Test, ThePhaseChangesByWeaponsAndHitPoints) {
    struct Case {
        i16 level;
        u8 mode;
        u32 gone;
        i32 hit_points;
        bool changes;
    };
    constexpr u32 kCannons = kB14CannonLeftGone | kB14CannonRightGone;
    constexpr u32 kGuns = kB14WingGunLeftGone | kB14WingGunRightGone;
    const Case cases[] = {
        {2, 0, kCannons, 100000, true},  {3, 0, kCannons, 100000, true}, {4, 0, kCannons, 100000, true},
        {7, 1, kCannons, 100000, true},  {2, 0, kGuns, 100000, true},    {3, 0, kGuns, 100000, false},
        {4, 0, kGuns, 100000, false},    {2, 0, kB14CannonLeftGone, 100000, false},
        {2, 0, 0, 25598, true},          {2, 0, 0, 25599, false},        {3, 0, 0, 46078, true},
        {3, 0, 0, 46079, false},         {4, 0, 0, 61438, true},         {4, 0, 0, 61439, false},
        {7, 1, 0, 40958, true},          {7, 1, 0, 40959, false},
    };
    for (const Case& c : cases) {
        g_area_level = c.level;
        g_game_mode = c.mode;
        ASSERT_NE(start(), nullptr);
        b->flags = kB14Phase2 | c.gone;
        b->hit_points = c.hit_points;
        EXPECT_EQ(boss14_phase_change_due(b), c.changes ? 1 : 0) << "level " << c.level << " hp " << c.hit_points;
        b->flags |= kB14PhaseHeld;
        EXPECT_EQ(boss14_phase_change_due(b), 0) << "the arm pattern holds the phase";
        b->flags &= ~kB14PhaseHeld;
        b->sequence = 3;
        boss14_choose_attack(&b->head);
        EXPECT_EQ((b->flags & kB14Phase3) != 0, c.changes);
        EXPECT_EQ(b->sequence, c.changes ? 0 : 4) << "phase 3 starts at its table's first row";
        if (c.changes) {
            // Above level 2 every remaining pod breaks off, scoring nothing.
            const bool breaks = c.level != 2;
            EXPECT_EQ((b->flags & 0xF) == 0xF, breaks);
            EXPECT_EQ(b->wing_guns[0].piece.flags & 0x7, breaks && !(c.gone & kB14WingGunLeftGone) ? 0x7 : 0);
        }
        stop();
    }
}

TEST_F(Boss14Test, PodsBrokenByThePhaseChangeFallAndScoreNothing) {
    g_area_level = 3;
    ASSERT_NE(start(boss14_attack_scatter), nullptr);
    b->hit_points = 100;
    const u32 score = g_players[0].score;
    boss14_choose_attack(&b->head);
    ASSERT_TRUE(b->flags & kB14Phase3);
    run(70);
    EXPECT_EQ(g_players[0].score, score);
    EXPECT_EQ(b->draw_modes[11], 1) << "the left cannon fell and is gone";
    EXPECT_EQ(b->draw_modes[6], 1) << "the left wing gun fell and is gone";
}

// A firing cannon's beam, along its glow from 8,192 behind to 13,312 ahead,
// hurts player 1 where it crosses the ship; an idle cannon does not.
TEST_F(Boss14Test, AFiringCannonsBeamHurtsTheShipInItsPath) {
    for (const bool firing : {true, false}) {
        ASSERT_NE(start(boss14_attack_scatter), nullptr);
        run();
        LongVector on_beam;
        boss14_part_point(b, boss14_cannon_glow(0), 0, 0, 2560, &on_beam);
        project_to_playfield(&on_beam, &on_beam, 0);
        PlayerRecord& p = g_players[0];
        p.segment_x = on_beam.x - 512, p.segment_y = on_beam.y - 512, p.segment_width = p.segment_height = 1024;
        p.body_hit = 1;
        p.hit_flags = 0;
        if (firing) b->cannons[0].piece.state = kCannonFiring, b->animation = 5;
        run();
        EXPECT_EQ((p.hit_flags & kPlayerHitBody) != 0, firing) << firing;
        p.body_hit = 0;
        p.hit_flags = 0;
        stop();
    }
}

TEST_F(Boss14Test, TheTimeOutWithdrawsTheBossWithoutBonus) {
    ASSERT_NE(start(boss14_attack_scatter), nullptr);
    b->time_left = 3;
    const u32 score = g_players[0].score;
    const u32 downed = g_bosses_shot_down;
    run(3);
    EXPECT_EQ(b->time_left, 0);
    EXPECT_EQ(state(), boss14_attack_scatter);
    b->step = 2;  // wherever the pattern was
    run();
    EXPECT_EQ(state(), boss14_death);
    EXPECT_EQ(b->step, 1) << "the death from its first step";
    EXPECT_EQ(b->counter, 0);
    EXPECT_EQ(b->flags & 0xF, 0xFu) << "every cannon and wing gun breaks off";
    EXPECT_EQ(b->flags & (kB14Withdrawn | kB14Dead), kB14Withdrawn | kB14Dead);
    EXPECT_EQ(g_stage_end_state, 1);
    run_until([&] { return b->step == 3; }, 1000);
    EXPECT_EQ(g_stage_end_state, -1);
    EXPECT_EQ(g_players[0].score, score) << "no kill bonus";
    EXPECT_EQ(g_bosses_shot_down, downed);
    EXPECT_TRUE(items().empty());
}

// Shot down, it pays its kill bonus when the defeat presentation signals
// (and drops eight items in the special mode), and the stage ends 240
// frames later (360 in the special mode).
TEST_F(Boss14Test, ShotDownItPaysItsBonusAndEndsTheStage) {
    struct Case {
        u8 mode;
        i16 level;
        u32 bonus;
        std::size_t items;
        u32 ending;  // frames from the bonus to the stage's end
    };
    for (const Case& c : {Case{0, 3, 500000, 0, 240}, Case{1, 7, 8000000, 8, 360}}) {
        g_game_mode = c.mode;
        g_area_level = c.level;
        g_players[0].score = 0;
        ASSERT_NE(start(boss14_attack_scatter), nullptr);
        b->hit_points = 0;
        lock_hit(&b->target, 1);
        run();
        ASSERT_EQ(state(), boss14_death);
        const u32 paid = run_until([] { return g_players[0].score != 0; }, 400);
        EXPECT_EQ(paid, 184u) << "on the presentation's signal, before the 361 frames that end the wait";
        EXPECT_EQ(g_players[0].score, c.bonus);
        EXPECT_EQ(items().size(), c.items);
        EXPECT_EQ(g_stage_end_state, 1);
        EXPECT_EQ(run_until([] { return g_stage_end_state == -1; }, 400), c.ending);
        EXPECT_EQ(g_players[0].score, c.bonus) << "once";
        stop();
    }
}

// A defeat presentation that cannot be spawned (the effect pool full) must
// not hold the death: the bonus comes on the frame after the death's first
// (which the shot-down frame hands on to), not 184 frames on.
TEST_F(Boss14Test, ADeathWithoutItsPresentationGoesOnAtOnce) {
    g_area_level = 3;
    g_players[0].score = 0;
    ASSERT_NE(start(boss14_attack_scatter), nullptr);
    b->hit_points = 0;
    lock_hit(&b->target, 1);
    ASSERT_TRUE(frames_until("a full effect pool", 100000, [] { return !spawn_effect(kEffectDebris); }, [] {}));
    run();
    ASSERT_EQ(state(), boss14_death);
    EXPECT_EQ(run_until([] { return g_players[0].score != 0; }, 400), 2u);
    EXPECT_EQ(g_players[0].score, 500000u);
    EXPECT_EQ(g_special_boss_flag, 0);
}

TEST_F(Boss14Test, TheTimeRunsOnlyWhileThePlayerIsThere) {
    ASSERT_NE(start(boss14_attack_scatter), nullptr);
    EXPECT_EQ(b->time_left, kBoss14FightFrames);
    run(10);
    EXPECT_EQ(b->time_left, kBoss14FightFrames - 10);
    g_players_targetable |= kPlayer1Gone;
    boss14_tick(b);
    EXPECT_EQ(b->time_left, kBoss14FightFrames - 10);
    b->time_left = 0;
    EXPECT_EQ(boss14_time_up(b), 0) << "a gone player stops the time-out";
    g_players_targetable &= ~kPlayer1Gone;
    b->flags |= kB14Invulnerable;
    EXPECT_EQ(boss14_time_up(b), 0) << "the dive stops the time-out";
}

TEST_F(Boss14Test, TheDiveAndAGonePlayerSpareTheBodyNotTheWeapons) {
    for (const bool dive : {true, false}) {
        ASSERT_NE(start(boss14_attack_scatter), nullptr);
        if (dive)
            b->flags |= kB14Invulnerable;
        else
            g_players_targetable |= kPlayer1Gone;
        const i32 body = b->hit_points, cannon = b->cannons[0].hit_points;
        lock_hit(&b->target, 500);
        lock_hit(&b->cannons[0].target, 500);
        boss14_body_damage(b);
        boss14_cannon_step(b, 0);
        EXPECT_EQ(b->hit_points, body);
        EXPECT_EQ(b->cannons[0].hit_points, cannon - 500);
        g_players_targetable &= ~kPlayer1Gone;
        stop();
    }
}

TEST_F(Boss14Test, TheBodyDiesBelowZeroAndBreaksEveryWeapon) {
    ASSERT_NE(start(boss14_attack_scatter), nullptr);
    b->hit_points = 500;
    b->target.hit_points = 600;
    lock_hit(&b->target, 500);
    boss14_body_damage(b);
    EXPECT_EQ(b->hit_points, 0);
    EXPECT_EQ(b->target.hit_points, 100) << "the lock-on's count of it goes down too";
    EXPECT_EQ(state(), boss14_attack_scatter) << "exactly 0 lives";
    lock_hit(&b->target, 1);
    boss14_body_damage(b);
    EXPECT_EQ(state(), boss14_death);
    EXPECT_EQ(b->flags & 0xEF, 0xEFu);
    for (const Boss14Cannon& c : b->cannons) EXPECT_TRUE(c.piece.flags & kB14WeaponDestroyed);
    for (const Boss14Hatch& h : b->hatches) EXPECT_TRUE(h.flags & kB14WeaponDestroyed);
}

// Each frame every intact weapon's lock position follows its part (the
// cannons on parts 11 and 19, the wing guns on 38 and 39, the hatches on 20
// and 26); a broken-off one keeps its falling velocity there instead.
TEST_F(Boss14Test, TheWeaponsAreLockedWhereTheirPartsAre) {
    ASSERT_NE(start(boss14_attack_scatter), nullptr);
    run(3);
    auto at = [&](i32 part) {
        const i32* t = b->parts[part].world.t;
        return std::array<i32, 3>{t[0] * 32, t[1] * 32, t[2] * 32};
    };
    auto source = [](const i32* s) { return std::array<i32, 3>{s[0], s[1], s[2]}; };
    for (i32 side = 0; side < 2; ++side) {
        EXPECT_EQ(source(b->cannons[side].piece.source), at(side ? 19 : 11)) << side;
        EXPECT_EQ(source(b->wing_guns[side].piece.source), at(side ? 39 : 38)) << side;
        LongVector hatch;
        boss14_part_point(b, side ? 26 : 20, 0, side ? -5792 : 5792, 1120, &hatch);
        EXPECT_EQ(source(b->hatches[side].source), (std::array<i32, 3>{hatch.x, hatch.y, hatch.z})) << side;
    }
    EXPECT_NE(at(38), (std::array<i32, 3>{})) << "away from the start";
    b->wing_guns[1].piece.flags |= kB14WeaponDestroyed;
    b->wing_guns[1].piece.source[0] = 12345;
    boss14_tail(b, false, false);
    EXPECT_EQ(b->wing_guns[1].piece.source[0], 12345);
}

// Every target of the boss takes a lock in the sight and lives at exactly
// its hit points (area level 2); one more destroys it: the body by a lock or
// by a shot on any of its shapes, for no score of its own; the cannons by a
// lock or a shot for 1,000; the wing guns by locks only for 800; an open
// hatch by locks only for 1,500.
TEST_F(Boss14Test, EveryTargetLocksAndTakesItsDamage) {
    enum Piece { kBody, kCannon, kWingGun, kHatch };
    struct Case {
        const char* what;
        Piece piece;
        i32 side;
        i32 hit_points;
        bool shots;
        u32 score;
    };
    const Case cases[] = {
        {"body", kBody, 0, 102399, true, 0},         {"left cannon", kCannon, 0, 15359, true, 1000},
        {"right cannon", kCannon, 1, 15359, true, 1000}, {"left wing gun", kWingGun, 0, 10239, false, 800},
        {"right wing gun", kWingGun, 1, 10239, false, 800}, {"left hatch", kHatch, 0, 7679, false, 1500},
        {"right hatch", kHatch, 1, 7679, false, 1500},
    };
    for (const Case& c : cases) {
        for (const bool lock : {true, false}) {
            if (!lock && !c.shots) continue;  // no shape to shoot
            SCOPED_TRACE(std::string("stage-14 boss, ") + c.what + (lock ? ", lock" : ", shot"));
            g_stage_end_state = 0;  // as the body's death leaves it
            ASSERT_NE(start(boss14_attack_scatter), nullptr);
            if (c.piece == kHatch) boss14_hatch_open(b, c.side);
            run(3);
            LockTarget* target = c.piece == kBody      ? &b->target
                                 : c.piece == kCannon  ? &b->cannons[c.side].target
                                 : c.piece == kWingGun ? &b->wing_guns[c.side].target
                                                       : &b->hatches[c.side].target;
            const i32* hit_points = c.piece == kBody      ? &b->hit_points
                                    : c.piece == kCannon  ? &b->cannons[c.side].hit_points
                                    : c.piece == kWingGun ? &b->wing_guns[c.side].hit_points
                                                          : &b->hatches[c.side].hit_points;
            const auto destroyed = [&] {
                switch (c.piece) {
                    case kBody: return state() == boss14_death;
                    case kCannon: return (b->cannons[c.side].piece.flags & kB14WeaponDestroyed) != 0;
                    case kWingGun: return (b->wing_guns[c.side].piece.flags & kB14WeaponDestroyed) != 0;
                    case kHatch: return (b->hatches[c.side].flags & kB14WeaponDestroyed) != 0;
                }
                return false;
            };
            const auto hit = [&](i32 damage) {
                if (lock) lock_hit(target, damage);
                else if (c.piece == kBody) shot_hit(&b->shapes[kBoss14BodyShapes - 1], damage);
                else shot_hit(&b->cannons[c.side].shape, damage);
            };
            EXPECT_TRUE(test_support::locks_in_sight(target, [&] { run(); })) << "locked in the sight";
            if (c.piece == kBody) {
                for (const CollisionShape& s : b->shapes) EXPECT_TRUE(boss_submitted(&s)) << "shootable";
            } else {
                EXPECT_TRUE(c.piece != kCannon || boss_submitted(&b->cannons[c.side].shape)) << "shootable";
            }
            EXPECT_EQ(*hit_points, c.hit_points);
            g_players[0].score = 0;
            hit(c.hit_points);
            run();
            EXPECT_EQ(*hit_points, 0);
            EXPECT_FALSE(destroyed()) << "alive at exactly its hit points";
            hit(1);
            run();
            EXPECT_TRUE(destroyed());
            EXPECT_EQ(g_players[0].score, c.score);
            stop();
        }
    }
}

// The player's own bolts and lasers, through the collision pass and the
// lock-on system: every shape of the body and each cannon is hit where it
// is by a shot, every target takes a lock (a hatch when open), and each hit
// lowers the hit points of what it belongs to; below 0 the cannons pay
// 1,000, the wing guns 800, a hatch 1,500 and the body nothing of its own.
TEST_F(Boss14Test, EveryTargetTakesRealShotsAndLocks) {
    enum Piece { kBody, kCannon, kWingGun, kHatch };
    struct Case {
        std::string what;
        Piece piece;
        i32 side;  // or the body's shape
        i32 hit_points;
        u32 score;
    };
    std::vector<Case> cases = {
        {"stage-14 boss, left cannon", kCannon, 0, 15359, 1000},
        {"stage-14 boss, right cannon", kCannon, 1, 15359, 1000},
        {"stage-14 boss, left wing gun", kWingGun, 0, 10239, 800},
        {"stage-14 boss, right wing gun", kWingGun, 1, 10239, 800},
        {"stage-14 boss, left hatch", kHatch, 0, 7679, 1500},
        {"stage-14 boss, right hatch", kHatch, 1, 7679, 1500},
    };
    for (i32 k = 0; k < kBoss14BodyShapes; ++k)
        cases.push_back({"stage-14 boss, body shape " + std::to_string(k), kBody, k, 102399, 0});
    for (const Case& c : cases) {
        expect_real_hits([&] {
            stop();
            g_stage_end_state = 0;  // as the body's death leaves it
            start(boss14_attack_scatter);
            if (c.piece == kHatch) boss14_hatch_open(b, c.side);
            play_frame(3);
            switch (c.piece) {
                case kBody:
                    return RealTarget{c.what.c_str(), &b->shapes[c.side], c.side == 0 ? &b->target : nullptr,
                                      &b->hit_points, c.hit_points, c.score};
                case kCannon:
                    return RealTarget{c.what.c_str(), &b->cannons[c.side].shape, &b->cannons[c.side].target,
                                      &b->cannons[c.side].hit_points, c.hit_points, c.score};
                case kWingGun:
                    return RealTarget{c.what.c_str(), nullptr, &b->wing_guns[c.side].target,
                                      &b->wing_guns[c.side].hit_points, c.hit_points, c.score};
                case kHatch:
                    break;
            }
            return RealTarget{c.what.c_str(), nullptr, &b->hatches[c.side].target, &b->hatches[c.side].hit_points,
                              c.hit_points, c.score};
        });
    }
}

// In its fight patterns the boss's timer step raises the encroachment
// target by 180 a frame (360 in the special mode) as it counts its time
// down; and the boss is drawn.
TEST_F(Boss14Test, TheGaugeRisesWhileItFightsAndItIsDrawn) {
    for (const u8 mode : {kGameModeOriginal, kGameModeSpecial}) {
        g_game_mode = mode;
        ASSERT_NE(start(boss14_attack_scatter), nullptr);
        run();
        const i32 time_left = b->time_left;
        clear_ordering_tables();
        EXPECT_EQ(gauge_rise(10), mode == kGameModeSpecial ? 3600 : 1800) << "stage-14 boss, mode " << int(mode);
        EXPECT_EQ(time_left - b->time_left, 10);
        EXPECT_GT(packets_linked(b->instances[0], g_packet_buffer_index ^ 1), 0u) << "the stage-14 boss's body is drawn";
        stop();
    }
}

// In the wing-gun sweep the body turns toward the ship and the turret aims
// at it: with the ship to one side and then to the other, both turn the
// other way.
TEST_F(Boss14Test, TheBodyAndTheTurretTurnToTheShip) {
    i32 heading[2] = {}, turret[2] = {};
    for (const i32 side : {0, 1}) {
        ASSERT_NE(start(boss14_attack_sweep), nullptr);
        run();
        player_at(side ? 60000 : -60000, -20000);
        run(40);
        heading[side] = i16(b->heading);
        turret[side] = boss14_rotation(b, 2, 2);
        stop();
    }
    EXPECT_GT(heading[0], heading[1]) << "the stage-14 boss turns to the ship";
    EXPECT_GT(turret[0], turret[1]) << "the stage-14 boss's turret aims at the ship";
}

TEST_F(Boss14Test, AClosedHatchDropsItsLocksAndTakesNoDamage) {
    ASSERT_NE(start(boss14_attack_scatter), nullptr);
    Boss14Hatch& h = b->hatches[0];
    const i32 full = h.hit_points;
    lock_hit(&h.target, 300);
    boss14_hatch_step(b, 0);
    EXPECT_EQ(h.hit_points, full);
    boss14_hatch_open(b, 0);
    lock_hit(&h.target, 300);
    boss14_hatch_step(b, 0);
    EXPECT_EQ(h.hit_points, full - 300);
}

TEST_F(Boss14Test, TheLidOpensAQuarterTurnInSixtyFrames) {
    EXPECT_EQ(boss14_lid_angle(0), 0);
    EXPECT_EQ(boss14_lid_angle(30), 512);
    EXPECT_EQ(boss14_lid_angle(60), 1024);
    ASSERT_NE(start(boss14_attack_scatter), nullptr);
    const test_support::SoundCall lid{3, 10, false};
    const auto lids = [&] { return std::count(sounds().begin(), sounds().end(), lid); };
    const auto before = lids();
    boss14_hatch_open(b, 1);
    EXPECT_EQ(lids(), before + 1);
    for (int i = 0; i < 60; ++i) boss14_hatch_step(b, 1);
    EXPECT_EQ(b->hatches[1].state, kHatchOpening);
    boss14_hatch_step(b, 1);
    EXPECT_EQ(b->hatches[1].state, kHatchOpen);
    EXPECT_EQ(boss14_rotation(b, 28, 1), 1024);
    boss14_hatch_close(b, 1);
    EXPECT_EQ(lids(), before + 2);
    for (int i = 0; i < 61; ++i) boss14_hatch_step(b, 1);
    EXPECT_EQ(b->hatches[1].state, kHatchClosed);
    EXPECT_EQ(boss14_rotation(b, 28, 1), 0);
}

TEST_F(Boss14Test, ASweepWithoutWingGunsHandsBackInTheSameFrame) {
    g_area_level = 3;
    ASSERT_NE(start(), nullptr);
    b->flags |= kB14WingGunLeftGone | kB14WingGunRightGone;
    b->sequence = 0;  // sweep, sweep, then scatter
    run();
    EXPECT_EQ(state(), boss14_attack_scatter);
    EXPECT_EQ(b->step, 1) << "the scatter ran its first step in the same frame";
    EXPECT_EQ(b->sequence, 3);
}

TEST_F(Boss14Test, AnOrbitWithoutCannonsSetsItsFlagAndEnds) {
    ASSERT_NE(start(boss14_attack_orbit), nullptr);
    b->flags |= kB14CannonLeftGone | kB14CannonRightGone | kB14PhaseHeld;
    b->step = 0;
    b->head.position[0] = 4000, b->velocity[0] = 300;
    EXPECT_EQ(boss14_attack_orbit(&b->head), 1);
    EXPECT_TRUE(b->flags & kB14NoCannon);
    EXPECT_EQ(b->head.position[0], 4000) << "it never moved";
    EXPECT_EQ(state(), boss14_choose_attack);
}

TEST_F(Boss14Test, TheOrbitCirclesThePlayerFromItsBearingAtItsDistancePlus8192) {
    struct Case {
        i32 dx, dy;  // the boss from the player
        i32 radius;
        i16 step;    // of the bearing, each frame
    };
    const Case cases[] = {
        {50000, 0, 58192, 208},  {0, 30000, 45056, 208},  {-50000, 0, 58192, -208},
        {-30000, 30000, 50617, -208}, {0, -50000, 58192, 208},
    };
    for (const Case& c : cases) {
        ASSERT_NE(start(boss14_attack_orbit), nullptr);
        b->flags |= kB14PhaseHeld;
        b->step = 0;
        player_at(0, 0);
        b->head.position[0] = c.dx, b->head.position[1] = c.dy;
        const u16 bearing = u16(fixed_atan2(c.dy, c.dx) * 16);
        run();
        EXPECT_NEAR(b->a, c.radius, 256) << c.dx << " " << c.dy;
        EXPECT_EQ(b->c, c.step) << c.dx << " " << c.dy;
        EXPECT_NEAR(i16(u16(b->b - bearing - c.step)), 0, 32) << "it starts from its bearing";
        run(10);
        EXPECT_NEAR(i16(u16(b->b - bearing - 11 * c.step)), 0, 32);
        stop();
    }
}

// Left alone the orbit circles, closes in charging one cannon, fires it,
// backs off for 60 frames and hands back to the chooser (which runs the
// next pattern in the same frame).
TEST_F(Boss14Test, TheOrbitFiresOneCannonThenHandsBack) {
    ASSERT_NE(start(boss14_attack_orbit), nullptr);
    b->flags |= kB14PhaseHeld;
    b->step = 0;
    player_at(0, 0);
    std::vector<i16> steps;
    bool fired = false;
    const u32 frames = run_until(
        [&] {
            if (state() != boss14_attack_orbit) return true;
            if (steps.empty() || steps.back() != b->step) steps.push_back(b->step);
            for (const Boss14Cannon& c : b->cannons) fired |= c.piece.state == kCannonDischarging;
            return false;
        },
        1000);
    EXPECT_EQ(steps, (std::vector<i16>{1, 2, 3, 4}));
    EXPECT_TRUE(fired);
    EXPECT_LT(frames, 1000u) << "back to the chooser";
}

TEST_F(Boss14Test, TheArmsWaitForArmShotZeroOnly) {
    ASSERT_NE(start(boss14_attack_arms), nullptr);
    b->step = 5;
    b->counter = 99;
    run(2);
    ASSERT_EQ(b->step, 7);
    const std::vector<ShotRecord*> arms = shots(kStageTypeBase + 3);
    ASSERT_EQ(arms.size(), 4u);
    // The other three ending changes nothing.
    for (int n = 1; n < 4; ++n) shot_from_handle(&b->arm_shots[n])->state = object_end_next_frame;
    run();
    EXPECT_EQ(b->step, 7);
    shot_from_handle(&b->arm_shots[0])->state = object_end_next_frame;
    run();
    EXPECT_EQ(b->step, 8);
    run(70);
    EXPECT_TRUE(b->flags & kB14PhaseHeld) << "the phase holds until the dive";
}

TEST_F(Boss14Test, TheDiveHidesTheBossBelowTheSurface) {
    ASSERT_NE(start(boss14_attack_dive), nullptr);
    b->step = 0;
    bool hidden_above = false, shown_below = false;
    i32 deepest = 0;
    run_until(
        [&] {
            const i32 z = b->head.position[2];
            const bool hidden = b->flags & kB14Hidden;
            deepest = std::min(deepest, z);
            if (hidden && z >= -49151) hidden_above = true;
            if (!hidden && b->step >= 3 && b->step <= 4) shown_below = true;
            EXPECT_TRUE(b->flags & kB14Invulnerable);
            return b->step == 6;
        },
        3000);
    EXPECT_LT(deepest, -57344);
    EXPECT_FALSE(hidden_above);
    EXPECT_FALSE(shown_below);
    EXPECT_FALSE(b->flags & kB14Hidden);
    run_until([&] { return state() != boss14_attack_dive; }, 500);
    EXPECT_FALSE(b->flags & (kB14Invulnerable | kB14PhaseHeld));
}

// Each pattern fires its shots at its rank's interval and hands back to the
// chooser.
TEST_F(Boss14Test, EachPatternFiresAtItsIntervalAndHandsBack) {
    struct Case {
        const char* pattern;
        BossState* state;
        u16 rank;
        u16 type;
        int interval;  // frames between volleys (0: only counted)
        size_t per_volley;
        size_t at_least;  // shots in all
    };
    const u16 missile = kStageTypeBase + 0;
    const Case cases[] = {
        {"sweep", boss14_attack_sweep, 0, missile, 45, 2, 2},
        {"sweep", boss14_attack_sweep, 128, missile, 28, 2, 4},
        {"scatter", boss14_attack_scatter, 0, 0, 8, 2, 2 * 17},
        {"scatter", boss14_attack_scatter, 128, 0, 6, 2, 2 * 23},
        {"strafe", boss14_attack_strafe, 0, 0, 12, 4, 4 * 7},
        {"strafe", boss14_attack_strafe, 128, 0, 11, 4, 4 * 8},
        {"arms: hatches", boss14_attack_arms, 64, 0, 10, 2, 2 * 20},
        {"dive: rain", boss14_attack_dive, 0, missile, 30, 1, 5},
        {"dive: rain", boss14_attack_dive, 128, missile, 22, 1, 7},
    };
    game_camera({0, 16384, 0});  // the game's view: the whole fight on the screen
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pattern << " at rank " << c.rank);
        g_rank = c.rank;
        ASSERT_NE(start(c.state), nullptr);
        b->flags |= kB14PhaseHeld;
        b->step = 0;
        player_at(0, -8192);
        std::vector<std::pair<int, size_t>> volleys;
        size_t total = 0;
        int f_next = 0;
        ASSERT_TRUE(frames_until("the attack's end", 3000, [&] { return state() != c.state; }, [&] {
            const int f = f_next++;
            const size_t before = shots(c.type).size();
            run();
            const size_t now = shots(c.type).size();
            if (now > before) volleys.push_back({f, now - before}), total += now - before;
            shot_frame();  // the shots fly on and leave room in the pool
            if (b->step == 7 && c.state == boss14_attack_arms)  // the tips are done at once
                if (ShotRecord* tip = shot_from_handle(&b->arm_shots[0])) tip->state = object_end_next_frame;
        }));
        EXPECT_NE(state(), c.state) << "handed back";
        EXPECT_GE(total, c.at_least);
        for (size_t k = 0; k < volleys.size(); ++k) {
            EXPECT_EQ(volleys[k].second, c.per_volley) << k;
            if (c.interval && k > 0) {
                EXPECT_EQ(volleys[k].first - volleys[k - 1].first, c.interval) << k;
            }
        }
        stop();
    }
}

TEST_F(Boss14Test, TheSecondPairOfBeamsComesOnlyInTheOriginalModeFromLevelFour) {
    struct Case {
        i16 level;
        u8 mode;
        u32 beams;
    };
    for (const Case& c : {Case{4, 0, 4}, Case{3, 0, 2}, Case{7, 1, 2}}) {
        g_area_level = c.level;
        g_game_mode = c.mode;
        ASSERT_NE(start(boss14_attack_beams), nullptr);
        b->step = 0;
        std::vector<std::pair<i16, u16>> seen;
        run_until(
            [&] {
                for (const ObjectHandle& h : b->beams)
                    if (h.slot >= 0 && std::find(seen.begin(), seen.end(), std::pair(h.slot, h.serial)) == seen.end())
                        seen.emplace_back(h.slot, h.serial);
                return state() != boss14_attack_beams;
            },
            1000);
        EXPECT_EQ(seen.size(), c.beams) << "level " << c.level;
        stop();
    }
}

}  // namespace

// The orbit's charge lights a streak along the chosen cannon's glow, and the
// glow instance's colours follow the charge up and back down.
TEST_F(Boss14Test, AChargingCannonGlowsWithItsChargeAndLightsItsStreak) {
    ASSERT_NE(start(boss14_attack_orbit), nullptr);
    b->flags |= kB14PhaseHeld;
    b->step = 1;
    b->counter = 69;
    boss14_attack_orbit(&b->head);
    ASSERT_EQ(b->step, 2);
    const i32 side = b->d;
    Boss14Cannon& c = b->cannons[side];
    EXPECT_TRUE(c.piece.flags & kB14ChargeLive);
    EXPECT_NE(effect_from_handle(&c.charge), nullptr);
    ModelInstance* glow = &b->instances[boss14_cannon_glow(side)];
    auto colours_are = [glow](u32 level) {
        const u32* packets = glow->packets.get();
        bool all = model_group_total(packets) > 0;
        for (u32 i = 0; i < model_group_total(packets); ++i) {
            u32* group = model_group_at(packets, i);
            const u32 form = group_form(*group) & 7;
            for (u32 buffer = 0; buffer < 2; ++buffer)
                all = all && (group_first_packet(group, form, buffer)[kFormColourWords[form][0]] & 0xFFFFFF) ==
                                 level * 0x010101u;
        }
        return all;
    };
    const i32 before = c.glow;  // the orbit's own frame charged once already
    for (i32 i = 0; i < 10; ++i) boss14_cannon_step(b, side);
    EXPECT_EQ(c.glow, before + 30);
    EXPECT_TRUE(colours_are(u32(before + 30)));
    c.piece.state = kCannonDischarging;
    for (i32 i = 0; i < (before + 30) / 4; ++i) boss14_cannon_step(b, side);
    EXPECT_TRUE(c.piece.flags & kB14ChargeLive) << "lit until the glow is out";
    boss14_cannon_step(b, side);
    EXPECT_EQ(c.glow, 0);
    EXPECT_TRUE(colours_are(0));
    EXPECT_FALSE(c.piece.flags & kB14ChargeLive);
}
