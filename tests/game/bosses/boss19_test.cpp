// The stage-19 boss: its spline and flight points, its task's start, the
// assault's interval, where the core can be hurt, the beams' width, and both
// ends of the final phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/bosses/stage19/boss19.h"
#include "game/bosses/stage19/s19_effects.h"
#include "game/render/camera.h"
#include "game/render/projection.h"
#include "game/enemies/boss_parts/ring_turret.h"
#include "game/enemies/boss_parts/satellite.h"
#include "game/enemies/shots/boss_beam.h"
#include "game/frontend/records.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/music.h"
#include "game/runtime/random.h"
#include "game/runtime/records.h"
#include "game/runtime/task.h"
#include "game/scene/tunnel.h"
#include "host/debug.h"
#include "tests/support/boss_harness.h"
#include "tests/support/target_checks.h"
#include "tests/support/boss_objects_fixture.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/bounded_wait.h"

namespace {

class Boss19Test : public test_support::BossHarness {
protected:
    void SetUp() override {
        BossHarness::SetUp();
        stage(kStage19);
        file_bytes(kBoss19ModelFile, test_support::boss19_fight_file());
        g_ending_request = 0;
        g_players[0].score = 0;
    }
    void TearDown() override {
        g_ending_request = 0;
        g_players_targetable = 0;
        g_stage19_yaw_offset = 0;
        BossHarness::TearDown();
    }
    Boss19Work* start(BossState* state = nullptr) {
        b = start_boss<Boss19Work>({g_boss19_task_row, boss19_release}, state);
        return b;
    }
    Boss19Part& core() { return b->parts[kB19PartCore]; }
    // A lock-on hit (or another weapon's, killer 0) that the next frame
    // reads.
    void core_hit(i32 damage, u8 killer = 0x04) {
        core().target.damage = damage;
        core().target.frame_flags = killer;
    }
    i32 busy_beams() {
        i32 n = 0;
        for (i32 i = 0; i < kBoss19Slots; ++i)
            n += b->commands.array()->slot(i)->handler.get() == boss19_beam_step ? 1 : 0;
        return n;
    }

    Boss19Work* b = nullptr;
};

TEST_F(Boss19Test, SplineWeights) {
    struct Case {
        i32 t, basis;
        i32 w[4];
    } cases[] = {
        {0, 2, {682, 2730, 682, 0}},
        {2048, 2, {85, 1962, 1962, 85}},
        {4095, 2, {0, 682, 2730, 682}},
        {0, 0, {4096, 0, 0, 0}},
        {0, 1, {1024, 2389, 682, 0}},
        // Bases 3 and 4 are bases 1 and 0 mirrored.
        {4096, 3, {0, 682, 2389, 1024}},
        {4096, 4, {0, 0, 0, 4096}},
        // A quarter and three quarters into the segment, every basis: (1 - t)^3,
        // t^3 and t^2 terms cubed and squared in 12-bit steps, each division
        // truncated.
        {1024, 0, {1728, 2032, 326, 10}},
        {3072, 0, {64, 1872, 1872, 288}},
        {1024, 1, {432, 2362, 1290, 10}},
        {3072, 1, {16, 1285, 2506, 288}},
        {1024, 2, {288, 2506, 1290, 10}},
        {3072, 2, {10, 1290, 2506, 288}},
        {1024, 3, {288, 2506, 1285, 16}},
        {3072, 3, {10, 1290, 2362, 432}},
        {1024, 4, {288, 1872, 1872, 64}},
        {3072, 4, {10, 326, 2032, 1728}},
    };
    for (const Case& c : cases) {
        i32 w[4];
        boss19_spline_weights(c.t, w, c.basis);
        for (i32 i = 0; i < 4; ++i) EXPECT_EQ(w[i], c.w[i]) << "t " << c.t << " basis " << c.basis << " w" << i;
    }
    // Four equal points stay where they are (within the weights' rounding).
    const i32 column[12] = {65536, 0, 0, 65536, 0, 0, 65536, 0, 0, 65536, 0, 0};
    i32 w[4];
    boss19_spline_weights(0, w, 2);
    EXPECT_NEAR(boss19_spline_eval(column, w), 65536, 64);
    // Along one segment of four different points (one coordinate, every
    // third word): each point over 256 rounded down, weighed, the sum over
    // 16 rounded down.
    const i32 points[12] = {-81921, 1, 2, 41729, 3, 4, -122881, 5, 6, 20480, 7, 8};
    const struct {
        i32 t, at;
    } along[] = {{0, -6374}, {1024, -18979}, {2048, -40276}, {3072, -60956}};
    for (const auto& a : along) {
        boss19_spline_weights(a.t, w, 2);
        EXPECT_EQ(boss19_spline_eval(points, w), a.at) << "t " << a.t;
    }
}

TEST_F(Boss19Test, TheAssaultIntervalShrinksFrom30To4) {
    struct Case {
        i32 c, t;
    } cases[] = {{110, 30}, {111, 30}, {124, 30}, {125, 29}, {305, 17}, {499, 4}};
    for (const Case& k : cases) EXPECT_EQ(boss19_assault_interval(k.c), k.t) << k.c;
    // Two shots leave whenever the count passes the interval.
    ASSERT_NE(start(boss19_state_assault_setup), nullptr);
    const u16 mine = u16(stage_type_id(kBoss19AssaultShotRow));
    run(111);
    EXPECT_EQ(b->phase_counter, 111);
    EXPECT_TRUE(shots(mine).empty());
    run(28);
    EXPECT_TRUE(shots(mine).empty()) << "a count of 29 is not past the interval";
    run();
    EXPECT_EQ(shots(mine).size(), 2u) << "at counter 139 the count of 30 passes the interval, 28 by then";
}

// The flight opens the halves 116 apart in 16 frames (and closes them as
// fast); the core's lock-on target rides on the boss, whose halves are drawn.
TEST_F(Boss19Test, TheHalvesOpenAroundTheCore) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    b->channels[kB19PosX].value = 1024 * 32, b->channels[kB19PosY].value = -512 * 32;  // off the origin
    run();  // frame 0 asks for the opening
    i32 frames = 1;
    ASSERT_TRUE(frames_until("the core open", 39, [&] { return b->opening.value >= 4096; }, [&] { run(), ++frames; }));
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(b->nodes[kB19HalfA].local.t[0], 116);
    EXPECT_EQ(b->nodes[kB19HalfB].local.t[0], -116);
    const LongVector& at = core().target_position;
    EXPECT_NEAR(at.x, b->head.position[0], 32);
    EXPECT_NEAR(at.y, b->head.position[1], 32);
    EXPECT_NEAR(at.z, b->head.position[2], 32);
    EXPECT_EQ(core().target.x, at.x) << "the lock-on target follows";
    EXPECT_EQ(core().target.y, at.y);
    // Both halves are drawn.
    clear_ordering_tables();
    run();
    for (i32 half : {kB19PartHalfA, kB19PartHalfB}) {
        ASSERT_NE(b->parts[half].instance.get(), nullptr);
        EXPECT_GT(packets_linked(*b->parts[half].instance, g_packet_buffer_index ^ 1), 0u) << half;
    }
    // And they close again as fast.
    b->opening.request = -1;
    frames = 0;
    ASSERT_TRUE(frames_until("the core closed", 40, [&] { return b->opening.value <= 0; }, [&] { run(), ++frames; }));
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(b->opening.mode, 0);
    EXPECT_EQ(b->nodes[kB19HalfA].local.t[0], 0);
    EXPECT_EQ(b->nodes[kB19HalfB].local.t[0], 0);
}

