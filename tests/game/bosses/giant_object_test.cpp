// The boss-class enemy: damage, death, arms and its phase programme.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/giant/giant_object.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/target_checks.h"

namespace {

constexpr u32 kPuffs = 0x10000, kArmless = 0x1000000;

class Giant : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage5);
        model_entries(kGiantModelFile, {{.entry = kGiantModelEntry, .objects = kGiantParts},
                                        {.entry = kGiantExtraModelEntry, .objects = 1}});
    }
    GiantRecord* giant(u32 parameter, GiantCopy copy = kGiantStage5) {
        auto* g = spawn<GiantRecord>(kind_type_id(kGiantRows[copy]), {}, parameter);
        frame();  // set-up
        return g;
    }
    // Frames until the state leaves `state` (at most n).
    int frames_while(GiantRecord* g, ObjectState* state, int n = 1000) {
        int k = 0;
        EXPECT_TRUE(KindHarness::frames_until("the state's end", u32(n), [&] { return g->header.state != state; }, [&] {
            frame();
            ++k;
        }));
        return k;
    }
};

TEST_F(Giant, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses({{"boss-class enemy", g_giant_rows}});
}

TEST_F(Giant, SetUpByVariant) {
    struct Case {
        u32 parameter;
        i16 life;
    } cases[] = {{kPuffs, 19455}, {0x101, 8191}, {0x202, 8191}};
    for (const Case& c : cases) {
        auto* g = giant(c.parameter);
        EXPECT_EQ(g->life, c.life) << c.parameter;
        EXPECT_EQ(g->target.hit_points, c.life);
        EXPECT_EQ(g->header.state, giant_phase_next);
    }
}

TEST_F(Giant, AModelThatCannotBeBuiltEndsTheRecordAtOnce) {
    fail_model(kGiantModelFile);
    auto* g = spawn<GiantRecord>(kind_type_id(kGiantRows[kGiantStage5]), {}, kPuffs);
    frame();
    EXPECT_FALSE(alive(g) && g->header.state != nullptr);
}

TEST_F(Giant, ABodyAtExactlyZeroLivesAndOneMoreKillsIt) {
    auto* g = giant(kPuffs);
    frame(2);
    lock_hit(&g->target, 19455);
    frame();
    EXPECT_EQ(g->life, 0);
    EXPECT_NE(g->header.state, giant_state_dying);
    const u32 shot_down = g_boss_class_shot_down;
    lock_hit(&g->target, 1);
    frame();
    EXPECT_EQ(g->header.state, giant_state_dying);
    EXPECT_EQ(g_boss_class_shot_down, shot_down + 1) << "counted once for the run summary";
    frame(2);
    EXPECT_EQ(g_boss_class_shot_down, shot_down + 1);
}

TEST_F(Giant, LockDamageComesBeforeShapeDamage) {
    auto* g = giant(kPuffs);
    frame(2);
    // The lock damage alone kills: the shot's damage is never applied.
    lock_hit(&g->target, 19455 + 1);
    shot_hit(&g->shape, 5000);
    frame();
    EXPECT_EQ(g->header.state, giant_state_dying);
    EXPECT_EQ(g->life, -1);
}

// Life is a 16-bit word: a huge hit must not wrap it back above 0.
TEST_F(Giant, AHugeHitStillKills) {
    auto* g = giant(kPuffs);
    frame(2);
    shot_hit(&g->shape, 19455 + 65536);
    frame();
    EXPECT_EQ(g->header.state, giant_state_dying);
}

TEST_F(Giant, TheDeathRunsSeventySixFramesThenEndsAndFrees) {
    auto* g = giant(kPuffs);
    frame(2);
    lock_hit(&g->target, 19455 + 1);
    frame();
    ASSERT_EQ(g->header.state, giant_state_dying);
    EXPECT_EQ(frames_while(g, giant_state_dying), kGiantDeathFrames);
    EXPECT_EQ(g->header.state, giant_state_end);
    frame();
    EXPECT_EQ(g->header.state, giant_state_free);
}

