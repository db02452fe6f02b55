// The twin-arm gunship.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "game/enemies/kinds/twin_arm_gunship.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

class TwinArm : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage2);
        model_file(kTwinArmRows[kTwinArmStage2].model_file, 4, kTwinArmRows[kTwinArmStage2].flash_clut);
    }
    static u32 type(TwinArmCopy c = kTwinArmStage2) { return kind_type_id(kTwinArmRows[c]); }
    TwinArmGunshipRecord* gunship(u32 parameter, LongVector at = {0, 0, -20000}) {
        auto* g = spawn<TwinArmGunshipRecord>(type(), at, parameter);
        frame();
        return g;
    }
    // Straight to the play plane: the next frame starts the attack.
    static void at_the_plane(TwinArmGunshipRecord* g) {
        g->header.state = twin_arm_gunship_rise;
        g->header.position[2] = 1;
    }
    void until(TwinArmGunshipRecord* g, ObjectState* state, int most = 800) {
        ASSERT_TRUE(frames_until("the awaited state", u32(most), [&] { return g->header.state == state; }));
    }
};

TEST_F(TwinArm, AHeldGunshipLetsGoBy361FramesOrWhenReleased) {
    auto* g = gunship(0, {1024, 2048, -3072});
    EXPECT_EQ(g->header.state, twin_arm_gunship_anchored);
    EXPECT_EQ(g->anchor[0], 1024);
    frame(361);  // held for frames 0 to 360
    EXPECT_EQ(g->header.state, twin_arm_gunship_anchored);
    EXPECT_EQ(g->header.position[0], 1024);  // it follows the anchor (identity camera)
    frame();
    EXPECT_EQ(g->header.state, twin_arm_gunship_launched);
    EXPECT_EQ(g->released, kTwinArmLetGo);

    auto* h = gunship(1);
    frame(5);
    h->released = kTwinArmLetGo;  // what the carrier writes
    frame();
    EXPECT_EQ(h->header.state, twin_arm_gunship_launched);
}

// Let go, it leaves with the carrier's last step as its speed and heading,
// climbing 48 a frame, the speed easing by 1/16 down to 192 and pulled up
// the screen while it shows below the middle; 61 frames later it turns
// for its side of the playfield and rises, its nose easing from where the
// carrier held it, its muzzles glowing unless it never attacks.
TEST_F(TwinArm, ALetGoGunshipLaunchesThenRisesOnItsVariantsHeading) {
    struct Case {
        u32 parameter;
        u16 heading;
        bool glows;
    } cases[] = {{0, 0xE000, true}, {1, 0xA000, true}, {0x10001, 0xA000, false}};
    for (const Case& c : cases) {
        stage(kStage2);
        auto* g = gunship(c.parameter);
        EnemyRecord& e = g->header;
        g->anchor[1] += 3008;  // the carrier's last step, up the playfield
        e.angles[2] = 0x2000;  // as the carrier held it
        g->released = kTwinArmLetGo;
        const i32 z = e.position[2];
        frame();
        ASSERT_EQ(e.state, twin_arm_gunship_launched) << c.parameter;
        EXPECT_EQ(g->heading, 0x4000);
        EXPECT_EQ(g->speed, 3008 - (3008 >> 4));
        EXPECT_EQ(e.position[2], z + 48);
        // Shown below the middle, it is pulled up by its speed once more.
        i32 y = e.position[1];
        screen_at(&g->body_target, 0, 40);
        frame();
        EXPECT_EQ(e.velocity[1], 2 * g->speed);
        EXPECT_EQ(e.position[1], y + e.velocity[1]);
        y = e.position[1];
        screen_at(&g->body_target, 0, -40);
        frame();
        EXPECT_EQ(e.position[1], y + g->speed) << "along its heading only";
        frame(57);
        const i32 slow = g->speed;
        EXPECT_LE(slow, 192);
        EXPECT_GT(slow, 192 - (192 >> 4));
        frame();
        EXPECT_EQ(g->speed, slow);
        EXPECT_EQ(e.state, twin_arm_gunship_launched);
        frame();
        ASSERT_EQ(e.state, twin_arm_gunship_rise) << c.parameter;
        EXPECT_EQ(g->heading, c.heading) << c.parameter;
        EXPECT_EQ(g->released, kTwinArmLaunched);
        EXPECT_LE(std::abs(i16(g->facing.current - 0x2000)), 256) << "eased from the held angle";
        for (const ObjectHandle& h : g->muzzle_glows) EXPECT_EQ(h.slot >= 0, c.glows) << c.parameter;
        // Rising, its nose comes round onto the player; the attack's 450
        // frames count from its own start.
        const auto off_player = [&] {
            const double a = std::atan2(double(g_players[0].y) - e.position[1], double(g_players[0].x) - e.position[0]);
            return std::abs(i16(e.angles[2] - u16(std::lround(a * 32768 / M_PI))));
        };
        const i32 off = off_player();
        frame(30);
        EXPECT_LT(off_player(), off - 3000) << c.parameter;
        if (!c.glows) continue;
        until(g, twin_arm_gunship_attack, 200);
        EXPECT_EQ(g->timer, 1) << c.parameter;
    }
}