// What the boss sets up for its fight whatever the stage left: the camera
// pitched to look down on it, the stage not ending, no charges counted, the
// shots' collision point sizes, its start on screen row 0 at height -160, a
// white-centred glow, halves drawn turned on their nodes, the core's lock-on
// size, and pods linked to its root and shared block.
TEST_F(Boss19Test, TheBossSetsUpItsFightWhateverTheStageLeft) {
    const CameraState camera = g_camera_state;
    const CollisionPointSizes sizes = g_collision_point_sizes;
    g_collision_point_sizes = {};
    g_camera_state.eye_pitch = 0;
    g_camera_state.pitch_in_use = 448, g_camera_state.distance_in_use = 1408;  // a view that looks down
    g_stage_end_state = 1;
    g_s19_charge_counter = 5;
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(g_camera_state.eye_pitch, 448);
    EXPECT_EQ(g_stage_end_state, 0);
    EXPECT_EQ(g_s19_charge_counter, 0);
    i32 row0 = 0;
    EXPECT_TRUE(screen_row_to_playfield(0, -160, &row0));
    EXPECT_NE(row0, 0);
    EXPECT_EQ(b->channels[kB19PosY].value, row0 * 32);
    EXPECT_EQ(b->glow.colours[2], 0x38FFFFFFu) << "the glow's bright centre";
    EXPECT_EQ(b->glow.shape.width_bc, 128) << "it shines before its first pulse";
    for (i32 half : {kB19PartHalfA, kB19PartHalfB}) {
        EXPECT_EQ(b->parts[half].instance->node.get(), b->parts[half].node.get()) << "drawn on its own node";
        const Matrix& turn = b->parts[half].node->local;
        EXPECT_EQ(turn.m[0][0], 0) << "a quarter turn about z";
        EXPECT_EQ(std::abs(turn.m[1][0]), 4096);
        EXPECT_EQ(turn.m[2][2], 4096);
    }
    EXPECT_EQ(g_collision_point_sizes.coarse, 16);
    EXPECT_EQ(g_collision_point_sizes.fine, 8);
    EXPECT_EQ(core().target.radius, 16) << "the core's lock-on size";
    for (i32 n = 0; n < kBoss19Pods; ++n) {
        EXPECT_EQ(b->pods[n].parent.get(), &b->nodes[kB19Root].world) << n;
        EXPECT_EQ(b->pods[n].palette.get(), b->pod_shared) << n;
        EXPECT_EQ(b->pods[n].unit_index, n);
    }
    g_camera_state = camera;
    g_collision_point_sizes = sizes;
}

// Freed, the boss gives back every block it took: its record, its models,
// its glow and a ring it still turns.
TEST_F(Boss19Test, AFreedBossLeavesNoBlockBehind) {
    const auto blocks = [] { return test_support::g_alloc_live; };
    const i32 before = blocks();
    ASSERT_NE(start(), nullptr);
    ASSERT_NE(b->glow.instance.get(), nullptr);
    ASSERT_NE(boss19_ring_command(b, 768), nullptr) << "a ring still turning takes a block of its own";
    EXPECT_GT(blocks(), before + 2);
    stop();
    EXPECT_EQ(blocks(), before);
}

TEST_F(Boss19Test, TheDescentEndsInTheFlight) {
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(g_special_boss_flag, 0);
    run(20);
    EXPECT_EQ(b->opening.value, 0) << "closed on the way down";
    i32 came_down_to = 0;  // y
    run_until([&] {
        if (b->phase == kB19Flight) return true;
        came_down_to = b->head.position[1];
        return false;
    }, 600);
    EXPECT_NE(came_down_to, 0);
    EXPECT_NEAR(b->head.position[1], came_down_to, 512) << "the flight starts where the descent ended";
    EXPECT_EQ(g_special_boss_flag, 1) << "from the end of its entry";
    EXPECT_EQ(b->channels[kB19AngleZ].value, 0x80000) << "it turned a half turn on the way down";
    for (const SatelliteSlot& p : b->pods) EXPECT_NE(p.unit.get(), nullptr);
    EXPECT_EQ(g_stage19_yaw_offset, b->terrain.value * 256);
}

