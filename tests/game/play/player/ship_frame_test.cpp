// The ship through the real frame: scripted keys fly it on a stage of
// fixture enemies, it locks one and kills it with its lasers; a recorded
// demo stream replays the same frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "game/play/gauges/gauge_attack.h"
#include "game/play/player/player.h"
#include "game/play/player/player_task.h"
#include "host/arena.h"
#include "host/input.h"
#include "tests/support/frame_runner.h"
#include "tests/support/golden_frame.h"
#include "tests/support/stage_scenario.h"
#include "tools/demo_stream.h"
#include "tools/model_writer.h"

namespace {

using test_support::FrameRecord;
using test_support::FrameRunner;
using test_support::StageScenario;

std::string golden(const char* name) { return std::string(VT_SOURCE_DIR) + "/tests/game/play/golden/" + name + ".png"; }

TEST(ShipFrames, LocksAFixtureEnemyAndKillsItWithLasers) {
    // An enemy of 511 hit points (one lock) appears in the sight; Z (the
    // lock button) is pressed in frame 30.
    StageScenario scenario({.enemies = {{.x = 2048, .in_sight = true, .hit_points = 511, .base = 100}}});
    FrameRunner runner;
    for (u32 f = 0; f < 90; ++f) {
        runner.run(1, [&](u32) { runner.input().set_key(host::scan::Z, f == 30); });
        if (f == 20) {
            EXPECT_TRUE(test_support::matches_golden_frame(golden("ship_locked"))) << "the lock's marker";
        }
        if (f == 45) {
            EXPECT_TRUE(test_support::matches_golden_frame(golden("ship_laser"))) << "the laser homing";
        }
    }
    ASSERT_EQ(scenario.kills().size(), 1u);
    EXPECT_EQ(scenario.kills()[0].chain, 1);
    EXPECT_EQ(scenario.kills()[0].points, 200u) << "chain 1 doubles the base";
    EXPECT_EQ(g_players[0].score, 210u) << "and the laser's contact";
    EXPECT_EQ(scenario.enemies_alive(), 0);
}

// X fires the special attack with a full gauge: ship set 0's nova, ship
// set 1's laser volley; either clears the fixture enemies and pays a bonus.
TEST(ShipFrames, TheSpecialAttackClearsTheEnemies) {
    struct Case {
        u8 ship_set;
        u32 shot_frame;
        const char* golden;
    } cases[] = {{0, 16, "gauge_attack_nova"}, {1, 80, "gauge_attack_volley"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        // The volley's launch angles run on from one attack to the next, so
        // start them where a fresh game does.
        g_volley.angle_a = g_volley.angle_b = 0;
        StageScenario scenario({.ship_set = c.ship_set,
                                .enemies = {{.x = -6000, .y = 9000, .hit_points = 300, .base = 100},
                                            {.x = 7000, .y = 14000, .hit_points = 300, .base = 100}}});
        FrameRunner runner;
        for (u32 f = 0; f < 240; ++f) {
            if (f == 4) g_players[0].special_gauge = kSpecialGaugeFull;
            runner.run(1, [&](u32) { runner.input().set_key(host::scan::X, f == 6); });
            if (f == 6 + c.shot_frame) {
                EXPECT_TRUE(test_support::matches_golden_frame(golden(c.golden)));
            }
        }
        EXPECT_EQ(scenario.enemies_alive(), 0);
        EXPECT_EQ(g_special_owner, 0) << "the attack has ended";
    }
}

// Ship type 1: S holds the beam up the screen past the enemies, Z sends the
// chained laser through the three locks; each burns and dies under its
// chain number.
TEST(ShipFrames, ShipTypeOnesBeamAndChainedLaser) {
    StageScenario scenario({.ship_type = 1,
                            .enemies = {{.x = -3500, .in_sight = true, .hit_points = 511, .base = 100},
                                        {.x = 3200, .y = 2500, .in_sight = true, .hit_points = 511, .base = 100},
                                        {.x = 5500, .y = -1500, .in_sight = true, .hit_points = 511, .base = 100}}});
    FrameRunner runner;
    for (u32 f = 0; f < 150; ++f) {
        runner.run(1, [&](u32) {
            runner.input().set_key(host::scan::S, f >= 8 && f < 70);
            runner.input().set_key(host::scan::Z, f == 30);
        });
        if (f == 40) {
            EXPECT_TRUE(test_support::matches_golden_frame(golden("ship1_chain"))) << "the beam and the chained laser";
        }
    }
    ASSERT_EQ(scenario.kills().size(), 3u);
    for (u32 k = 0; k < 3; ++k) {
        EXPECT_EQ(scenario.kills()[k].chain, k + 1);
        EXPECT_EQ(scenario.kills()[k].points, 100u << (k + 1)) << "chains 1, 2, 3 multiply by 2, 4, 8";
    }
    EXPECT_EQ(scenario.enemies_alive(), 0);
}

// Ship type 2: S held fires a volley of homing shots every 30 frames, which
// finish the enemy above; Z launches missiles at the two locked enemies
// (three locks: the tougher one takes two).
TEST(ShipFrames, ShipType2FightsWithHomingShotsAndMissiles) {
    StageScenario scenario({.ship_type = 2,
                            .enemies = {{.x = -2500, .in_sight = true, .hit_points = 511, .base = 100},
                                        {.x = 2500, .y = 1500, .in_sight = true, .hit_points = 1023, .base = 100},
                                        {.x = 4000, .y = 16000, .hit_points = 120, .base = 100}}});
    FrameRunner runner;
    for (u32 f = 0; f < 200; ++f) {
        runner.run(1, [&](u32) {
            runner.input().set_key(host::scan::S, f >= 8 && f < 100);
            runner.input().set_key(host::scan::Z, f == 40);
        });
        if (f == 52) {
            EXPECT_TRUE(test_support::matches_golden_frame(golden("ship2_attack"))) << "shots and missiles";
        }
    }
    EXPECT_EQ(scenario.enemies_alive(), 0);
    // The shots finish the weak enemy (its lock goes with it); the missiles
    // kill the others with the first and the fourth chain number of the
    // press.
    std::vector<u8> chains;
    for (const auto& k : scenario.kills()) chains.push_back(k.chain);
    EXPECT_EQ(chains, (std::vector<u8>{1, 1, 4}));
    EXPECT_EQ(g_chain2_counter, 0) << "every missile has burst";
}

struct Replay {
    std::vector<FrameRecord> frames;
    i32 x, y;
    u32 score;
    size_t kills;
};

Replay replay(const DemoPair* stream) {
    StageScenario scenario({.enemies = {{.x = -3000, .in_sight = true, .hit_points = 511},
                                        {.x = 4000, .y = 2000, .in_sight = true, .hit_points = 1100}},
                            .demo = stream});
    FrameRunner runner;
    runner.run(91);
    EXPECT_TRUE(test_support::matches_golden_frame(golden("ship_demo"))) << "lasers, markers and shots";
    runner.run(150);
    Replay r{runner.frames(), g_players[0].x, g_players[0].y, g_players[0].score, scenario.kills().size()};
    return r;
}

TEST(ShipFrames, ADemoStreamReplaysTheSameFrames) {
    namespace demo = tools::demo_layout;
    tools::DemoStream s;
    s.hold(0, 20)
        .hold(demo::kLeft, 12)
        .hold(demo::kShot, 2)
        .hold(0, 30)
        .hold(demo::kLock, 1)
        .hold(demo::kRight | demo::kShot, 40)
        .hold(demo::kUp, 15)
        .hold(demo::kLock, 3)
        .hold(0, 200);
    auto* stream = static_cast<const DemoPair*>(tools::place_bytes(s.bytes()));
    const Replay a = replay(stream);
    const Replay b = replay(stream);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t i = 0; i < a.frames.size(); ++i) {
        ASSERT_EQ(a.frames[i].draw_hash, b.frames[i].draw_hash) << "frame " << i;
        ASSERT_EQ(a.frames[i].image_hash, b.frames[i].image_hash) << "frame " << i;
    }
    // The same numbers in every build (the golden frame too).
    for (const Replay* r : {&a, &b}) {
        EXPECT_EQ(r->x, 20160);
        EXPECT_EQ(r->y, 1888);
        EXPECT_EQ(r->score, 330u);
        EXPECT_EQ(r->kills, 2u);
    }
    host::arena_free(const_cast<DemoPair*>(stream));
}

}  // namespace
