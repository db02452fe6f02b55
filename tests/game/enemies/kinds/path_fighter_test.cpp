// The path fighter squad of stage 6: its launcher, speed profile and chase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include "game/enemies/kinds/path_fighter.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/motion.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/transform.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"

namespace {

constexpr ScriptStep kChaseOnly[] = {script_step(path_step_chase)};
StepScriptWords<kChaseOnly> g_chase_only;
constexpr ScriptStep kDropOnly[] = {script_step(path_step_drop, 0x4000)};
StepScriptWords<kDropOnly> g_drop_only;

// One flight step at a time, from a place in play space (the harness
// camera maps the world onto it one to one); the script then ends.
constexpr ScriptStep place(i32 x, i32 y, i32 z) { return script_step(path_step_place, x, y, z, 0, 0, 0); }
constexpr ScriptStep kMove[] = {place(0, 0, -8000), script_step(path_step_bias, -35),
                                script_step(path_step_move, 40960, -20480, 2048, 3, 6)};
constexpr ScriptStep kDrop[] = {place(1000, 2000, -3000000), script_step(path_step_drop, 0x4000)};
constexpr ScriptStep kStation[] = {place(30000, -20000, -40000), script_step(path_step_station, 2, 2048, 5, 20)};
constexpr ScriptStep kApproach[] = {place(-61440, 81920, -40000), script_step(path_step_approach, 5, 1792, 12, 33)};
constexpr ScriptStep kLeave[] = {place(0, 0, 0), script_step(path_step_leave, 3)};
StepScriptWords<kMove> g_move;
StepScriptWords<kDrop> g_drop;
StepScriptWords<kStation> g_station;
StepScriptWords<kApproach> g_approach;
StepScriptWords<kLeave> g_leave;

class PathFighter : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        model_file(kPathRows[kPathStage6].model_file, 4, kPathRows[kPathStage6].clut);
        stage(kStage6);
        player_at(0, -60000);
    }
    static u32 fighter_type() { return kind_type_id(kPathRows[kPathStage6]); }
    static u32 launcher_type() { return kind_generator_id(kPathRows[kPathStage6]); }
    // A fighter in play space that starts the chase on its next run.
    PathFighterRecord* chaser() {
        auto* f = spawn<PathFighterRecord>(fighter_type(), {0, 20000, 0}, 0);
        frame();
        f->flags &= ~(kPathLight | kPathWorld);
        step_script_init(&f->cursor, g_chase_only.start());
        return f;
    }
    // A fighter of its launcher (the squad's x reference, its alive count
    // of one) that flies `script` from its next run, still in world and
    // light mode.
    PathFighterRecord* flyer(Fn32<StepFunction>* script, u32 parameter = 0) {
        auto* f = spawn<PathFighterRecord>(fighter_type(), {}, parameter);
        launcher_ = fake_owner<PathLauncherRecord>();
        launcher_->alive = 1;
        f->launcher = &launcher_->header;
        frame();
        step_script_init(&f->cursor, script);
        return f;
    }
    PathLauncherRecord* launcher_ = nullptr;
};