// The terrain under the boss slows to its start speed from the descent on
// and speeds up again in the final phase; the tunnel reads it every frame.
// The frame step never reports the fight over: the boss ends the stage
// itself.
TEST_F(Boss19Test, TheTerrainSpeedEasesToEachPhasesTarget) {
    for (BossState* state : {static_cast<BossState*>(nullptr), boss19_state_final_setup}) {
        ASSERT_NE(start(state), nullptr);
        const i32 target = state ? 65536 : -131072;
        run();
        EXPECT_NE(b->terrain.value, 0) << target;
        EXPECT_LT(std::abs(b->terrain.value), std::abs(target)) << "eased, not jumped";
        run_until([&] { return b->terrain.value == target; }, 400);
        EXPECT_EQ(g_stage19_yaw_offset, target * 256);
        EXPECT_FALSE(over());
        stop();
    }
}

// The pods' records by number, for the stage's effects: none past either
// end, none without a stage-19 boss in play.
TEST_F(Boss19Test, APodRecordIsFoundByItsNumber) {
    EXPECT_EQ(boss19_pod_record(0), nullptr) << "no boss yet";
    ASSERT_NE(start(), nullptr);
    struct Case {
        i32 n;
        SatelliteSlot* record;
    } cases[] = {{-1, nullptr}, {0, &b->pods[0]}, {kBoss19Pods - 1, &b->pods[kBoss19Pods - 1]}, {kBoss19Pods, nullptr}};
    for (const Case& c : cases) EXPECT_EQ(boss19_pod_record(c.n), c.record) << c.n;
    // A record in another boss's state is not this boss.
    BossState* const state = b->head.state.get();
    b->head.state = nullptr;
    EXPECT_EQ(boss19_pod_record(0), nullptr);
    b->head.state = state;
}

// The flight's spline takes its new points round the four screen quadrants
// (right-up, left-up, left-down, right-down) while the boss spins about z;
// leaving, it speeds up toward a point straight above.
TEST_F(Boss19Test, TheFlightCirclesTheQuadrantsSpinningAndLeavesFaster) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    std::vector<std::pair<i32, i32>> signs;  // of each new point's x and y
    LongVector last = b->control[3];
    i32 spin_checked = 0, reach_x = 0, nearest_x = INT32_MAX, reach_y = 0, nearest_y = INT32_MAX;
    const auto flight_frame = [&] {
        const i32 angle = b->channels[kB19AngleZ].value;
        run();
        reach_x = std::max(reach_x, std::abs(b->head.position[0]));
        reach_y = std::max(reach_y, std::abs(b->head.position[1]));
        const LongVector& p = b->control[3];
        if (b->phase_counter == 400) {
            EXPECT_EQ(b->channels[kB19AngleZ].rate, 3584);
            EXPECT_EQ(b->channels[kB19AngleZ].value, angle + 3584) << "a steady spin";
            spin_checked = 1;
        }
        ASSERT_LT(b->phase_counter, 1200);
        if (p.x == last.x && p.y == last.y) return;
        last = p;
        if (b->phase_flags[1]) {
            EXPECT_EQ(p.x, 0) << "the leaving point is straight above";
            return;
        }
        if (signs.empty()) {
            EXPECT_EQ(b->phase_counter, 122) << "the first point once it moves, on frame 121";
        }
        signs.push_back({(p.x > 0) - (p.x < 0), (p.y > 0) - (p.y < 0)});
        nearest_x = std::min(nearest_x, std::abs(p.x));
        nearest_y = std::min(nearest_y, std::abs(p.y));
    };
    ASSERT_TRUE(test_support::wait_for("the flight's leave", 1200, [&] { return b->phase_flags[1] != 0; }, flight_frame));
    EXPECT_EQ(spin_checked, 1);
    EXPECT_EQ(signs.size(), 16u) << "a point every 64 frames from frame 121 (speed 16,384 from 120)";
    EXPECT_GT(reach_x, nearest_x / 2) << "the boss follows its points out to the sides";
    EXPECT_GT(reach_y, nearest_y / 2) << "and up and down";
    const std::pair<i32, i32> quadrants[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};  // playfield y is up
    for (size_t k = 0; k < signs.size(); ++k) EXPECT_EQ(signs[k], quadrants[k % 4]) << "point " << k;
    EXPECT_EQ(run_until([&] { return b->speed.value == 24576; }, 200), 45u)
        << "leaving, it speeds up over 45 frames";
}