// Rising: below z -12,288 it climbs 8 a frame faster up to 768 (1,024 for
// variant 2), above it eases by 1/16 down to an eighth of that; the speed
// loses 1/64 (variant 2: 1/8); shown below the middle it moves 320 up.
TEST_F(TwinArm, TheRiseClimbsAndSlowsByVariant) {
    struct Case {
        u32 variant;
        i32 z, vz;
        i16 screen_y;
        i32 vz_after, speed_after, lift;
    } cases[] = {
        {3, -20000, 100, 0, 108, 1024 - 16, 0},  {3, -20000, 768, 40, 768, 1024 - 16, 320},
        {2, -20000, 768, 0, 776, 1024 - 128, 0}, {3, -5000, 400, 0, 400 - 25, 1024 - 16, 0},
        {3, -5000, 96, 0, 96, 1024 - 16, 0},     {2, -5000, 200, 1, 200 - 12, 1024 - 128, 320},
    };
    for (const Case& c : cases) {
        stage(kStage2);
        auto* g = gunship(c.variant);
        EnemyRecord& e = g->header;
        e.state = twin_arm_gunship_rise;
        e.position[2] = c.z;
        e.velocity[2] = c.vz;
        g->speed = 1024;
        g->heading = 0;  // along x: no y velocity
        const i32 y = e.position[1];
        screen_at(&g->body_target, 0, c.screen_y);
        frame();
        EXPECT_EQ(e.velocity[2], c.vz_after) << c.variant << " " << c.z << " " << c.vz;
        EXPECT_EQ(e.position[2], c.z + c.vz_after) << c.variant << " " << c.z << " " << c.vz;
        EXPECT_EQ(g->speed, c.speed_after) << c.variant;
        EXPECT_EQ(e.velocity[0], c.speed_after) << c.variant << ": steered along x";
        EXPECT_EQ(e.position[1], y + c.lift) << c.variant << " " << c.screen_y;
    }
}

TEST_F(TwinArm, AHeldGunshipDiesThroughItsBodyButItsArmsTakeNoHits) {
    auto* g = gunship(0);
    EXPECT_EQ(g->arm_targets[0].hit_points, -1);
    lock_hit(&g->arm_targets[0], 100000);
    frame();
    EXPECT_EQ(g->arm_state[0], kTwinArmIntact);
    EXPECT_EQ(g_players[0].score, 0u);
    shot_hit(&g->shape, kTwinArmBodyHitPoints);
    frame();
    EXPECT_EQ(g->body_target.hit_points, 0);  // 0 survives
    EXPECT_EQ(g->header.state, twin_arm_gunship_anchored);
    lock_hit(&g->body_target, 1);
    frame();
    EXPECT_EQ(g->header.state, twin_arm_gunship_death_fall);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    EXPECT_EQ(g_players[0].score, 1000u);
    // Never let go, it keeps to its anchor while it falls, then ends. Its
    // small blasts of the fall stand at (x - ox, y - ox): on the diagonal
    // through the position.
    frame(131);
    EXPECT_EQ(g->header.position[0], 0);
    size_t blasts = 0;
    for (EffectRecord* f : effects(kEffectFlashShort)) {
        if (f->scale != 2048) continue;
        ++blasts;
        EXPECT_EQ(f->position[0] - g->header.position[0], f->position[1] - g->header.position[1]);
    }
    EXPECT_GT(blasts, 0u);
    EXPECT_EQ(g->header.state, twin_arm_gunship_death_fall);
    frame();
    EXPECT_EQ(g->header.state, kind_end_next_frame<kTwinArmTail>);
    frame(2);
    EXPECT_FALSE(alive(g));
}