TEST_F(Giant, ABodyDeathBreaksTheArmsWithoutScore) {
    auto* g = giant(kPuffs);
    frame(2);
    ASSERT_EQ(g->arm_state[0], 0);
    lock_hit(&g->target, 19455 + 1);
    frame();
    EXPECT_EQ(g->arm_gone[0], kGiantArmDestroyed);
    EXPECT_EQ(g->arm_gone[1], kGiantArmDestroyed);
}

TEST_F(Giant, AnArmlessSpawnHasNoArmsToHitOrScore) {
    auto* g = giant(kPuffs | kArmless);
    frame(2);
    EXPECT_EQ(g->arm_gone[0], kGiantArmDestroyed);
    EXPECT_EQ(g->arm_gone[1], kGiantArmDestroyed);
    const u32 score = g_players[0].score;
    lock_hit(&g->arm_target[0], 100000);
    shot_hit(&g->arm_shape[1], 100000);
    frame();
    EXPECT_EQ(g_players[0].score, score);
    EXPECT_EQ(g->arm_life[0], 3583);
    EXPECT_EQ(g->arm_life[1], 3583);
}

TEST_F(Giant, TheArmedEntranceRunsItsDescentStepEightyOneTimes) {
    auto* g = giant(kPuffs);
    frame();  // the phase programme starts
    ASSERT_EQ(g->header.state, giant_state_entrance);
    // It rises in from the left, its push across fading by 64 a frame.
    EXPECT_EQ(g->header.position[0], -57344 + 4096);
    const i32 x = g->header.position[0];
    frame();
    EXPECT_EQ(g->header.position[0], x + 4096 - 64);
    ASSERT_TRUE(KindHarness::frames_until("step 3", 500, [&] { return g->step >= 3; }));
    ASSERT_EQ(g->step, 3);
    // The frame that set up step 3 ran it once already.
    EXPECT_EQ(g->counter, 1);
    EXPECT_EQ(frames_while(g, giant_state_entrance) + 1, 81);
}

TEST_F(Giant, BothArmsLostBeforeTheFigureSkipItAndItsExit) {
    auto* g = giant(kPuffs | kArmless);
    frame(2);
    g->phase_index = 9;  // the figure's row
    g->header.state = giant_phase_next;
    frame();
    EXPECT_EQ(g->header.state, giant_state_sweep_spread_side0);
    EXPECT_EQ(g->phase_index, 12);
}

TEST_F(Giant, ArmsLostDuringTheTurnSkipOnlyTheCrossing) {
    auto* g = giant(kPuffs);
    frame(2);
    g->phase_index = 9;
    g->header.state = giant_phase_next;
    frame();
    ASSERT_EQ(g->header.state, giant_state_figure);
    ASSERT_EQ(g->step, 1);
    g->arm_gone[0] = g->arm_gone[1] = g->arm_state[0] = g->arm_state[1] = kGiantArmDestroyed;
    ASSERT_TRUE(KindHarness::frames_until("the figure's next step", 400,
                                          [&] { return g->header.state != giant_state_figure || g->step != 1; }));
    EXPECT_EQ(g->step, 4);  // step 3, the crossing, never runs
    EXPECT_EQ(g->phase_index, 11);
    frame();
    EXPECT_EQ(g->step, 5);
}

// ---- Attack phases ------------------------------------------------------------------------

class GiantPhases : public Giant {
protected:
    void SetUp() override {
        Giant::SetUp();
        game_camera({0, 16384, 0});  // the game's view, over the circling
    }
    // The armed giant past its entrance, starting row `row` of its table.
    GiantRecord* armed_at_row(i16 row, u32 parameter = kPuffs) {
        GiantRecord* g = giant(parameter);
        frame(2);
        // On the screen, still, as the entrance leaves it.
        g->header.position[0] = 0, g->header.position[1] = 16384, g->header.position[2] = 0;
        g->header.velocity[0] = g->header.velocity[1] = g->header.velocity[2] = 0;
        g->phase_index = row;
        g->header.state = giant_phase_next;
        return g;
    }
    // Frames until the predicate holds (at most n); the test fails beyond.
    void frames_until(const std::function<bool()>& done, int n = 2000) {
        ASSERT_TRUE(KindHarness::frames_until("the giant's awaited step", u32(n), done));
    }
    // The frames (from 0) of the next n on which shots of a type were
    // spawned, with how many.
    std::vector<std::pair<int, size_t>> volleys(u16 type, int n) {
        std::vector<std::pair<int, size_t>> out;
        for (int f = 0; f < n; ++f) {
            const size_t before = shots(type).size();
            frame();
            if (shots(type).size() > before) out.push_back({f, shots(type).size() - before});
        }
        return out;
    }
};