// Each new flight point is a random screen point of the next quadrant, 80 to
// 111 pixels out sideways and 80 to 111 up or 48 to 79 down (in the final
// phase 0 to 31 each way, on a plane 2,048 lower), put on its plane beside
// the camera's sideways offset; the boss flies the uniform B-spline through
// the last four points, a segment for each 4,096 of the parameter.
TEST_F(Boss19Test, TheFlightPointsRoundTheScreenBesideTheCamera) {
    struct Case {
        BossState* state;
        i32 out, up, down, height;
    } cases[] = {{boss19_state_flight_setup, 80, 80, 48, 0}, {boss19_state_final_setup, 0, 0, 0, -2048}};
    constexpr i32 kCameraX = -3000;  // geometry units
    for (const Case& c : cases) {
        ASSERT_NE(start(c.state), nullptr);
        follow_x(kCameraX * 32);
        i32 point = 0;
        const auto flight_frame = [&] {
            ASSERT_LT(b->phase_counter, 400);
            const i32 t = b->spline_t;
            const bool next = t > 4095;
            i32 rx = 0, ry = 0;
            if (next) {  // the next two random numbers, known
                const u32 seed = 0x9E3779B9u * u32(point + 1);
                library_srand(seed);
                rx = library_rand() * 32 >> 15, ry = library_rand() * 32 >> 15;
                library_srand(seed);
                ASSERT_TRUE(rx && ry) << "a seed whose numbers show their sign";
            }
            run();
            if (next) {
                const i32 x = c.out + rx, up = -(c.up + ry), down = c.down + ry;
                const i32 screen[4][2] = {{x, up}, {-x, up}, {-x, down}, {x, down}};
                i32 p[3];
                ASSERT_TRUE(screen_point_to_playfield(i16(screen[point][0]), i16(screen[point][1]), c.height,
                                                      kCameraX, p));
                EXPECT_EQ(b->control[3].x, p[0] * 32) << "point " << point;
                EXPECT_EQ(b->control[3].y, p[1] * 32) << "point " << point;
                EXPECT_EQ(b->control[3].z, c.height * 32) << "point " << point;
                ++point;
            }
            i32 w[4];
            boss19_spline_weights(next ? t - 4096 : t, w, 2);
            for (i32 i = 0; i < 3; ++i)
                EXPECT_EQ(b->head.position[i], boss19_spline_eval(&b->control[0].x + i, w))
                    << "axis " << i << " at counter " << b->phase_counter;
        };
        ASSERT_TRUE(test_support::wait_for("the flight's fourth point", 400,
                                           [&] { return point >= 4 || HasFailure(); }, flight_frame));
        if (HasFailure()) return;
        stop();
    }
}

// The boss's colour row in video memory steps on every third frame; the
// beam objects' row, every frame of the flight.
TEST_F(Boss19Test, TheBeamColoursStepEveryThirdFrame) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    std::vector<u16> first;  // the row's first colour after each frame
    for (i32 f = 0; f < 7; ++f) {
        const u32 frame = g_frame_counter;
        run(), first.push_back(vram_read(896, 256));
        // The beam objects' own row turns a step each flight frame, beams
        // or none yet.
        EXPECT_EQ(vram_read(kBeamPaletteRect.x, kBeamPaletteRect.y), beam_palette_colours[frame & 15]) << f;
    }
    EXPECT_EQ(first[0], first[2]);
    EXPECT_NE(first[2], first[3]);
    EXPECT_EQ(first[3], first[5]);
    EXPECT_NE(first[5], first[6]);
}

// Only lock-on weapons, only in the final phase, never while player 1 is
// gone.
TEST_F(Boss19Test, OnlyLockOnWeaponsHurtTheCoreInTheFinalPhase) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(5);
    core_hit(20000);
    run();
    EXPECT_EQ(core().life, kBoss19LifeUnhurt - 20000) << "unhurt before the final phase";
    EXPECT_EQ(b->phase, kB19Flight);
    core_hit(40000);  // read as -25,536: the life saturates instead of wrapping
    run();
    EXPECT_EQ(core().life, kBoss19LifeUnhurt);

    ASSERT_NE(start(boss19_state_final_setup), nullptr);
    run(5);
    EXPECT_EQ(core().life, 30719);
    EXPECT_TRUE(test_support::locks_in_sight(&core().target, [&] { run(); })) << "the stage-19 boss's core locked in the sight";
    core_hit(20000, 0x10);  // no killer bit: not a lock-on weapon
    run();
    EXPECT_EQ(core().life, 30719);
    g_players_targetable = kPlayer1Gone;
    core_hit(20000);
    run();
    EXPECT_EQ(core().life, 30719) << "player 1 is gone";
    g_players_targetable = 0;
    core_hit(30719);
    run();
    EXPECT_EQ(core().life, 0);
    EXPECT_EQ(b->core_destroyed, 0) << "alive at exactly its life";
    g_area_level = 3;
    g_players[0].score = 0;
    core_hit(1);
    b->head.position[0] = 12288, b->head.position[1] = -8192, b->head.position[2] = 4096;  // where it breaks
    run();
    EXPECT_EQ(b->sub_phase, 11);
    EXPECT_EQ(b->core_destroyed, 1);
    EXPECT_EQ(g_stage_end_state, 1);
    EXPECT_EQ(b->presentation_position[0], 12288) << "the defeat presentation starts where the core broke";
    EXPECT_EQ(b->presentation_position[1], -8192);
    EXPECT_EQ(b->presentation_position[2], 4096);
    EXPECT_EQ(g_special_boss_flag, 0);
    const u32 shot_down = g_bosses_shot_down;
    run_until([] { return g_stage_end_state == -1; }, 700);
    EXPECT_EQ(g_bosses_shot_down, shot_down + 1) << "the defeat bonus";
    EXPECT_EQ(g_players[0].score, 500000u) << "the stage-19 boss's kill bonus at area level 3";
    EXPECT_EQ(g_ending_request, 1);
}

// The player's own laser, through the lock-on system: in the final phase
// the core takes a real lock and loses the laser's contact from its 30,719;
// the lock that takes it below 0 pays nothing of its own (the kill bonus
// comes with the defeat).
TEST_F(Boss19Test, TheCoreTakesARealLock) {
    expect_real_hits([&] {
        stop();
        start(boss19_state_final_setup);
        play_frame(5);
        return RealTarget{"the stage-19 boss's core", nullptr, &core().target, &core().life, 30719, 0};
    });
}