TEST_F(TwinArm, SideEntryStartsAwayFromPlayerOne) {
    struct Case {
        u32 variant;
        i32 player_x, x;
    } cases[] = {{2, 100, -40960}, {2, 0, 40960}, {3, -5000, 40960}};
    for (const Case& c : cases) {
        stage(kStage2);
        player_at(c.player_x, 0);
        auto* g = gunship(c.variant, {7, 9, 0});
        EXPECT_EQ(g->header.state, twin_arm_gunship_side_entry) << c.variant;
        EXPECT_EQ(g->header.position[2], -24576) << c.variant;
        i32 row = 0;  // on its screen row, whatever the spawn's y
        ASSERT_TRUE(screen_row_to_playfield(c.variant == 2 ? -136 : -150, -768, &row));
        EXPECT_EQ(g->header.position[1], row * 32) << c.variant;
        EXPECT_EQ(g->speed, 2047);
        EXPECT_EQ(g->heading, 0xC000);
        // It starts on its side and flies straight down at 2047 a frame.
        EXPECT_EQ(g->header.position[0], c.x) << c.variant;
        const i32 y = g->header.position[1];
        frame();
        EXPECT_EQ(g->header.velocity[1], -2047) << c.variant;
        EXPECT_EQ(g->header.position[1], y - 2047) << c.variant;
        // It rises heading for the player.
        ASSERT_TRUE(frames_until("the rise", 200, [&] { return g->header.state != twin_arm_gunship_side_entry; }))
            << c.variant;
        ASSERT_EQ(g->header.state, twin_arm_gunship_rise);
        EXPECT_LT(g->speed, 2047 / 4) << "slowed by 1/16 a frame from frame 66";
        EXPECT_EQ(g->header.velocity[2], 192 + 8) << "climbing from 192";
        for (const ObjectHandle& h : g->muzzle_glows) EXPECT_GE(h.slot, 0) << c.variant << ": the muzzles glow";
        const double to_player = std::atan2(double(g_players[0].y) - g->header.position[1],
                                            double(g_players[0].x) - g->header.position[0]);
        const i16 off = i16(g->heading - u16(std::lround(to_player * 32768 / M_PI)));
        EXPECT_LE(std::abs(off), 400) << c.variant;
    }
}

TEST_F(TwinArm, ArmKillScoresStopsTheSteeringAndFallsApart) {
    struct Case {
        u32 variant;
        i32 arm_hp;
        u32 score;
        i32 killer_above;
        i32 arm;
    } cases[] = {{0, kTwinArmArmHitPoints, 200, 1, 1}, {2, kTwinArmArmHitPointsTough, 400, -1, 0}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_players[0].score = 0;
        auto* g = gunship(c.variant);
        at_the_plane(g);
        frame();
        ASSERT_EQ(g->header.state, twin_arm_gunship_attack);
        LockTarget& arm = g->arm_targets[c.arm];
        EXPECT_EQ(arm.hit_points, c.arm_hp);
        arm.flags |= kTargetLarge;  // scored at its base, no chain multiplier
        // Its killer above it: the push goes down, away from it.
        player_at(0, g->header.position[1] + c.killer_above * 30000);
        lock_hit(&arm, c.arm_hp + 1);
        frame();
        EXPECT_TRUE(c.killer_above > 0 ? g->header.velocity[1] <= -128 + 8 : g->header.velocity[1] >= 128 - 8)
            << c.variant << " " << g->header.velocity[1];
        EXPECT_EQ(g_players[0].score, c.score) << c.variant;
        EXPECT_EQ(g->arm_state[c.arm], 2);  // broken, one frame drawn
        EXPECT_EQ(g_enemy_tallies.destroyed, 0);
        // Knocked toward the lost arm's side (arm 1: +x), the push only
        // decays while it breaks.
        const i32 vx = g->header.velocity[0], vy = g->header.velocity[1];
        EXPECT_GE((c.arm == 1 ? 1 : -1) * vx, 256 - (256 >> 4)) << c.arm;
        frame();
        EXPECT_EQ(g->header.velocity[0], vx - (vx >> 4));
        EXPECT_EQ(g->header.velocity[1], vy - (vy >> 4));
        frame(62);
        EXPECT_EQ(g->arm_state[c.arm], kTwinArmGone);
        EXPECT_EQ(g->speed, 64);
        EXPECT_EQ(g->arm_state[1 - c.arm], kTwinArmIntact);
    }
}