// Every target of the boss-class enemy takes a lock in the sight, lives at
// exactly its hit points, and one more by a lock or by a shot destroys it
// for its score: the body 2,000 (19,455 armed, 8,191 burst), each arm
// 1,000 (3,583).
struct GiantTarget {
    const char* what;
    u32 parameter;
    i32 arm;  // -1: the body
    i32 hit_points;
    u32 score;
};
constexpr GiantTarget kGiantTargets[] = {
    {"boss-class enemy, armed body", kPuffs, -1, 19455, 2000},
    {"boss-class enemy, burst body", 0x101, -1, 8191, 2000},
    {"boss-class enemy, arm 0", kPuffs, 0, 3583, 1000},
    {"boss-class enemy, arm 1", kPuffs, 1, 3583, 1000},
};

TEST_F(GiantPhases, EveryTargetLocksAndDiesToALockOrAShotForItsScore) {
    for (const GiantTarget& c : kGiantTargets) {
        for (const bool lock : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (lock ? ", lock" : ", shot"));
            GiantRecord* g = armed_at_row(c.parameter == kPuffs ? 2 : 1, c.parameter);  // a sweep, an orbit
            frame(3);
            if (c.arm >= 0) {  // launched onto the play plane, where shots reach it
                g->arm_state[c.arm] = 3;
                frame();
                frames_until([&] { return g->arm_state[c.arm] != 4; }, 400);
            }
            LockTarget* target = c.arm < 0 ? &g->target : &g->arm_target[c.arm];
            CollisionShape* shape = c.arm < 0 ? &g->shape : &g->arm_shape[c.arm];
            const auto destroyed = [&] {
                return c.arm < 0 ? g->header.state == giant_state_dying : g->arm_gone[c.arm] == kGiantArmDestroyed;
            };
            EXPECT_TRUE(test_support::locks_in_sight(target, [&] { frame(); })) << "locked in the sight";
            EXPECT_TRUE(test_support::shape_submitted(g_shape_buffer, shape)) << "shootable";
            EXPECT_EQ(target->hit_points, c.hit_points);
            if (lock) lock_hit(target, c.hit_points);
            else shot_hit(shape, c.hit_points);
            frame();
            EXPECT_FALSE(destroyed()) << "alive at exactly its hit points";
            const u32 score = g_players[0].score;
            if (lock) lock_hit(target, 1);
            else shot_hit(shape, 1);
            frame();
            EXPECT_TRUE(destroyed());
            EXPECT_EQ(g_players[0].score - score, c.score);
            g->header.state = nullptr;
            frame();
        }
    }
}

// The player's own bolts and lasers, through the collision pass and the
// lock-on system: the body (armed and burst) and each arm out on the play
// plane are hit where they are by a shot and take a lock, each hit lowering
// their life; below 0 the body pays 2,000 and an arm 1,000.
TEST_F(GiantPhases, EveryTargetTakesRealShotsAndLocks) {
    GiantRecord* g = nullptr;
    for (const GiantTarget& c : kGiantTargets) {
        expect_real_hits([&] {
            if (g) g->header.state = nullptr;
            play_frame();
            g = armed_at_row(c.parameter == kPuffs ? 2 : 1, c.parameter);  // a sweep, an orbit
            play_frame(3);
            if (c.arm >= 0) {  // launched onto the play plane, where shots reach it
                g->arm_state[c.arm] = 3;
                play_frame();
                EXPECT_TRUE(KindHarness::frames_until("the arm out", 400, [&] { return g->arm_state[c.arm] != 4; },
                                                      [&] { play_frame(); }));
            }
            if (c.arm < 0) return RealTarget{c.what, &g->shape, &g->target, &g->life, c.hit_points, c.score};
            return RealTarget{c.what, &g->arm_shape[c.arm], &g->arm_target[c.arm], &g->arm_life[c.arm],
                              c.hit_points, c.score};
        });
    }
    g->header.state = nullptr;
    play_frame();
}