TEST_F(Boss19Test, ThePatternRunOutEndsTheFightWithoutTheBonus) {
    // The special mode's medal raises the gallery level, profile or not.
    g_game_mode = kGameModeSpecial;
    g_settings.gallery_level = 1;
    ASSERT_NE(start(boss19_state_final_setup), nullptr);
    run(kBoss19PatternFrames);
    EXPECT_EQ(b->sub_phase, 10);
    EXPECT_EQ(g_stage_end_state, 0);
    run();
    EXPECT_EQ(b->sub_phase, 11);
    EXPECT_EQ(g_stage_end_state, 1);
    EXPECT_EQ(g_ending_request, 1) << "the game is completed";
    EXPECT_EQ(g_settings.gallery_level, 2) << "the medal";
    g_game_mode = 0;
    for (const SatelliteSlot& p : b->pods) EXPECT_TRUE(p.command == kSatBlowUp || p.command == kSatGone);
    const u32 shot_down = g_bosses_shot_down;
    run_until([] { return g_stage_end_state == -1; }, 700);
    EXPECT_EQ(g_bosses_shot_down, shot_down) << "no defeat bonus";
}

// The flight by frame: the pods' commands, the beams at 86, and the leave:
// beams stopped at once, the pods sent away 140 frames on, the assault at 200.
TEST_F(Boss19Test, TheFlightCommandsItsPodsAndLeavesOnTime) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    std::vector<std::pair<i32, u8>> commands;  // frame, the command all pods got
    i32 beams = -1, leaving = -1, assault = -1;
    i32 f_next = 0;
    ASSERT_TRUE(test_support::wait_for("the assault", 2000, [&] { return assault >= 0; }, [&] {
        const i32 f = f_next++;
        const u8 before = b->pods[0].command;
        run();
        if (b->pods[0].command != before) commands.push_back({f, b->pods[0].command});
        if (beams < 0 && busy_beams() == 2) beams = f;
        if (leaving < 0 && b->phase_flags[0]) leaving = f;
        if (b->head.state == boss19_state_assault) assault = f;
    }));
    EXPECT_EQ(beams, 86);
    ASSERT_GE(leaving, 1100);
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0], (std::pair<i32, u8>{0, kSatEmerge}));
    EXPECT_EQ(commands[1].first, 70);
    EXPECT_EQ(commands[2].first, leaving + 140) << "sent away (the pods take it at once)";
    EXPECT_EQ(assault, leaving + 200);
    EXPECT_EQ(commands[3], (std::pair<i32, u8>{assault, kSatEmerge})) << "the assault calls them back";
    EXPECT_EQ(b->phase_flags[0], 0) << "the assault counts its shot interval afresh, not from the beams' stop flag";
}

// The first flight pulses its glow three times and, leaving, closes its
// halves and stops its spin square; after the assault the second flight
// starts afresh where the boss is: it holds still until its frame 120 and
// fires its two beams again, one on each group of three pods.
TEST_F(Boss19Test, AfterTheAssaultTheFlightStartsAfresh) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    // Frames with the shots flying on, so the rings' shots leave room for the
    // next beams.
    const auto fly_until = [this](const std::function<bool()>& done, i32 limit) {
        ASSERT_TRUE(frames_until("the awaited flight", u32(limit), done, [&] { run(), shot_pool_run(); }));
    };
    const test_support::SoundCall pulse{18, 13, false};
    i32 angle_at_leaving = -1;
    fly_until([&] {
        if (angle_at_leaving < 0 && b->phase_flags[1]) angle_at_leaving = b->channels[kB19AngleZ].value;
        return b->head.state == boss19_state_assault;
    }, 2000);
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), pulse), 3) << "pulses at 320, 620 and 920";
    EXPECT_EQ(b->opening.value, 0) << "closed";
    const i32 angle = b->channels[kB19AngleZ].value;
    EXPECT_EQ(angle % 0x80000, 0) << "square";
    EXPECT_GT(angle, angle_at_leaving + 0x8000) << "on ahead";
    EXPECT_LE(angle, angle_at_leaving + 0x90000);

    fly_until([&] { return b->head.state == boss19_state_flight; }, 800);
    EXPECT_EQ(b->phase_counter, 1);
    EXPECT_EQ(b->pods[0].command, kSatEmerge);
    EXPECT_EQ(b->opening.mode, 1) << "opening";
    const LongVector at{b->head.position[0], b->head.position[1], b->head.position[2]};
    fly_until([&] { return b->phase_counter == 120; }, 200);
    EXPECT_EQ(b->speed.value, 0) << "the leaving speed is not kept";
    EXPECT_NEAR(b->head.position[0], at.x, 512);
    EXPECT_NEAR(b->head.position[1], at.y, 512);
    std::vector<std::pair<u8, i32>> beams;  // first pod, angle
    for (i32 i = 0; i < kBoss19Slots; ++i) {
        CommandSlot* slot = b->commands.array()->slot(i);
        const Boss19BeamCommand& beam = *command_fields<Boss19BeamCommand>(slot);
        if (slot->handler.get() == boss19_beam_step) beams.push_back({beam.first_pod, beam.angle});
    }
    std::sort(beams.begin(), beams.end());
    EXPECT_EQ(beams, (std::vector<std::pair<u8, i32>>{{0, 0}, {3, 2048}}));
}