// Aimed at player 1, at speed class 4; never while an arm is left.
TEST_F(TwinArm, WithBothArmsGoneTheBodyGunFiresByRank) {
    struct Case {
        u16 rank;
        i32 every;  // 0: never
        bool one_arm_left = false;
    } cases[] = {{0, 20}, {63, 20}, {64, 9}, {128, 8}, {256, 6}, {64, 0, true}};
    for (const Case& c : cases) {
        stage(kStage2);
        g_rank = c.rank;
        player_at(0, -60000);
        auto* g = gunship(2);
        at_the_plane(g);
        frame();
        ASSERT_EQ(g->header.state, twin_arm_gunship_attack);
        g->arm_state[0] = kTwinArmGone;
        g->arm_targets[0].hit_points = -1;
        if (!c.one_arm_left) {
            g->arm_state[1] = kTwinArmGone;
            g->arm_targets[1].hit_points = -1;
        }
        g->firing = 0;
        g->volley_timer = 0;
        std::vector<i32> fired;
        for (int f = 0; f < 60; ++f) {
            const i16 t = g->timer;
            const size_t before = shots(4).size();
            frame();
            if (shots(4).size() > before) fired.push_back(t);
        }
        if (c.every == 0) {
            EXPECT_TRUE(fired.empty()) << "one arm left";
            continue;
        }
        ASSERT_GE(fired.size(), 2u) << c.rank;
        for (const ShotRecord* s : shots(4)) {
            EXPECT_EQ(s->speed, g_shot_speeds.rows[c.rank >> 4 < 16 ? c.rank >> 4 : 16][4]) << c.rank;
            const double a = std::atan2(double(g_players[0].y) - s->position[1], double(g_players[0].x) - s->position[0]);
            EXPECT_LE(std::abs(i16(s->angle - u16(std::lround(a * 32768 / M_PI)))), 4096) << c.rank << ": aimed";
        }
        for (size_t i = 0; i < fired.size(); ++i) EXPECT_EQ(fired[i] % c.every, 0) << c.rank;
        EXPECT_EQ(fired[1] - fired[0], c.every) << c.rank;
    }
}