// In the sweep either arm takes the damage of a lock and of a shot.
TEST_F(GiantPhases, EitherArmTakesItsHitsInTheSweep) {
    for (const int arm : {0, 1}) {
        SCOPED_TRACE(arm);
        GiantRecord* g = armed_at_row(2);
        frame(3);
        const i32 life = g->arm_life[arm];
        lock_hit(&g->arm_target[arm], 10);
        frame();
        EXPECT_EQ(g->arm_life[arm], life - 10);
        shot_hit(&g->arm_shape[arm], 5);
        frame();
        EXPECT_EQ(g->arm_life[arm], life - 15);
        g->header.state = nullptr;
        frame();
    }
}

TEST_F(GiantPhases, ASweepFiresBodyPairsAtItsRanksIntervalAndTheSpreadSweepAddsSpreadShots) {
    struct Case {
        i16 rank;
        i16 row;  // 2: the sweep of side 0; 11: the spread sweep
        int interval;
        bool spread;
        i16 speed_class;  // of the pairs
    };
    for (const Case& c : {Case{0, 2, 16, false, 0}, Case{128, 2, 8, false, 3}, Case{64, 11, 12, true, 2}}) {
        SCOPED_TRACE(::testing::Message() << "rank " << c.rank << " row " << c.row);
        g_rank = c.rank;
        GiantRecord* g = armed_at_row(c.row);
        frames_until([&] { return g->step == 4; });
        // The frame that began the step fired the first pair.
        const std::vector<std::pair<int, size_t>> pairs = volleys(0, 2 * c.interval);
        ASSERT_EQ(pairs.size(), 2u);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(pairs[k].first, (k + 1) * c.interval - 1);
            EXPECT_EQ(pairs[k].second, 2u) << "a pair each time";
        }
        const std::vector<ShotRecord*> all = shots(0);
        EXPECT_EQ(u16(all[all.size() - 2]->angle - all.back()->angle), 2048) << "the pair's two directions";
        EXPECT_EQ(all.back()->speed, g_shot_speeds.rows[c.rank >> 4][c.speed_class]);
        EXPECT_EQ(shots(4).empty(), !c.spread);
        g->header.state = giant_state_end;
        frame(2);
    }
}

TEST_F(GiantPhases, TheSweepsCircleOppositeWaysOnTheirCircle) {
    struct Case {
        i16 row;
        int turn;  // of the circling phase, each frame
    };
    for (const Case& c : {Case{2, -158}, Case{4, 158}}) {
        GiantRecord* g = armed_at_row(c.row);
        frame();
        const i16 phase = g->phase_speed;
        const i32 x = g->w1;
        frame(20);
        EXPECT_EQ(i16(g->phase_speed - phase), i16(20 * c.turn));
        // The target lies on the circle of radius 24,576 about (camera x, 12,288).
        const double r = std::hypot(double(g->w1), double(g->w2 - 12288));
        EXPECT_NEAR(r, 24576, 64);
        EXPECT_EQ(g->w1 > x, c.turn < 0) << "side 0 circles to the right, side 1 to the left";
        g->header.state = giant_state_end;
        frame(2);
    }
}

TEST_F(GiantPhases, AnOpenArmFiresOneClawShotBelowRank64AndTwoFromIt) {
    struct Case {
        i16 rank;
        size_t shots;
    };
    for (const Case& c : {Case{0, 1}, Case{63, 1}, Case{64, 2}, Case{128, 2}}) {
        g_rank = c.rank;
        GiantRecord* g = armed_at_row(2);  // a sweep: the arms run beside it
        frame();
        g->arm_state[0] = 5;  // arrived: the claws open, fire and close
        const size_t before = shots(2).size();
        std::vector<int> fired;  // the frames with a new claw shot
        int f = 0;
        ASSERT_TRUE(KindHarness::frames_until("the claws closing", 100, [&] { return g->arm_state[0] == 10; }, [&] {
            const size_t n = shots(2).size();
            frame();
            if (shots(2).size() > n) fired.push_back(f);
            ++f;
        })) << c.rank;
        EXPECT_EQ(shots(2).size() - before, c.shots) << c.rank;
        if (fired.size() == 2) {
            EXPECT_EQ(fired[1] - fired[0], 15) << "a claw shot every 15 frames";
        }
        g->header.state = giant_state_end;
        frame(2);
    }
}