// The second assault hands on to the final phase, which starts afresh where
// the boss is: it holds still until its frame 70 (the flight's leaving speed
// is not kept), flies on from then, and turns a quarter turn about y.
TEST_F(Boss19Test, TheFinalPhaseStartsAfreshAndTurnsAQuarter) {
    ASSERT_NE(start(boss19_state_assault_setup), nullptr);
    b->assault_count = 1;
    b->speed = {24576, 0, 0, 24576};  // as the flight's leaving left it
    b->channels[kB19PosX].value = 1024 * 32, b->channels[kB19PosY].value = -512 * 32;  // off the origin
    run(750);
    const i32 assault_y = b->head.position[1];
    const u8 shot_count = b->phase_flags[0];
    library_srand(0x9E3779B9u);  // its first number picks pattern row 4
    run();
    ASSERT_EQ(b->phase, kB19Final);
    EXPECT_EQ(b->pattern_row, 4);
    EXPECT_EQ(b->phase_counter, 1);
    EXPECT_EQ(b->sub_phase, 0);
    EXPECT_NE(shot_count, 0) << "the assault's shot count runs on to its end";
    EXPECT_EQ(b->phase_flags[0], 0) << "here flag 0 ends the fight";
    const LongVector at{b->head.position[0], b->head.position[1], b->head.position[2]};
    EXPECT_NEAR(at.y, assault_y, 512) << "where the assault left it";
    run(69);
    EXPECT_EQ(b->head.position[0], at.x) << "still at frame 70";
    EXPECT_EQ(b->head.position[1], at.y);
    run(60);
    EXPECT_GT(std::abs(b->head.position[0] - at.x) + std::abs(b->head.position[1] - at.y), 1024) << "on its way";
    run_until([&] { return b->channels[kB19AngleY].value == 0x40000; }, 300);
    // Row 4's patterns (0, 4, 2, ...) from its first column, the side
    // changing with each.
    struct Use {
        u8 sub_phase;
        i8 pattern;
        u8 side;
    };
    for (const Use& u : {Use{2, 0, 0}, Use{3, 4, 1}}) {
        run_until([&] { return b->sub_phase == u.sub_phase; }, 400);
        for (i32 n : {1, 2, 4, 5}) {
            EXPECT_EQ(b->pods[n].formation_row, u.pattern) << "sub-phase " << i32(u.sub_phase) << " pod " << n;
            EXPECT_EQ(b->pods[n].mirror, u.side) << "sub-phase " << i32(u.sub_phase) << " pod " << n;
        }
    }
}

// The final phase's first sub-phases by frame: the pods' commands, and the
// charges dropped every 90 frames while pods 0 and 3 spin out.
TEST_F(Boss19Test, TheFinalPatternCommandsItsPodsAndDropsChargesOnTime) {
    struct Event {
        i32 frame;
        u8 pods;  // a bit per pod
        u8 command;  // 0: a charge dropped
        bool operator==(const Event&) const = default;
    };
    ASSERT_NE(start(boss19_state_final_setup), nullptr);
    std::vector<Event> events;
    const u16 charge = u16(stage_type_id(kS19Charge));
    for (i32 f = 0; f <= 1480; ++f) {
        u8 before[kBoss19Pods];
        for (i32 n = 0; n < kBoss19Pods; ++n) before[n] = b->pods[n].command;
        const size_t charges = effects(charge).size();
        run();
        u8 changed[16] = {};
        for (i32 n = 0; n < kBoss19Pods; ++n)
            if (b->pods[n].command != before[n]) changed[b->pods[n].command] |= u8(1 << n);
        for (u8 command = 1; command < 16; ++command)
            if (changed[command]) events.push_back({f, changed[command], command});
        if (effects(charge).size() > charges) events.push_back({f, 0, 0});
    }
    const u8 all = 0x3F, outer = 0x09, inner = 0x36;
    const std::vector<Event> expected = {
        {0, all, kSatEmerge},
        {70, outer, kSatPark},
        {130, inner, kSatFormation}, {190, inner, kSatAimFire}, {430, inner, kSatAim},
        {445, inner, kSatFormation}, {505, inner, kSatAimFire}, {745, inner, kSatAim},
        {760, inner, kSatFormation},
        {790, outer, kSatSpinOut},
        {940, 0, 0}, {1030, 0, 0}, {1120, 0, 0}, {1210, 0, 0}, {1300, 0, 0}, {1390, 0, 0}, {1480, 0, 0},
    };
    EXPECT_EQ(events, expected);
}

TEST_F(Boss19Test, WithTheEndFlagTheStageNeitherEndsNorCompletes) {
    end_flag(1);
    ASSERT_NE(start(boss19_state_final_setup), nullptr);
    run(kBoss19PatternFrames + 700);
    EXPECT_EQ(b->sub_phase, 11);
    EXPECT_TRUE(b->finished);
    EXPECT_EQ(g_stage_end_state, 0);
    EXPECT_EQ(g_ending_request, 0);
}

TEST_F(Boss19Test, WhilePlayer1IsGoneTheEndWaitsAndThePatternRestarts) {
    ASSERT_NE(start(boss19_state_final_setup), nullptr);
    run(kBoss19PatternFrames);
    g_players_targetable = kPlayer1Gone;
    run();
    EXPECT_EQ(b->sub_phase, 2);
    EXPECT_EQ(b->pattern_column, 1);
    EXPECT_EQ(g_stage_end_state, 0);
}

// The beams start at flight frame 86 from both halves; a beam whose three
// pods are gone shrinks to width 0 and stops, the other goes on.
TEST_F(Boss19Test, ABeamWhosePodsAreGoneStops) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(87);
    EXPECT_EQ(busy_beams(), 2);
    EXPECT_EQ(b->beam_charging, 2);
    run(10);
    EXPECT_EQ(shots(u16(beam_type_id(kBeamStage19))).size(), 2u);
    for (i32 n = 0; n < 3; ++n) {
        auto* u = reinterpret_cast<SatelliteUnitRecord*>(b->pods[n].unit.get());
        u->life = -1;
        b->pods[n].command = kSatBlowUp;
    }
    run_until([&] { return busy_beams() == 1; }, 200);
    EXPECT_EQ(b->beam_firing, 1) << "the other beam still fires";
    EXPECT_EQ(b->beam_charging, 0);
}

