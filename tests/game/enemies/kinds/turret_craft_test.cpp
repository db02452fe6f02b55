// The turret craft, its course steps, its turret and its death.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include "game/enemies/kinds/turret_craft.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/rotation.h"
#include "game/runtime/game_state.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

class TurretCraft : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        use(kCraftStage2);
        player_at(0, -40000);
    }
    void use(TurretCraftCopy copy) {
        stage(kCraftRows[copy].stage);
        model_file(kCraftRows[copy].model_file, 7);
        copy_ = copy;
    }
    TurretCraftRecord* craft(u32 parameter, LongVector at = {0, 8000, 0}) {
        auto* c = spawn<TurretCraftRecord>(kind_type_id(kCraftRows[copy_]), at, parameter);
        frame();
        return c;
    }
    // Frames until the turret is gone, after a lock kills it.
    void kill_turret(TurretCraftRecord* c) {
        lock_hit(&c->turret.target, kCraftTurretHitPoints + 1);
        frame(3);
        ASSERT_TRUE(c->turret.flags & kCraftTurretGone);
    }
    // The frames (of n) on which the turret fired a pair.
    std::vector<i32> volleys(i32 n) {
        std::vector<i32> out;
        for (i32 f = 0; f < n; ++f) {
            frame();
            const std::vector<ShotRecord*> fired = shots(kShotDepthBullet);
            if (!fired.empty()) {
                EXPECT_EQ(fired.size(), 2u);
                out.push_back(f);
            }
            for (ShotRecord* s : fired) s->state = nullptr;
            shot_frame();
        }
        return out;
    }
    TurretCraftCopy copy_ = kCraftStage2;
};

// The effect size of a percentage at the three sizes; variant 1's product
// passes 32 bits from p = 193 on.
TEST_F(TurretCraft, ScaleBySize) {
    struct Case {
        u8 variant;
        i32 p, scale;
    };
    for (const Case c : {Case{0, 180, 7372}, Case{1, 180, 17905}, Case{2, 180, 10532}, Case{0, 40, 1638},
                         Case{1, 193, 19198}, Case{1, 250, 24868}, Case{2, 250, 14628}}) {
        TurretCraftRecord r{};
        r.variant = c.variant;
        EXPECT_EQ(turret_craft_scale(&r, c.p), c.scale) << int(c.variant) << " " << c.p;
    }
}

// Each copy spawns from its own row and only in its own stage; a craft
// whose models cannot all be built ends at once.
TEST_F(TurretCraft, EachCopySpawnsFromItsOwnRow) {
    for (const TurretCraftCopy copy : {kCraftStage2, kCraftStage4, kCraftStage6}) {
        SCOPED_TRACE(copy);
        use(copy);
        TurretCraftRecord* c = craft(0);
        EXPECT_EQ(c->header.state.get(), &turret_craft_run);
        EXPECT_EQ(c->variant, copy);
        EXPECT_EQ(c->header.position[2], 32 * kCraftRows[copy].params[kCraftSpawnHeight]);
        EXPECT_EQ(c->target.radius, kCraftRows[copy].radius);
        const TurretCraftCopy other = TurretCraftCopy((copy + 1) % kCraftCopyCount);
        TurretCraftRecord wrong{};
        wrong.header.state = g_turret_craft_rows[other].entry;
        EXPECT_EQ(g_turret_craft_rows[other].entry(&wrong), 0);
        EXPECT_FALSE(alive(&wrong));
        fail_allocation(7);  // the turret's model
        TurretCraftRecord* unbuilt = craft(0);
        EXPECT_FALSE(alive(unbuilt));
    }
    test_support::expect_distinct_addresses({{"turret craft", g_turret_craft_rows}});
}