// An open arm aims at the ship: its claw shot flies toward the ship
// wherever the ship is, and the arm turns to face it.
TEST_F(GiantPhases, AnOpenArmAimsItsClawShotAtTheShip) {
    for (const auto& [px, py] : {std::pair<i32, i32>{-40000, 4000}, {40000, 36000}, {0, -30000}}) {
        SCOPED_TRACE(::testing::Message() << "boss-class enemy's arm, the ship at " << px << ", " << py);
        GiantRecord* g = armed_at_row(2);
        frame();
        player_at(px, py);
        g->arm_state[0] = 5;  // arrived: the claws open, fire and close
        const std::vector<ShotRecord*> before = shots(2);
        ShotRecord* claw = nullptr;
        ASSERT_TRUE(test_support::wait_for(
            "the arm's claw shot", 40,
            [&] {
                for (ShotRecord* s : shots(2))
                    if (std::find(before.begin(), before.end(), s) == before.end()) claw = s;
                return claw != nullptr;
            },
            [&] { frame(); }));
        const double to_ship = std::atan2(double(py - claw->position[1]), double(px - claw->position[0]));
        const double flies = claw->angle * 2 * M_PI / 65536;  // its heading
        EXPECT_NEAR(std::remainder(flies - to_ship, 2 * M_PI), 0.0, 0.02) << "the shot flies at the ship";
        frame(12);
        const double faces = g->arm_pose[0].az * 2 * M_PI / 65536;
        EXPECT_NEAR(std::remainder(faces - std::atan2(double(py - g->arm_pose[0].y), double(px - g->arm_pose[0].x)),
                                   2 * M_PI),
                    0.0, 0.35)
            << "the arm turns to the ship";
        clear_ordering_tables();
        frame();
        EXPECT_GT(packets_linked(g->models[0], g_packet_buffer_index ^ 1), 0u) << "the body is drawn";
        g->header.state = giant_state_end;
        frame(2);
    }
}

TEST_F(GiantPhases, TheFigureCrossesToTheOtherSideDippingHalfway) {
    struct Case {
        i32 camera;  // the giant starts left of the camera x, or right of it
        i32 across;
    };
    g_rank = 0;  // a claw pair every 32 frames
    for (const Case& c : {Case{20000, 53248}, Case{-20000, -53248}}) {
        follow_x(c.camera);
        GiantRecord* g = armed_at_row(9);
        frames_until([&] { return g->step == 3; });
        const i32 x0 = g->w1, y0 = g->w2;
        const std::vector<ShotRecord*> earlier = shots(2);
        std::vector<std::pair<int, size_t>> claws = volleys(2, 1);
        // Each claw fires a pair turned 12,288 and 20,480 from the facing.
        std::set<u16> angles;
        for (const ShotRecord* shot : shots(2))
            if (std::find(earlier.begin(), earlier.end(), shot) == earlier.end()) angles.insert(shot->angle);
        ASSERT_EQ(angles.size(), 2u);
        EXPECT_EQ(std::abs(i16(u16(*angles.rbegin() - *angles.begin()))), 8192);
        for (const auto& [f, n] : volleys(2, 59)) claws.push_back({f + 1, n});
        EXPECT_NEAR(g->header.position[1], y0 - 12288, 16) << "the dip halfway";
        ASSERT_GE(claws.size(), 2u);
        EXPECT_EQ(claws[1].first - claws[0].first, 32);
        EXPECT_EQ(claws[0].second, 4u) << "a pair from each claw";
        frame(61);
        EXPECT_EQ(g->step, 4);
        EXPECT_NEAR(g->header.position[0], x0 + c.across, 16);
        EXPECT_EQ(g->header.position[1], y0);
        g->header.state = giant_state_end;
        frame(2);
    }
    follow_x(0);
}