TEST_F(TwinArm, BurstsOfBothArmsThenLeaveAndEscape) {
    g_rank = 64;
    player_at(0, -60000);
    auto* g = gunship(2);
    g->header.state = twin_arm_gunship_rise;
    g->header.position[0] = 0;  // mid-screen, both muzzles in view
    g->header.position[2] = 1;
    frame();
    EXPECT_EQ(g->burst_size, 3);  // ((64 - 1) >> 5) + 2
    // At once a burst from each arm, ten frames apart, and another from
    // volley frame 90; each shot leaves from its arm's muzzle.
    frame(35);
    EXPECT_EQ(shots(2).size(), 2u * 3u);
    for (ShotRecord* s : shots(2)) {
        EXPECT_LT(std::abs(s->position[0] - g->header.position[0]), 24000);
        EXPECT_LT(std::abs(s->position[1] - g->header.position[1]), 24000);
    }
    frame(85);
    EXPECT_EQ(shots(2).size(), 2u * 3u * 2u);
    frame(80);
    until(g, twin_arm_gunship_leave);
    // Leaving, it speeds up 8 a frame to 768 and turns its nose to 0xC000
    // and its arms home.
    EXPECT_EQ(g->speed, 96 + 8);
    for (int i = 0; i < 90; ++i) {
        const i32 x = g->header.position[0], y = g->header.position[1];
        screen_at(&g->body_target, 0, 0);
        frame();
        EXPECT_EQ(g->header.position[0], x + g->header.velocity[0]) << i;
        EXPECT_EQ(g->header.position[1], y + g->header.velocity[1]) << i;
    }
    EXPECT_EQ(g->speed, 768);
    EXPECT_NEAR(std::hypot(double(g->header.velocity[0]), double(g->header.velocity[1])), 768, 16);
    EXPECT_EQ(g->header.angles[2], 0xC000);
    EXPECT_EQ(g->arm_angle[0].current, 0);
    EXPECT_EQ(g->arm_angle[1].current, 0);
    // Its arms can still be shot off on the way out.
    lock_hit(&g->arm_targets[0], kTwinArmArmHitPointsTough + 1);
    screen_at(&g->body_target, 0, 0);
    frame();
    EXPECT_NE(g->arm_state[0], kTwinArmIntact);
    for (const i16 edge : {208, -208}) {
        screen_at(&g->body_target, edge, 0);
        frame();
        EXPECT_EQ(g->header.state, twin_arm_gunship_leave) << edge;
    }
    screen_at(&g->body_target, -209, 0);
    frame();
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(g->header.state, object_end_free_models7);
}