// Course 0 leaves the craft where it was placed; courses 7-15 end it at
// once without counting it.
TEST_F(TurretCraft, MissingAndUnknownCourses) {
    TurretCraftRecord* still = craft(0, {1000, 9000, 0});
    frame(100);
    EXPECT_EQ(still->header.position[0], 1000);
    EXPECT_EQ(still->header.position[1], 9000);
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    for (const u32 course : {7u, 15u}) {
        TurretCraftRecord* c = craft(course);
        EXPECT_FALSE(alive(c));
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
}

// Course 1: the turret first points along the body and holds fire, then
// aims, then fires; the last cruise slows to rest.
TEST_F(TurretCraft, CourseFlagsAndSlowingToRest) {
    TurretCraftRecord* c = craft(1, {45000, 8000, 0});
    EXPECT_EQ(c->craft_flags & 0xC0, 0xC0);
    EXPECT_FALSE(c->turret.flags & kCraftTurretAims);
    frame(60);
    EXPECT_EQ(c->craft_flags & 0xC0, 0x40);
    EXPECT_TRUE(c->turret.flags & kCraftTurretAims);
    frame(70);
    EXPECT_EQ(c->craft_flags & 0xC0, 0);
    frame(60);
    EXPECT_EQ(c->speed, 0);
    EXPECT_EQ(c->header.velocity[0], 0);
    const i32 x = c->header.position[0];
    frame();
    EXPECT_EQ(c->header.position[0], x);
    EXPECT_LT(x, -40000);  // heading 32,768: toward -x
    EXPECT_TRUE(alive(c));
}

// The turret fires a pair every 100, 70 or 53 frames at rank 0, 64, 128;
// never with bit 24 set.
TEST_F(TurretCraft, FiresByRank) {
    struct Case {
        u16 rank;
        i32 every;
    };
    for (const Case k : {Case{0, 100}, Case{64, 70}, Case{128, 53}}) {
        SCOPED_TRACE(k.rank);
        stage(kStage2);
        g_rank = k.rank;
        craft(0);
        const std::vector<i32> at = volleys(400);
        ASSERT_GE(at.size(), 3u);
        for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], k.every);
    }
    stage(kStage2);
    craft(kCraftHoldsFire);
    EXPECT_TRUE(volleys(300).empty());
}

// The fire delay (parameter bits 4-7, in seconds) holds the first pair back:
// at rank 64 the pairs come on the 70th frames, the first once the delay
// is over.
TEST_F(TurretCraft, TheFireDelayHoldsTheFirstPairBack) {
    struct Case {
        u32 seconds;
        i32 first;  // frames after the first run
    };
    for (const Case k : {Case{0, 70}, Case{2, 140}, Case{6, 420}}) {
        SCOPED_TRACE(k.seconds);
        stage(kStage2);
        g_rank = 64;
        craft(k.seconds << 4);
        const std::vector<i32> at = volleys(450);
        ASSERT_FALSE(at.empty());
        EXPECT_EQ(at[0] + 1, k.first);
    }
}

// No pair while player 1's screen point lies within 32 pixels of the
// turret's, or the turret outside its screen window (-160..160 x -110..64),
// or turned more than 4,096 away from its aim.
TEST_F(TurretCraft, FireWindowAndNearPlayer) {
    TurretCraftRecord* c = craft(kCraftHoldsFire);
    frame(2);
    TurretCraftTurret& t = c->turret;
    struct Case {
        i16 turret_x, turret_y, player_dx, player_dy;
        u16 turn;
        size_t shots;
    };
    for (const Case k : {Case{0, 0, 40, 0, 0, 2}, Case{0, 0, 32, 0, 0, 2}, Case{0, 0, 31, 0, 0, 0},
                         Case{0, 0, 22, 23, 0, 0}, Case{0, 0, 23, 23, 0, 2}, Case{160, 64, 0, 40, 0, 2},
                         Case{161, 0, 0, 40, 0, 0}, Case{0, -111, 0, 40, 0, 0}, Case{0, 65, 0, 40, 0, 0},
                         Case{0, 0, 40, 0, 4096, 2}, Case{0, 0, 40, 0, 4097, 0}}) {
        SCOPED_TRACE(testing::Message() << k.turret_x << " " << k.turret_y << " " << k.player_dx << " " << k.turn);
        t.target.screen_x = k.turret_x;
        t.target.screen_y = k.turret_y;
        t.player_screen[0] = i16(k.turret_x + k.player_dx);
        t.player_screen[1] = i16(k.turret_y + k.player_dy);
        t.wanted = 0x4000;
        t.angle = u16(0x4000 - k.turn);
        turret_craft_turret_fire(c);
        EXPECT_EQ(shots(kShotDepthBullet).size(), k.shots);
        for (ShotRecord* s : shots(kShotDepthBullet)) s->state = nullptr;
        shot_frame();
    }
}

// The body takes no lock damage while the turret lives; the turret's kill
// drops its item; then the body dies to a lock, comes apart, falls and
// blows up, and ends.
TEST_F(TurretCraft, TurretFirstThenTheBody) {
    TurretCraftRecord* c = craft(0x10000000);
    frame(2);
    lock_hit(&c->target, 10000);
    frame();
    EXPECT_EQ(c->target.hit_points, kCraftBodyHitPoints);
    EXPECT_EQ(c->header.state.get(), &turret_craft_run);
    kill_turret(c);
    EXPECT_EQ(items().size(), 1u);
    lock_hit(&c->target, 100);
    frame();
    EXPECT_EQ(c->target.hit_points, kCraftBodyHitPoints - 100);
    lock_hit(&c->target, kCraftBodyHitPoints);
    frame();
    EXPECT_EQ(c->header.state.get(), &turret_craft_dying);
    EXPECT_TRUE(c->craft_flags & kCraftSeparated);
    EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, 1);
    const i32 base = c->fall_base;
    frame(90);
    EXPECT_TRUE(alive(c));
    EXPECT_LT(c->header.position[2], base - 4000);
    frame(10);
    EXPECT_FALSE(alive(c));
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
}