TEST_F(GiantPhases, AnOrbitTurnsByTheSideOfThePlayerItStartsFrom) {
    struct Case {
        u32 parameter;  // 0x101: table 1, the orbit's steps 4 (row 1) and 7 (row 3); 0x102: 5 and 6
        i16 row;
        i32 px, py;  // the player, seen from the giant
        i16 speed;
    };
    const Case cases[] = {
        {0x101, 1, 20000, 0, -3840}, {0x101, 1, -20000, 0, 3840}, {0x101, 1, 0, 20000, -3840},
        {0x102, 1, 20000, 0, -3840}, {0x102, 1, 0, 20000, 3840},  {0x102, 3, 0, 20000, -3840},
        {0x101, 3, 20000, 0, -3840}, {0x101, 3, 0, 20000, 3840},
    };
    for (const Case& c : cases) {
        GiantRecord* g = giant(c.parameter);
        g->phase_index = c.row;
        g->header.state = giant_phase_next;
        player_at(g->header.position[0] + c.px, g->header.position[1] + c.py);
        frame();
        EXPECT_EQ(g->phase_speed, c.speed) << c.parameter << " row " << c.row << " " << c.px << " " << c.py;
        EXPECT_EQ(g->w1, c.row == 1 ? 65536 : 45056) << "the orbit's radius";
        g->header.state = giant_state_end;
        frame(2);
    }
    player_at(0, 0);
}

TEST_F(GiantPhases, TheExitFliesOffBackwardsFasterEachFrame) {
    GiantRecord* g = armed_at_row(10);
    frames_until([&] { return g->step == 2; });
    screen_at(&g->target, 0, 0);
    const i32 x0 = g->header.position[0], y0 = g->header.position[1];
    frame();
    const i32 x1 = g->header.position[0], y1 = g->header.position[1];
    frame();
    const double first = std::hypot(double(x1 - x0), double(y1 - y0));
    const double second = std::hypot(double(g->header.position[0] - x1), double(g->header.position[1] - y1));
    EXPECT_NEAR(first, 288, 2) << "W3 starts at 288 and grows by 4,224 / 4,096 a frame";
    EXPECT_NEAR(second / first, 4224 / 4096.0, 0.01);
    // Along the back: away from where the front (facing + a quarter turn) points.
    const i32 away = fixed_atan2(y1 - y0, x1 - x0) * 16;
    EXPECT_NEAR(i16(u16(away - (g->header.angles[2] - 16384))), 0, 64);
    screen_at(&g->target, 300, 0);
    frame();
    EXPECT_EQ(g->header.state, giant_state_end) << "off the screen it escapes";
}

TEST_F(GiantPhases, AnArmFliesToARandomPointOnTheScreenThenOpens) {
    GiantRecord* g = armed_at_row(2);
    frame();
    // Attached, the arm's pose follows its node (where the last frame drew it).
    const CoordNode& node = g->nodes[4];
    const i32 x = node.world.t[0] * 32, y = node.world.t[1] * 32;
    frame();
    EXPECT_EQ(g->arm_pose[0].x, x);
    EXPECT_EQ(g->arm_pose[0].y, y);
    for (int trip = 0; trip < 3; ++trip) {
        g->arm_state[0] = 3;
        frame();
        ASSERT_EQ(g->arm_state[0], 4);
        const i32 gx = g->arm_goal[0][0], gy = g->arm_goal[0][1];
        EXPECT_TRUE(gx >= -49152 && gx < 49152) << gx;
        EXPECT_TRUE(gy >= 16384 && gy < 40960) << gy;
        frames_until([&] { return g->arm_state[0] != 4; }, 400);
        EXPECT_EQ(g->arm_pose[0].x, gx);
        EXPECT_EQ(g->arm_pose[0].y, gy);
        frame();
        EXPECT_EQ(g->arm_state[0], 6) << "arrived, the claws open";
    }
}

