// The tank of stage 2: its turret's shots in 1/64-turn directions, the
// fire it holds while locked at low ranks, the tank that never fires, and
// its scripts' ends.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include "game/enemies/kinds/enemy_tank.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/support/kind_harness.h"

namespace {

class Tank : public test_support::KindHarness {
protected:
    TankRecord* tank(u32 parameter, LongVector at = {0, 16384, 0}) {
        stage(kStage2);
        model_file(kTankModelFile, 2);
        auto* t = spawn<TankRecord>(kind_type_id(kTankRows[kTankStage2]), at, parameter);
        frame();
        return t;
    }
};

// Wherever the player is, the shots leave at multiples of 1024 (the wanted
// angle rounded to the nearest).
TEST_F(Tank, ShotsLeaveIn64thTurns) {
    g_rank = 128;
    std::set<u16> angles;
    for (const auto& [px, py] : {std::pair{-20000, -20000}, {15000, -9000}, {-28000, -2000}, {24000, -24000}}) {
        tank(11);
        player_at(px, py);
        frame(600);
        for (const ShotRecord* s : shots(1)) {
            EXPECT_EQ(s->angle % 1024, 0) << s->angle;
            angles.insert(s->angle);
        }
    }
    EXPECT_GE(angles.size(), 3u);  // the turret turned toward each place
}

// At rank 31 or below a player's lock holds the fire 30-45 frames, frame
// after frame; above it the lock changes nothing.
TEST_F(Tank, LockHoldsFireAtLowRanks) {
    struct Case {
        u16 rank;
        bool holds;
    } cases[] = {{31, true}, {16, true}, {64, false}, {128, false}};
    for (const Case& c : cases) {
        g_rank = c.rank;
        TankRecord* t = tank(11);
        player_at(0, -20000);
        const size_t before = shots(1).size();
        for (int i = 0; i < 400; ++i) {
            lock_flags(&t->target, kTargetLocked1);
            frame();
            if (c.holds) {
                ASSERT_GE(t->fire_timer, 30) << c.rank;
                ASSERT_LE(t->fire_timer, 45) << c.rank;
            }
        }
        if (c.holds)
            EXPECT_EQ(shots(1).size(), before) << c.rank;
        else
            EXPECT_GT(shots(1).size(), before) << c.rank;
    }
}

// A tank fires its shots for a whole life and then holds fire: none below
// rank 64 (0-2 by the rank, rounded down to 0), 15 from 64 on.
TEST_F(Tank, ShotsForALifeByRank) {
    struct Case {
        u16 rank;
        u8 shots;
    } cases[] = {{0, 0}, {63, 0}, {64, 15}, {255, 15}};
    for (const Case& c : cases) {
        g_rank = c.rank;
        EXPECT_EQ(tank(11)->shots_left, c.shots) << c.rank;
        if (c.shots) continue;
        player_at(0, -20000);
        frame(600);
        EXPECT_TRUE(shots(1).empty()) << c.rank;
    }
    g_rank = 128;
    TankRecord* t = tank(11);
    t->shots_left = 2;
    player_at(0, -20000);
    frame(600);
    ASSERT_EQ(shots(1).size(), 2u);
    EXPECT_EQ(t->shots_left, 0);
    // Each leaves the muzzle, (209, 0, 129) turned with the turret, while
    // the tank stands still.
    for (const ShotRecord* s : shots(1)) {
        const double dx = s->position[0] - t->header.position[0], dy = s->position[1] - t->header.position[1];
        EXPECT_NEAR(std::hypot(dx, dy), 209 * 32, 64);
        EXPECT_EQ(s->position[2] - t->header.position[2], 129 * 32);
    }
}

// Parameter bit 16: the turret never aims and the tank never fires.
TEST_F(Tank, Bit16NeverFires) {
    g_rank = 128;
    TankRecord* t = tank(11 | kTankHoldsFire);
    player_at(0, -20000);
    frame(600);
    EXPECT_TRUE(shots(1).empty());
    EXPECT_EQ(t->turret.turret_flags & kTurretAim, 0);
    TankRecord* armed = tank(11);
    frame(600);
    EXPECT_NE(armed->turret.turret_flags & kTurretAim, 0);
    EXPECT_FALSE(shots(1).empty());
}

// Script rows past the stage's 14 end the tank unseen and uncounted; a
// finished script counts the tank as escaped.
TEST_F(Tank, ScriptRowsAndEnds) {
    TankRecord* t = tank(14);
    frame(2);
    EXPECT_FALSE(alive(t));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    t = tank(11);
    EXPECT_TRUE(frames_until("the script's end", 700, [&] { return !alive(t); }));
    EXPECT_EQ(g_enemy_tallies.appeared, 1);
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    // The rows. biases as authored.
    i32 count = 0;
    const TankScriptRow* rows = tank_script_table(kStage2, &count);
    ASSERT_EQ(count, kTankStage2Scripts);
    for (i32 r = 0; r < count; ++r) EXPECT_EQ(rows[r].depth_bias, r <= 10 ? -200 : -50) << r;
    EXPECT_EQ(tank_script_table(kStage4, &count), nullptr);
    EXPECT_EQ(count, 0);
}

// A depth bias in bits 20-23 (signed, x 256) replaces the row's.
TEST_F(Tank, ParameterDepthBias) {
    TankRecord* t = tank(11 | 0xE00000);  // -2
    frame();
    EXPECT_EQ(t->depth_bias, -512);
    t = tank(3);
    frame();
    EXPECT_EQ(t->depth_bias, -200);
}

}  // namespace