// Two beams share the charge sound and the firing sound: on with the first,
// off with the last.
TEST_F(Boss19Test, TwoBeamsShareTheirSounds) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(87);
    const auto count = [this](i32 program, bool play) {
        return std::count_if(sounds().begin(), sounds().end(), [&](const test_support::SoundCall& s) {
            return s.bank == 18 && s.program == program && s.stop != play;
        });
    };
    EXPECT_EQ(count(5, true), 1);
    run(60);
    EXPECT_EQ(count(5, false), 1) << "the charge ends with the last beam's";
    EXPECT_EQ(count(6, true), 1);
    b->phase_flags[0] = 1;  // the beams' stop flag
    run_until([&] { return busy_beams() == 0; }, 200);
    EXPECT_EQ(count(6, false), 1);
}

// Beams whose objects are lost end at once and give their sounds back.
TEST_F(Boss19Test, BeamsWhoseObjectsAreLostLeaveNoSoundOn) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(98);
    const auto beams = shots(u16(beam_type_id(kBeamStage19)));
    ASSERT_EQ(beams.size(), 2u);
    for (ShotRecord* s : beams) s->state = nullptr;
    shot_frame();
    run();
    EXPECT_EQ(busy_beams(), 0);
    EXPECT_EQ(b->beam_charging, 0);
    EXPECT_EQ(b->beam_firing, 0);
    EXPECT_EQ(sounds().back(), (test_support::SoundCall{18, 5, true}));
}

// The looping sound follows the frame's requests: 1 the ray's hum, 2 or 3
// its hit; a change stops the old one first.
TEST_F(Boss19Test, TheLoopingSoundFollowsTheRequests) {
    using test_support::SoundCall;
    ASSERT_NE(start(boss19_state_assault_setup), nullptr);
    struct Case {
        u8 request;
        std::vector<SoundCall> calls;
    };
    const Case cases[] = {
        {1, {{18, 14, false}}}, {1, {}}, {2, {{18, 14, true}, {18, 15, false}}},
        {3, {}}, {0, {{18, 15, true}}}, {0, {}},
    };
    for (const Case& c : cases) {
        const size_t before = sounds().size();
        b->loop_sound_now = c.request;
        boss19_loop_sound_step(b);
        const std::vector<SoundCall> calls(sounds().begin() + i64(before), sounds().end());
        EXPECT_EQ(calls, c.calls) << int(c.request);
        EXPECT_EQ(b->loop_sound_now, 0);
    }
    // The stage's effects ask through the boss, and the frame step plays it.
    const size_t before = sounds().size();
    boss19_loop_sound_request(1);
    run();
    EXPECT_EQ(std::count(sounds().begin() + i64(before), sounds().end(), SoundCall{18, 14, false}), 1);
}

TEST_F(Boss19Test, AGlowPulseThrowsARingOfEight) {
    ASSERT_NE(start(boss19_state_flight_setup), nullptr);
    run(320 + 49);
    EXPECT_EQ(enemies(kind_type_id(kRingTurretKindRow)).size(), 8u);
    EXPECT_EQ(b->glow.ring_index, 1);
    EXPECT_EQ(std::count(sounds().begin(), sounds().end(), test_support::SoundCall{18, 13, false}), 1);
    // The pulse ends, so the next one throws a ring of its own.
    run_until([&] { return b->glow.ring_index == 2; }, 1000);
}

// A ring of eight: spread round the ring, it turns, fires from frame 50 to
// 180, lets its members break off at 210 and 490, and goes once none is
// left on it.
TEST_F(Boss19Test, ARingTurnsFiresAndLetsGoOnItsTimeline) {
    ASSERT_NE(start(boss19_state_assault_setup), nullptr);
    b->channels[kB19PosX].value = 12288 * 32, b->channels[kB19PosY].value = -4096 * 32;  // off the origin
    CommandSlot* slot = boss19_ring_command(b, 768);
    ASSERT_NE(slot, nullptr);
    auto& ring = *command_fields<Boss19RingCommand>(slot);
    Boss19RingBlock& block = *ring.block.get();
    std::vector<RingTurretRecord*> members;
    for (ObjectHandle& h : block.members) members.push_back(reinterpret_cast<RingTurretRecord*>(enemy_from_handle(&h)));
    for (i32 k = 0; k < 8; ++k) {
        ASSERT_NE(members[size_t(k)], nullptr);
        EXPECT_EQ(members[size_t(k)]->ring_angle, k * 512);
        EXPECT_EQ(members[size_t(k)]->spread, 768);
    }
    struct Case {
        i32 t;
        u8 hold_fire, mode;
        i32 tilt_target, spin_target;
    };
    const Case cases[] = {
        {5, 1, kRingFollow, 0, 0},
        {11, 1, kRingFollow, 0x30000, -32768},
        {51, 0, kRingFollow, 0x30000, -32768},
        {151, 0, kRingFollow, 0, -16384},
        {181, 1, kRingFollow, 0, -16384},
        {211, 1, kRingBreakOffFacingShip, 0, -16384},
        {491, 1, kRingBreakOffNow, 0, -16384},
    };
    for (const Case& c : cases) {
        run_until([&] { return ring.timer >= c.t; }, 500, "the ring's frame");
        EXPECT_EQ(block.tilt.target, c.tilt_target) << c.t;
        EXPECT_EQ(block.spin.target, c.spin_target) << c.t;
        EXPECT_EQ(block.roll.target, c.t > 10 ? -5120 : 0) << c.t;
        if (c.t == 151) {
            EXPECT_GT(block.tilt.value, 0x20000) << "tilted toward its target";
            const Matrix& root = b->nodes[kB19Root].world;
            ASSERT_NE(root.t[0], 0);
            for (i32 i = 0; i < 3; ++i) EXPECT_EQ(block.matrix.t[i], root.t[i]) << "the ring turns about the boss";
        }
        for (RingTurretRecord* m : members) {
            if (!alive(m)) continue;
            EXPECT_EQ(m->hold_fire, c.hold_fire) << c.t;
            EXPECT_EQ(m->mode, c.mode) << c.t;
        }
    }
    run_until([&] { return slot->handler.get() == nullptr; }, 200);
}