TEST_F(GiantPhases, BurstKindZeroFillsTwoJitteredFansEitherSideOfTheMouth) {
    g_rank = 128;  // four shots a fan: 2,048 apart
    g_game_mode = 1;
    g_players[0].body_hit = 1;
    const u16 row1 = u16(stage_type_id(1));
    GiantRecord* g = giant(0x002);
    frames_until([&] { return g->phase_index == 3; });
    ASSERT_EQ(shots(row1).size(), 1u);
    const u16 d = shots(row1)[0]->angle;
    std::vector<i32> offsets;
    for (const ShotRecord* shot : shots(0)) offsets.push_back(i16(u16(shot->angle - d)));
    std::sort(offsets.begin(), offsets.end());
    ASSERT_EQ(offsets.size(), 8u);
    const i32 expected[8] = {-8192, -6144, -4096, -2048, 2048, 4096, 6144, 8192};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(offsets[k], expected[k], 512) << k;
    g_game_mode = 0;
}

TEST_F(GiantPhases, EachBurstKindFiresItsVolley) {
    struct Case {
        u32 parameter;
        size_t plain, row1, row2;
    };
    g_rank = 0;         // fans of one shot, one triple
    g_game_mode = 1;    // the hover stays on the screen
    g_players[0].body_hit = 1;
    const u16 row1 = u16(stage_type_id(1)), row2 = u16(stage_type_id(2));
    for (const Case& c : {Case{0x002, 2, 1, 0}, Case{0x102, 3, 1, 0}, Case{0x202, 0, 0, 1}, Case{0x302, 15, 1, 0}}) {
        GiantRecord* g = giant(c.parameter);
        const size_t plain = shots(0).size(), r1 = shots(row1).size(), r2 = shots(row2).size();
        frames_until([&] { return g->phase_index == 3; });  // the first throw has burst
        EXPECT_NE(g->part_kind[39], kGiantAbsent) << "the mouth opened after the entrance";
        EXPECT_EQ(shots(0).size() - plain, c.plain) << c.parameter;
        EXPECT_EQ(shots(row1).size() - r1, c.row1) << c.parameter;
        EXPECT_EQ(shots(row2).size() - r2, c.row2) << c.parameter;
        g->header.state = giant_state_end;
        frame(2);
    }
    g_game_mode = 0;
}

TEST_F(Giant, AnimationsHaveTheirTrackCountsAndEndFrames) {
    struct Case {
        GiantAnimation a;
        u16 tracks;
        i16 end;
    } cases[] = {{kAnimTransform, 28, 80},      {kAnimArm0Launch, 28, 45}, {kAnimArm1Launch, 28, 45},
                 {kAnimArmsForward, 32, 110},   {kAnimSide0Raise, 28, 15}, {kAnimSide1Raise, 28, 15},
                 {kAnimBurstTransform, 33, 80}, {kAnimMouth, 33, 48},      {kAnimThrow, 33, 49}};
    for (const Case& c : cases) {
        EXPECT_EQ(giant_keyframes(c.a).track_count, c.tracks) << c.a;
        EXPECT_EQ(giant_keyframes(c.a).end_frame, c.end) << c.a;
    }
}

TEST_F(Giant, TheArmedProgrammeRunsToItsEnd) {
    g_players[0].body_hit = 1;
    auto* g = giant(kPuffs);
    // Whatever happens, the enemy leaves or dies within its programme.
    EXPECT_TRUE(KindHarness::frames_until("the programme's end", 6000,
                                          [&] { return !alive(g) || g->header.state == nullptr; }, [&] {
                                              screen_at(&g->target, 0, 0);
                                              if (g->header.state == giant_state_exit && g->step == 2)
                                                  screen_at(&g->target, 300, 0);
                                              frame();
                                          }));
}

TEST_F(Giant, TheBurstProgrammeRunsToItsEnd) {
    g_players[0].body_hit = 1;
    auto* g = giant(0x102);
    EXPECT_TRUE(KindHarness::frames_until("the programme's end", 6000,
                                          [&] { return !alive(g) || g->header.state == nullptr; }, [&] {
                                              screen_at(&g->target, 0, 0);
                                              if (g->phase_index >= 6 && g->step == 2) screen_at(&g->target, 300, 0);
                                              frame();
                                          }));
}

}  // namespace