// Attacking, it circles (heading 20 a frame, the way of its side: a side
// entry's by where it rose, a held one's by its variant) at 96 while a
// cycle of two bursts runs, the second a quarter faster; between cycles it
// speeds up 8 a frame to 320 and, from volley frame 70, eases back by
// 1/16. Each arm turns onto player 1 from its shoulder, so once turned its
// shots head for the player.
TEST_F(TwinArm, TheAttackCirclesAndEachArmAimsItsBurstsAtThePlayer) {
    struct Case {
        u32 parameter;
        i32 x;
        u16 heading;
        i32 turn;
    } cases[] = {{2, 0, 0x2000, -20}, {2, 4096, 0x6000, 20}, {1, 0, 0x6000, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        stage(kStage2);
        g_rank = 64;
        player_at(-6000, -30000);
        auto* g = gunship(c.parameter);
        EnemyRecord& e = g->header;
        e.state = twin_arm_gunship_rise;
        e.position[0] = c.x;
        e.position[1] = 0;
        e.position[2] = 1;
        frame();
        ASSERT_EQ(e.state, twin_arm_gunship_attack);
        EXPECT_EQ(g->heading, u16(c.heading + c.turn)) << c.x;
        i32 fastest = 0;
        size_t aimed = 0;
        for (i32 f = 1; f <= 300; ++f) {
            const size_t before = shots(2).size();
            const i16 v = g->volley_timer;
            const bool firing = g->firing;
            const i32 speed = g->speed;
            const u16 spin = g->forearm_spin;
            LongVector shoulder[2];
            for (i32 arm = 0; arm < 2; ++arm) {
                shoulder[arm] = {g->arm_point[arm][0], g->arm_point[arm][1], g->arm_point[arm][2]};
                project_to_playfield_screen(&shoulder[arm], &shoulder[arm]);
            }
            frame();
            EXPECT_EQ(g->heading, u16(c.heading + c.turn * (f + 1))) << c.x << " " << f;
            EXPECT_EQ(e.position[2], 0) << "on the play plane";
            if (!firing && g->firing) {
                // Between the cycles its nose came round onto the player.
                const double to_player = std::atan2(double(g_players[0].y) - e.position[1],
                                                    double(g_players[0].x) - e.position[0]);
                EXPECT_LE(std::abs(i16(e.angles[2] - u16(std::lround(to_player * 32768 / M_PI)))), 320) << c.x;
            }
            EXPECT_EQ(g->forearm_spin, u16(spin + (firing ? 128 : 0))) << "the forearms spin while firing";
            if (firing) EXPECT_EQ(g->speed, speed) << c.x << " " << f;
            else if (v < 70) EXPECT_EQ(g->speed, std::min(speed + 8, 320)) << c.x << " " << f;
            else EXPECT_EQ(g->speed, speed > 96 ? speed - (speed >> 4) : speed) << c.x << " " << f;
            fastest = std::max(fastest, g->speed);
            const std::vector<ShotRecord*> all = shots(2);
            for (size_t k = before; k < all.size(); ++k) {
                const ShotRecord& s = *all[k];
                EXPECT_EQ(s.speed, v > 90 ? 1040 : 832) << c.x << " " << f;
                if (f < 60) continue;  // the arms still turning
                const auto near = [&](const LongVector& p) {
                    return std::hypot(double(s.position[0] - p.x), double(s.position[1] - p.y));
                };
                const LongVector& from = near(shoulder[0]) < near(shoulder[1]) ? shoulder[0] : shoulder[1];
                EXPECT_GT(near(from), 4000) << "from the muzzle, out along the arm";
                const double to_player =
                    std::atan2(double(g_players[0].y) - from.y, double(g_players[0].x) - from.x);
                EXPECT_LE(std::abs(i16(s.angle - u16(std::lround(to_player * 32768 / M_PI)))), 320)
                    << c.x << " " << f;
                ++aimed;
            }
        }
        EXPECT_EQ(fastest, 320) << c.x;
        EXPECT_NE(e.angles[0], 0) << c.x << ": banked in its turn";
        EXPECT_EQ(aimed, 10u) << c.x << ": the second burst and the next cycle's first";
    }
}

// Shot down in its attack, it drops: its climb goes 3 a frame downward.
TEST_F(TwinArm, KilledInTheAttackItFalls) {
    auto* g = gunship(2);
    at_the_plane(g);
    frame();
    ASSERT_EQ(g->header.state, twin_arm_gunship_attack);
    shot_hit(&g->shape, kTwinArmBodyHitPointsTough + 1);
    frame();
    ASSERT_EQ(g->header.state, twin_arm_gunship_death_fall);
    frame(10);
    EXPECT_EQ(g->header.velocity[2], -3 * 11);
}

// Shots a burst: ((rank - 1) >> 5) + 2, so a single one at rank 0.
TEST_F(TwinArm, BurstSizeByRank) {
    const std::pair<u16, i16> cases[] = {{0, 1}, {1, 2}, {33, 3}, {64, 3}, {256, 9}};
    for (const auto& [rank, size] : cases) {
        stage(kStage2);
        g_rank = rank;
        auto* g = gunship(2);
        at_the_plane(g);
        frame();
        EXPECT_EQ(g->burst_size, size) << rank;
    }
}

TEST_F(TwinArm, NoAttackFlagLeavesAtThePlayPlane) {
    auto* g = gunship(0x10002);
    at_the_plane(g);
    frame();
    EXPECT_EQ(g->header.state, twin_arm_gunship_leave);
    EXPECT_EQ(g->arm_targets[0].hit_points, -1);
}

TEST_F(TwinArm, UnknownVariantsAndFailedBuildsEndUncounted) {
    auto* g = gunship(4);
    EXPECT_FALSE(alive(g) && g->header.state != nullptr);
    for (u32 k = 1; k <= 7; ++k) {
        auto* f = spawn<TwinArmGunshipRecord>(type(), {}, 0);
        fail_allocation(k);
        frame();
        EXPECT_EQ(f->header.state, nullptr) << k;
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    frame();
}

TEST_F(TwinArm, EachCopySpawnsFromItsOwnRow) {
    for (u32 c = 0; c < kTwinArmCopyCount; ++c) {
        const TwinArmRow& row = kTwinArmRows[c];
        stage(row.stage);
        model_file(row.model_file, 4, row.flash_clut);
        auto* g = spawn<TwinArmGunshipRecord>(type(TwinArmCopy(c)), {0, 0, -20000}, 0);
        frame();
        ASSERT_TRUE(alive(g)) << c;
        EXPECT_EQ(g->copy, c);
        for (const ModelInstance& m : g->models) EXPECT_TRUE(m.packets) << c;
    }
    test_support::expect_distinct_addresses({{"twin-arm gunship", g_twin_arm_gunship_rows}});
}

}  // namespace