// Each beam leaves its half's muzzle and points along the root's x axis
// turned by its angle.
TEST_F(Boss19Test, ABeamRunsFromItsMuzzleAlongItsAngle) {
    struct Case {
        i16 offset_x;
        i32 angle;
        i32 direction;  // of the beam's matrix, 4,096 a turn
    };
    for (const Case& c : {Case{233, 0, 0}, Case{-233, 2048, 2048}}) {
        ASSERT_NE(start(boss19_state_assault_setup), nullptr);
        run();
        const Matrix& root = b->nodes[kB19Root].world;
        const ShortVector offset{c.offset_x, 0, 40, 0};
        CommandSlot* slot = boss19_beam_command(b, &root, &offset, &root, &b->nodes[kB19HalfA].local, &b->phase_flags[0],
                                                c.angle, 0);
        ASSERT_NE(slot, nullptr);
        run(12);
        const Boss19BeamCommand& beam = *command_fields<Boss19BeamCommand>(slot);
        // The muzzle (root translation and the half's, plus the offset), on the playfield.
        const Matrix& half = b->nodes[kB19HalfA].local;
        LongVector muzzle{(root.t[0] + half.t[0] + c.offset_x) * 32, (root.t[1] + half.t[1]) * 32,
                          (root.t[2] + half.t[2] + 40) * 32};
        project_to_playfield(&muzzle, &muzzle, 0);
        EXPECT_EQ(beam.matrix.t[0], muzzle.x / 32) << c.angle;
        EXPECT_EQ(beam.matrix.t[1], muzzle.y / 32) << c.angle;
        EXPECT_EQ(beam.matrix.m[0][0], fixed_cos(c.direction)) << c.angle;
        stop();
    }
}

// The stage-19 script's task, as far as the fight: its call of the boss.
void boss19_script_task(void*, u32) { boss_task_stage19(); }
// Stands in for the scene tasks: notes the function it was handed and idles.
u32 g_scene_function = 0;
void scene_stand_in(void*, u32 function) {
    g_scene_function = function;
    for (;;) task_wait(1);
}

// Under the scheduler the fight's task, in its first frame, starts the
// boss's music and the tunnel (following fast), then waits four frames; from
// the fifth the boss steps once a frame, coming down first.
TEST_F(Boss19Test, ItsTaskStartsMusicAndTunnelThenFightsFromTheFifthFrame) {
    const TaskTableEntry script = g_task_table[kTaskStageScript], scene = g_task_table[kTaskCallScene];
    const u8 stream = g_stream_state;
    const BgmStreamRecord record = g_bgm_record;
    const Ptr32<const BgmTrackRow> pending = g_bgm_pending_row;
    g_task_table[kTaskStageScript] = {boss19_script_task, 7};
    g_task_table[kTaskCallScene] = {scene_stand_in, 64};
    g_stream_state = kStreamIdle, g_bgm_pending_row = nullptr;  // no music chosen
    g_tunnel_fast = 0;
    g_scene_function = 0;
    g_boss_work = nullptr;
    const auto frame = [] {
        task_run_all();
        task_tidy();
    };
    ASSERT_NE(task_create(kTaskStageScript, 0, 0), nullptr);
    frame();  // made this frame, the task runs from the next
    EXPECT_EQ(g_boss_work.get(), nullptr);
    frame();
    Boss19Work* w = boss19(g_boss_work.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(g_bgm_pending_row.get(), &g_bgm_tracks[31]) << "its music";
    EXPECT_EQ(g_tunnel_fast, 1);
    EXPECT_EQ(g_scene_function, 0u) << "the tunnel's task is made, to run from the next frame";
    std::vector<u32> clocks;  // the boss's frame count after each later frame
    for (i32 f = 0; f < 6; ++f) {
        frame();
        clocks.push_back(w->clock);
    }
    EXPECT_EQ(g_scene_function, fn_addr32(&bg_tunnel_task));
    EXPECT_EQ(clocks, (std::vector<u32>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(w->phase, kB19Descent);
    EXPECT_EQ(w->head.state.get(), boss19_state_descend);
    EXPECT_EQ(w->next_state.get(), boss19_state_flight_setup) << "the flight follows the descent";
    task_system_init();
    boss19_release(&w->head);
    mem_free(w);
    g_boss_work = nullptr;
    g_task_table[kTaskStageScript] = script, g_task_table[kTaskCallScene] = scene;
    g_stream_state = stream, g_bgm_record = record, g_bgm_pending_row = pending;
}

// Without its model the boss cannot fight: the stage-19 script's call
// comes back with the stage ended, instead of the script's task being
// killed with the stage left waiting.
TEST_F(Boss19Test, WithoutItsModelTheStageEnds) {
    file_bytes(kBoss19ModelFile, test_support::boss19_objects_file());  // no boss entry
    host::DebugCapture log;
    boss_task_stage19();
    EXPECT_EQ(g_stage_end_state, -1);
    EXPECT_EQ(log.count("the boss cannot start"), 1) << log.text();
    mem_free(g_boss_work.get());
    g_boss_work = nullptr;
}

}  // namespace