TEST_F(PathFighter, SpeedProfileTotalsAndPhases) {
    struct Case {
        i32 a, b, d, v;
        i32 total;
        std::vector<i32> phases;
        std::vector<i16> speeds;
    } cases[] = {
        {2, 2, 40, 4, 12, {1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 0}, {2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2, 0, 0}},
        {3, 3, 6, 4, 6, {1, 1, 1, 3, 3, 3, 0}, {1, 2, 3, 2, 1, 0, 0}},  // too short to cruise
        {2, 2, 40, 0, 4, {1, 1, 3, 3, 0}, {0, 0, 0, 0, 0}},             // no top speed: no division
        {0, 0, 40, 4, 10, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SpeedProfile p{};
        EXPECT_EQ(speed_profile_init(c.a, c.b, c.d, c.v, &p), c.total) << c.a << " " << c.v;
        std::vector<i32> phases;
        std::vector<i16> speeds;
        for (size_t i = 0; i < c.phases.size(); ++i) {
            phases.push_back(speed_profile_step(&p));
            speeds.push_back(p.speed);
        }
        EXPECT_EQ(phases, c.phases) << c.a << " " << c.v;
        EXPECT_EQ(speeds, c.speeds) << c.a << " " << c.v;
    }
}

TEST_F(PathFighter, LauncherReleasesFiveThenTwoTheNibbleOnlyWhereBothCarryIt) {
    for (u32 nibble : {0u, 0xF0000000u}) {
        stage(kStage6);
        auto* l = spawn<PathLauncherRecord>(launcher_type(), {}, nibble, 1);
        frame();
        std::vector<u32> parameters;
        for (EnemyRecord* e : enemies(fighter_type())) parameters.push_back(e->parameter);
        std::sort(parameters.begin(), parameters.end(), [](u32 a, u32 b) { return (a & 15) < (b & 15); });
        EXPECT_EQ(parameters, (std::vector<u32>{1, 2, 3, 4 | nibble, 5})) << nibble;
        frame(119);
        EXPECT_EQ(enemies(fighter_type()).size(), 5u);
        frame();
        EXPECT_EQ(enemies(fighter_type()).size(), 7u);
        EXPECT_EQ(l->alive, 7);
        EXPECT_TRUE(l->header.state == path_launcher_wait);
    }
}

TEST_F(PathFighter, TheSquadSharesOneXReference) {
    spawn(launcher_type(), {}, 0, 1);
    frame();
    std::vector<EnemyRecord*> squad = enemies(fighter_type());
    ASSERT_EQ(squad.size(), 5u);
    follow_x(3001);
    EXPECT_EQ(path_fighter_x_reference(reinterpret_cast<PathFighterRecord*>(squad[0])), 1500);
    follow_x(9000);
    for (EnemyRecord* e : squad) EXPECT_EQ(path_fighter_x_reference(reinterpret_cast<PathFighterRecord*>(e)), 1500);
}

// The chase counts only frames with the wings open: 90 at rank 0, 98 at
// 128; a shot at player 1 every 33, 25, 23 or 18 of them at rank 0, 64,
// 128, 256, at the speed of class 5 or 6. Its count starts afresh, whatever
// the step before left in the step's locals.
TEST_F(PathFighter, ChaseLengthAndShotsByRank) {
    struct Case {
        u16 rank;
        i32 counted, every;
        size_t shots;
    } cases[] = {{0, 90, 33, 2}, {64, 94, 25, 3}, {128, 98, 23, 4}, {256, 105, 18, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        stage(kStage6);
        player_at(0, -60000);
        g_rank = c.rank;
        auto* f = chaser();
        f->step.frame = 50;  // as an approach leaves it
        i32 closed = 0;
        std::vector<i32> fired;
        const auto chase_frame = [&](bool first) {
            if (!(f->flags & kPathWingsOpen) && !first) {
                ++closed;
                EXPECT_EQ(f->step.frame, 0);
            }
            const size_t before = shots(0).size();
            frame();
            if (shots(0).size() > before) fired.push_back(f->step.frame);
        };
        chase_frame(true);
        ASSERT_TRUE(frames_until("the script's end", 399, [&] { return !f->cursor.step; }, [&] { chase_frame(false); }));
        EXPECT_GT(closed, 1);  // the wings took their time
        EXPECT_EQ(f->step.frame, c.counted + 1);  // the frame past the last ends it
        ASSERT_EQ(fired.size(), c.shots);
        for (size_t k = 0; k < fired.size(); ++k) EXPECT_EQ(fired[k], c.every * i32(k + 1));
        const i16* speeds = g_shot_speeds.rows[c.rank >> 4];
        for (ShotRecord* s : shots(0)) EXPECT_TRUE(s->speed == speeds[5] || s->speed == speeds[6]) << s->speed;
    }
}

// Over the chase it levels out onto the plane (snapping to it once the
// climb is below 20 a frame), brakes by sixteenths and turns its nose to
// player 1.
TEST_F(PathFighter, TheChaseLevelsOutBrakesAndTurnsToThePlayer) {
    auto* f = chaser();
    f->header.position[2] = -8000;
    f->header.velocity[0] = 640;
    f->header.velocity[1] = -320;
    f->header.angles[1] = u16(-3640);
    frame();
    EXPECT_EQ(f->header.velocity[2], 400);  // 8,000 / 20
    EXPECT_EQ(f->header.position[2], -8000 + 400);
    EXPECT_EQ(f->header.position[0], 600);
    EXPECT_EQ(f->header.position[1], 20000 - 300);
    EXPECT_LT(i16(f->header.angles[2]), 0) << "turning toward the player";
    EXPECT_GE(i16(f->header.angles[2]), -0x300) << "at a limited rate";
    ASSERT_TRUE(frames_until("the script's end", 400, [&] { return !f->cursor.step; }));
    EXPECT_EQ(f->header.position[2], 0);
    EXPECT_EQ(f->header.angles[1], 0);
    const double toward = std::atan2(-60000.0 - 20000.0, 0.0 - f->header.position[0]) * 32768 / std::numbers::pi;
    EXPECT_NEAR(i16(f->header.angles[2]), toward, 160) << "facing the player below";
    EXPECT_GT(f->header.position[0], 8000);
    EXPECT_LT(f->header.velocity[0], 40);
    EXPECT_GT(f->header.velocity[1], -20);
}

TEST_F(PathFighter, NoChaseShotInAFrameItWasHit) {
    g_rank = 0;
    auto* f = chaser();
    ASSERT_TRUE(frames_until("the chase's frame 32", 400, [&] { return f->step.frame >= 32; }));
    ASSERT_EQ(f->step.frame, 32);
    shot_hit(&f->shape, 1);
    frame();
    EXPECT_TRUE(shots(0).empty());
    EXPECT_EQ(f->target.hit_points, kPathHitPoints - 1);
}

TEST_F(PathFighter, ScriptsPastTheTableAndOtherStagesEndUncounted) {
    auto* f = spawn(fighter_type(), {}, 8);
    frame();
    EXPECT_FALSE(alive(f));
    g_stage_id = kStage5;
    auto* l = spawn(launcher_type(), {}, 0, 1);
    frame();
    EXPECT_FALSE(alive(l));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

// A move glides toward its point, the velocity easing in by eighths, and
// ends short of it still gliding on; the depth bias is 0 from its frame A
// to before its frame B.
TEST_F(PathFighter, MoveGlidesTowardItsPointClearingTheBiasBetweenItsFrames) {
    auto* f = flyer(g_move.start());
    std::vector<i16> biases;
    ASSERT_TRUE(frames_until("the move's end", 100, [&] { return !biases.empty() && !f->cursor.step; }, [&] {
        frame();
        biases.push_back(f->bias);
    }));
    EXPECT_EQ(std::vector<i16>(biases.begin(), biases.begin() + 8), (std::vector<i16>{-35, -35, -35, 0, 0, 0, -35, -35}));
    const i32* p = f->header.position;
    EXPECT_GT(p[0], 40960 * 3 / 4);
    EXPECT_LT(p[0], 40960);
    EXPECT_NEAR(p[1], -p[0] / 2, 128);  // along the line to (40,960, -20,480)
    EXPECT_EQ(p[2], -8000);
    EXPECT_GT(f->header.velocity[0], 0) << "still gliding on";
}

// The drop falls two thirds of the way to the camera's height in 60
// frames; the models appear and it turns to the heading it was given.
TEST_F(PathFighter, DropFallsTwoThirdsOfTheWayToTheCameraInSixtyFrames) {
    g_camera_state.position[2] = 600000;
    auto* f = flyer(g_drop.start());
    frame();
    EXPECT_EQ(f->flags & (kPathLight | kPathWorld), kPathWorld);
    EXPECT_EQ(f->header.angles[2], 0x4000);
    EXPECT_EQ(f->header.angles[1], 0xF8E4);
    frame(58);
    EXPECT_NE(f->cursor.step, nullptr);
    frame();
    EXPECT_EQ(f->cursor.step, nullptr);
    EXPECT_NEAR(f->header.position[2], -3000000 + 3600000 * 2 / 3, 8);
    EXPECT_EQ(f->header.position[0], 1000);
    EXPECT_EQ(f->header.position[1], 2000);
}

// The station step leaves the world for play space and flies to its row
// on the squad's arc (x from the shared reference), its height run down
// to the plane over the flight, turning to face player 1.
TEST_F(PathFighter, StationFliesToItsRowOnTheArc) {
    follow_x(-40000);  // the squad's reference: -20,000
    auto* f = flyer(g_station.start());
    frame();
    EXPECT_EQ(f->flags & kPathWorld, 0u);
    ASSERT_TRUE(frames_until("the script's end", 200, [&] { return !f->cursor.step; }));
    EXPECT_NEAR(f->header.position[0], -20000 - 24149, 2048);  // within a frame at top speed
    EXPECT_NEAR(f->header.position[1], 24064, 2048);
    EXPECT_NEAR(f->header.position[2], 0, 256);
    EXPECT_EQ(f->header.velocity[0], 0);
    EXPECT_EQ(f->header.velocity[1], 0);
    EXPECT_LT(i16(f->header.angles[2]), -0x2000) << "turned toward the player below";
    EXPECT_LT(i16(f->header.angles[1]), -0x800) << "pitched toward the station pitch";
}

// The approach waits its delay in place, sinking by 1/divisor of its
// height every frame (the last included), then flies to its row; the
// speed steps truncate, so it overshoots a little. (Positions in play space
// are whole geometry units: multiples of 32.)
TEST_F(PathFighter, ApproachWaitsItsDelaySinkingThenFliesToItsRow) {
    follow_x(-40000);
    auto* f = flyer(g_approach.start());
    i32 height = -40000;
    int n = 0;
    ASSERT_TRUE(frames_until("the approach's end", 300, [&] { return n > 0 && !f->cursor.step; }, [&] {
        frame();
        height -= height / 33;
        ASSERT_EQ(f->header.position[2], height) << n;
        if (n < 12) {
            ASSERT_EQ(f->header.position[0], -61440) << n;
            ASSERT_EQ(f->header.position[1], 81920) << n;
        }
        ++n;
    }));
    EXPECT_EQ(f->flags & (kPathLight | kPathWorld), 0u);
    EXPECT_NEAR(f->header.position[0], -20000 + 24149, 6000);
    EXPECT_NEAR(f->header.position[1], 24064, 6000);
}

// The leave step never ends: the fighter flies off along its row's leave
// direction until its screen point is out of bounds, and only then is it
// counted escaped, freed and given back to its launcher.
TEST_F(PathFighter, LeavesAlongItsRowUntilOffScreenThenIsFreed) {
    const int live = test_support::g_alloc_live;
    auto* f = flyer(g_leave.start());
    EXPECT_EQ(test_support::g_alloc_live, live + 4);
    f->flags |= kPathWingsOpen;  // as the chase left them
    f->parts[1].angles[1] = 0x1555;
    f->parts[2].angles[1] = 0xEAAB;
    frame();
    EXPECT_NE(f->flags & kPathLeaving, 0u);
    const i16 away = i16(27306 + 32768);  // row 3's direction, turned about
    EXPECT_LT(std::abs(i16(f->header.angles[2])), 0x800) << "it turns at a limited rate";
    EXPECT_NE(f->header.angles[2], 0);
    int n = 0;
    ASSERT_TRUE(frames_until("its leave", 200, [&] { return f->header.state != path_fighter_run; }, [&] {
        frame();
        ++n;
    }));
    EXPECT_GT(n, 20);
    EXPECT_NEAR(i16(f->header.angles[2]), away, 0x800);
    EXPECT_LT(i16(f->header.angles[1]), -2000) << "pitched toward the station pitch";
    EXPECT_EQ(f->flags & kPathWingsOpen, 0u) << "its wings folded";
    EXPECT_EQ(f->parts[1].angles[1], 0);
    EXPECT_EQ(f->parts[2].angles[1], 0);
    EXPECT_LT(f->header.position[0], -184 * 256);  // row 3 leaves up and to the left
    EXPECT_GT(f->header.position[1], 0);
    EXPECT_EQ(g_enemy_tallies.escaped, 1);
    EXPECT_EQ(launcher_->alive, 1);
    frame(2);
    EXPECT_FALSE(alive(f));
    EXPECT_EQ(launcher_->alive, 0);
    EXPECT_EQ(test_support::g_alloc_live, live);
}

// Killed still in the world, it explodes where it is (effects flagged as
// already in the world) and drops its item through the camera; killed in
// play space, both go the other way. Either way it is freed two frames on.
TEST_F(PathFighter, AKillExplodesAndDropsWhereItFlies) {
    struct Case {
        bool world, lock;
        u16 effect;
    } cases[] = {{true, true, kEffectExplosionSprite2}, {false, false, kEffectExplosionSprite1b}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.world);
        stage(kStage6);
        const int live = test_support::g_alloc_live;
        const i64 score = g_players[0].score;
        g_camera_matrix.t[0] = 100;          // world to camera: x + 3,200
        g_camera_state.rotation = g_identity_matrix;
        g_camera_state.rotation.t[0] = -100; // and back
        auto* f = flyer(step_script_empty(), 0x10000000);
        f->header.position[0] = 6400;
        if (!c.world) f->flags &= ~kPathWorld;
        if (c.lock) {
            lock_hit(&f->target, kPathHitPoints + 1);
        } else {
            shot_hit(&f->shape, kPathHitPoints);  // down to 0: still flying
            frame();
            ASSERT_EQ(f->header.state, path_fighter_run);
            shot_hit(&f->shape, 1);
        }
        frame();
        EXPECT_EQ(g_enemy_tallies.destroyed_by_locks, c.lock ? 1 : 0);
        EXPECT_EQ(g_enemy_tallies.destroyed_by_shots, c.lock ? 0 : 1);
        if (!c.lock) {
            EXPECT_EQ(g_players[0].score, score + 200) << "an item carrier scores double";
        }
        std::vector<EffectRecord*> blast = effects(c.effect);
        ASSERT_EQ(blast.size(), 1u);
        EXPECT_EQ(blast[0]->position[0], c.world ? 6400 : 3200);
        EXPECT_NE(blast[0]->flags & 1, 0);
        ASSERT_EQ(items().size(), 1u);
        EXPECT_EQ(items()[0].position.x, c.world ? 9600 : 6400);
        frame(2);
        EXPECT_FALSE(alive(f));
        EXPECT_EQ(launcher_->alive, 0);
        EXPECT_EQ(test_support::g_alloc_live, live);
        item_pool_init();
        g_enemy_tallies = {};
    }
}

// A fighter placed at its world height far below the camera: a third of a
// 21,800,319-unit climb makes the acceleration's product and the height
// accumulator pass 32 bits. It comes up two thirds of the way (q =
// 14,533,546), climbing ever slower, in 60 frames.
TEST_F(PathFighter, ADropFarBelowTheCameraComesTwoThirdsOfTheWay) {
    auto* f = spawn<PathFighterRecord>(fighter_type(), {0, 20000, 0}, 0);
    frame();
    constexpr i32 kStart = -21790720;
    f->header.position[2] = kStart;
    g_camera_state.position[2] = kStart + 21800319;
    step_script_init(&f->cursor, g_drop_only.start());
    std::vector<i32> heights;
    ASSERT_TRUE(frames_until("the drop's end", 100, [&] { return !heights.empty() && !f->cursor.step; }, [&] {
        frame();
        heights.push_back(f->header.position[2]);
    }));
    ASSERT_EQ(heights.size(), 60u);
    EXPECT_EQ(f->step.acceleration, -2066993);
    EXPECT_EQ(heights.back(), kStart + 14533544);
    EXPECT_EQ(f->header.velocity[2], 4037);
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
    EXPECT_GT(heights[1] - heights[0], heights[59] - heights[58]);
}

}  // namespace