// The turret follows player 1: it settles on the ship to its left, then
// swings round to the ship on its right.
TEST_F(TurretCraft, TheTurretFollowsTheShip) {
    TurretCraftRecord* c = craft(0);
    frame(2);
    player_at(-60000, 8000);
    frame(120);
    const u16 left = c->turret.angle;
    EXPECT_LE(std::abs(i16(c->turret.wanted - left)), 256) << "settled on the ship";
    // It keeps the ship's screen point, which its near-ship rule measures.
    EXPECT_EQ(c->turret.player_screen[0], -60000 / 256);
    EXPECT_EQ(c->turret.player_screen[1], 8000 / 256);
    player_at(60000, 8000);
    frame(120);
    const u16 right = c->turret.angle;
    EXPECT_LE(std::abs(i16(c->turret.wanted - right)), 256) << "settled on the ship";
    EXPECT_GE(std::abs(i16(right - left)), 0x6000) << "about half a turn between the two";
}

// Once the turret is gone the body is a target the player's sight locks,
// where it is on the screen.
TEST_F(TurretCraft, OnceTheTurretIsGoneTheSightLocksTheBody) {
    TurretCraftRecord* c = craft(0, {4000, 12000, 0});
    frame(2);
    kill_turret(c);
    PlayerRecord& p = g_players[0];
    p.lock_limit = 100;
    sight_window(i16(4000 / 256 + 8), i16(12000 / 256 + 8), 16, 16);
    const u8 requests = p.lock_count;
    frame(2);
    EXPECT_EQ(p.lock_count, requests + 2);
    EXPECT_NEAR(c->target.screen_x, 4000 / 256, 2);  // raised a little toward the eye
}

// Stage 2's course 5 dies without the fall and with the short blasts.
TEST_F(TurretCraft, ShortDeathOfStage2Course5) {
    TurretCraftRecord* c = craft(5);
    frame();
    kill_turret(c);
    lock_hit(&c->target, kCraftBodyHitPoints + 1);
    frame();
    const i32 z = c->header.position[2];
    frame(25);
    EXPECT_EQ(c->header.position[2], z);
    frame(3);
    EXPECT_FALSE(alive(c));
}

// Off the screen from frame 180 on, the craft escapes.
// A glide turns the heading and changes the speed in even steps, the short
// way round (course 3 of the special mode: from heading 49152 to 0, 640 to
// 768 over 45 frames), and lands exactly on both; the craft moves along the
// heading at its speed each frame.
TEST_F(TurretCraft, TheGlideTurnsAndChangesSpeedInEvenSteps) {
    g_game_mode = 1;
    TurretCraftRecord* c = craft(3);
    ASSERT_TRUE(frames_until("the glide", 200, [&] { return c->course.cursor.step == craft_step_glide; }));
    EnemyRecord& e = c->header;
    EXPECT_EQ(e.angles[2], u16(49152 + 16384 / 45));
    EXPECT_EQ(c->speed, 640 + 128 / 45);
    for (int k = 2; k <= 44; ++k) {
        SCOPED_TRACE(k);
        const i32 x = e.position[0], y = e.position[1];
        frame();
        EXPECT_EQ(e.angles[2], u16(49152 + k * (16384 / 45)));
        EXPECT_EQ(c->speed, 640 + k * (128 / 45));
        const SinCos& sc = g_sincos_table[(e.angles[2] >> 4) & 0xFFF];
        EXPECT_EQ(e.position[0] - x, sc.cos * c->speed / 4096);
        EXPECT_EQ(e.position[1] - y, sc.sin * c->speed / 4096);
    }
    // The last frame lands on 0 and 768 exactly, and the next glide (toward
    // 16384 at 768) takes its first step from there in the same frame.
    frame();
    EXPECT_EQ(e.angles[2], 16384 / 45);
    EXPECT_EQ(c->speed, 768);
}

TEST_F(TurretCraft, EscapesOffScreenAfter180Frames) {
    TurretCraftRecord* c = craft(0, {200000, 8000, 0});
    frame(170);
    EXPECT_TRUE(alive(c));
    frame(20);
    EXPECT_FALSE(alive(c));
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
}

}  // namespace
