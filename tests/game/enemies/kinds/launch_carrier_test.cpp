// The stage-5 launch carrier and its drones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "game/enemies/kinds/carrier_drone.h"
#include "game/enemies/kinds/launch_carrier.h"
#include "game/enemies/kit/stage5_loop_sound.h"
#include "game/enemies/shots/lash_beam.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/display.h"
#include "tests/support/kind_harness.h"

namespace {

using test_support::SoundCall;

class LaunchCarrier : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kLaunchCarrierStage);
        model_file(kLaunchCarrierModelFile, kLaunchCarrierModels);
        model_file(kCarrierDroneModelFile, 1);
        g_loop_sound_countdown = 255;
    }
    void TearDown() override {
        g_loop_sound_countdown = 255;
        KindHarness::TearDown();
    }
    LaunchCarrierRecord* carrier(u32 course) {
        auto* c = spawn<LaunchCarrierRecord>(stage_type_id(kLaunchCarrierRow), kHere, course);
        frame();
        return c;
    }
    // Frames with the ship held where the camera sees it, up to clock `until`
    // (or its end).
    void run_until(LaunchCarrierRecord* c, i16 until) {
        ASSERT_TRUE(frames_until(
            "the carrier's clock", 4000,
            [&] { return !alive(c) || c->header.state != launch_carrier_run || c->clock >= until; }, [&] {
                std::copy(std::begin(kHerePosition), std::end(kHerePosition), c->header.position);
                frame();
            }));
    }
    static std::vector<ShotRecord*> beams() { return shots(u16(stage_type_id(kS5LashBeam))); }
    static std::vector<EnemyRecord*> drones() { return enemies(stage_type_id(kCarrierDroneRow)); }
    static i32 count_of(const SoundCall& call) { return i32(std::count(sounds().begin(), sounds().end(), call)); }

    static constexpr LongVector kHere{0, 0, 0};
    static constexpr i32 kHerePosition[3] = {0, 0, 0};
};

TEST_F(LaunchCarrier, WingsUnfoldByTheirTables) {
    LaunchCarrierRecord* c = carrier(5);  // unfolds at 180 in every tier
    run_until(c, 260);
    ASSERT_EQ(c->clock, 260);
    const ShortVector& w2 = c->parts[kWing2].offset;
    const ShortVector& w3 = c->parts[kWing3].offset;
    EXPECT_EQ(std::vector<i16>({w2.x, w2.y, w2.z}), std::vector<i16>({2501, -590, -173}));
    EXPECT_EQ(std::vector<i16>({w3.x, w3.y, w3.z}), std::vector<i16>({2501, 590, -173}));
}

TEST_F(LaunchCarrier, TierZeroLaunchesNoDronesAndUnfoldsOnlyOnCourseFive) {
    for (u32 course = 0; course < u32(kLaunchCarrierCourses); ++course) {
        LaunchCarrierRecord* c = carrier(course);
        run_until(c, 900);
        EXPECT_TRUE(drones().empty()) << course;
        EXPECT_EQ(c->parts[kWing2].offset.x != 3000, course == 5) << course;
        c->header.state = launch_carrier_end;
        frame(2);
        for (ShotRecord* b : beams()) b->state = nullptr;
        shot_frame();
    }
    // Tier 1 on course 2: unfolded at 180, a drone from each wing at 240,
    // launched at rank + 1280 and turning down at rank / 2 + 128.
    encroachment_tier(1);
    g_rank = 64;
    LaunchCarrierRecord* c = carrier(2);
    run_until(c, 241);
    ASSERT_EQ(drones().size(), 2u);
    EXPECT_NE(c->parts[kWing2].offset.x, 3000);
    for (EnemyRecord* e : drones()) {
        const auto* d = reinterpret_cast<const CarrierDroneRecord*>(e);
        EXPECT_EQ(d->heading.target, 49152);
        EXPECT_EQ(d->heading.max_speed, 64 / 2 + 128);
        EXPECT_EQ(d->pitch.max_speed, 64 + 1280);
    }
}

TEST_F(LaunchCarrier, CoursesAndTiersWithoutAProgrammeEndUncounted) {
    for (u32 course : {11u, 15u}) {
        auto* c = spawn<LaunchCarrierRecord>(stage_type_id(kLaunchCarrierRow), kHere, course);
        frame();
        EXPECT_FALSE(alive(c)) << course;
    }
    encroachment_tier(3);
    auto* c = spawn<LaunchCarrierRecord>(stage_type_id(kLaunchCarrierRow), kHere, 1);
    frame();
    EXPECT_FALSE(alive(c));
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

// Course 1 at tier 0: both front pods lash out at 450, the rear pods charge
// at 510.
TEST_F(LaunchCarrier, ACoreKillReportsOnceAndEndsThePodBeams) {
    LaunchCarrierRecord* c = carrier(1);
    run_until(c, 451);
    ASSERT_EQ(beams().size(), 2u);
    EXPECT_EQ(count_of({kPodSoundBank, kPodSoundProgram, false}), 2);
    EXPECT_EQ(i8(g_loop_sound_countdown), 2);
    lock_hit(&c->parts[kCore].target, 1536);
    frame();
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    EXPECT_FALSE(c->parts[kCore].alive);
    for (ShotRecord* b : beams()) EXPECT_EQ(reinterpret_cast<LashBeamRecord*>(b)->abort, 1);
    // The last looping beam let go: the sound stops, once.
    EXPECT_EQ(count_of({kPodSoundBank, kPodSoundProgram, true}), 1);
    EXPECT_EQ(g_loop_sound_countdown, 255);
    // No pod charges or fires after the core: nothing at 510 or 570.
    const std::size_t effects_before = effects(kEffectChargeGlow).size();
    run_until(c, 600);
    EXPECT_EQ(effects(kEffectChargeGlow).size(), effects_before);
    EXPECT_EQ(beams().size(), 2u);  // the two faded ones, still in the pool here
    EXPECT_EQ(count_of({kPodSoundBank, kPodSoundProgram, false}), 2);
    EXPECT_EQ(g_enemy_tallies.destroyed, 1);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
}

TEST_F(LaunchCarrier, TheSoundStopsWhenTheLastLoopingBeamEnds) {
    LaunchCarrierRecord* c = carrier(1);
    run_until(c, 451);
    std::vector<ShotRecord*> b = beams();
    ASSERT_EQ(b.size(), 2u);
    b[0]->state = nullptr;
    shot_frame();
    run_until(c, 453);
    EXPECT_EQ(count_of({kPodSoundBank, kPodSoundProgram, true}), 0);
    EXPECT_EQ(i8(g_loop_sound_countdown), 1);
    b[1]->state = nullptr;
    shot_frame();
    run_until(c, 455);
    EXPECT_EQ(count_of({kPodSoundBank, kPodSoundProgram, true}), 1);
    EXPECT_EQ(g_loop_sound_countdown, 255);
}

TEST_F(LaunchCarrier, APodKillEndsItsOwnBeamOnly) {
    LaunchCarrierRecord* c = carrier(1);
    run_until(c, 451);
    lock_hit(&c->parts[kPod4].target, 512);
    frame();
    EXPECT_FALSE(c->parts[kPod4].alive);
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    i32 aborted = 0;
    for (ShotRecord* b : beams()) aborted += reinterpret_cast<LashBeamRecord*>(b)->abort;
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(i8(g_loop_sound_countdown), 1);
}

// Course 1 at tier 0, pair by pair: the front pods charge at 390 and lash
// out at 450, the rear pods charge at 510 and lash out at 570.
TEST_F(LaunchCarrier, EachPairOfPodsChargesThenFiresOnItsFrames) {
    LaunchCarrierRecord* c = carrier(1);
    struct Step {
        i16 clock;
        size_t charges, beams;
    } steps[] = {{390, 0, 0}, {391, 2, 0}, {450, 2, 0}, {451, 2, 2}, {510, 2, 2}, {511, 4, 2}, {570, 4, 2}, {571, 4, 4}};
    for (const Step& k : steps) {
        run_until(c, k.clock);
        EXPECT_EQ(effects(kEffectChargeGlow).size(), k.charges) << k.clock;
        EXPECT_EQ(beams().size(), k.beams) << k.clock;
    }
}

// A destroyed part bursts over its frames: an explosion a frame about its
// place (the ship's for the core), a piece of debris every eighth, then its
// models are gone; the core ends in a large blast and shows its wreck.
TEST_F(LaunchCarrier, ADestroyedPartBurstsForItsFramesThenItsModelsGo) {
    struct Case {
        CarrierPartIndex part;
        int frames;  // the kill's frame included
        std::vector<int> hidden, shown;
    } cases[] = {{kWing2, 26, {8}, {}}, {kPod4, 16, {10}, {}}, {kCore, 44, {1, 2, 12}, {4, 5}}};
    for (const Case& k : cases) {
        stage(kLaunchCarrierStage);
        LaunchCarrierRecord* c = carrier(1);
        run_until(c, 300);
        CarrierPart& p = c->parts[k.part];
        lock_hit(&p.target, 5000);
        // The reach of a burst's templates, out from the part.
        const i32 reach = (k.part == kCore ? 1600 : 1400) * 32;
        int frames = 0;
        size_t explosions = 0;
        double farthest = 0;
        const auto burst_frame = [&] {
            std::copy(std::begin(kHerePosition), std::end(kHerePosition), c->header.position);
            const size_t before = effects(kEffectExplosionSprite2b).size();
            frame();
            ++frames;
            std::vector<EffectRecord*> now = effects(kEffectExplosionSprite2b);
            explosions += now.size() - before;
            for (size_t e = before; e < now.size(); ++e) {
                const i32* at = k.part == kCore ? c->header.position : p.position;
                const double d = std::hypot(double(now[e]->position[0] - at[0]), double(now[e]->position[1] - at[1]),
                                            double(now[e]->position[2] - at[2]));
                EXPECT_LT(d, reach) << k.part << " " << frames;
                farthest = std::max(farthest, d);
            }
            if (p.bursting) {
                for (int m : k.hidden) EXPECT_TRUE(c->visible[m]) << k.part << " " << m;
            }
        };
        burst_frame();
        ASSERT_TRUE(frames_until("the burst's end", 100, [&] { return !p.bursting; }, burst_frame)) << k.part;
        EXPECT_EQ(frames, k.frames) << k.part;
        EXPECT_GT(farthest, 150 * 32) << k.part << ": scattered over the part";
        EXPECT_EQ(explosions, size_t(k.frames)) << k.part << ": the kill's, then one a frame";
        EXPECT_EQ(effects(kEffectDebris).size(), size_t((k.frames - 1) / 8)) << k.part;
        for (int m : k.hidden) EXPECT_FALSE(c->visible[m]) << k.part << " " << m;
        for (int m : k.shown) EXPECT_TRUE(c->visible[m]) << k.part << " " << m;
        EXPECT_EQ(effects(kEffectExplosionSprite2).size(), k.part == kCore ? 1u : 0u) << k.part;
        if (k.part == kCore) {
            EXPECT_EQ(g_vibration.big_strength, 176);
            EXPECT_EQ(g_vibration.big_frames, 12);
        }
        c->header.state = launch_carrier_end;
        frame();
    }
}

// The ship and its parts are drawn where they are: the hull at the ship,
// the unfolded wings' models each at its own wing.
TEST_F(LaunchCarrier, TheWingsAreDrawnAtTheirOwnPlaces) {
    LaunchCarrierRecord* c = carrier(5);  // unfolded at 180
    // Some of the model's faces drawn about the point (the faces turned
    // away keep the points of older frames, which drew the ship elsewhere).
    auto drawn_near = [c](int model, const i32 at[3]) {
        size_t near = 0;
        for (const auto& [x, y] : packet_first_points(c->models[model], g_packet_buffer_index ^ 1))
            near += std::abs(x - at[0] / 256) <= 16 && std::abs(y - at[1] / 256) <= 16;
        return near > 0;
    };
    run_until(c, 300);
    // The hull's models, before and after the wings' (the cubes of the
    // fixture sit at each model's origin), with the ship off the centre.
    c->header.position[0] = 20000;
    frame();
    for (int model : {0, 7, 10, 12}) EXPECT_TRUE(drawn_near(model, c->header.position)) << model;
    // Moved up the screen, so that the wings are in view.
    c->header.position[0] = 0;
    c->header.position[1] = 90000;
    frame();
    for (auto [model, part] : {std::pair{8, kWing2}, std::pair{9, kWing3}}) {
        const i32* at = c->parts[part].position;
        ASSERT_GT(std::abs(at[0] / 256), 32) << model;
        EXPECT_TRUE(drawn_near(model, at)) << model;
    }
}

// Out of view, it leaves only on a frame that tests the view (g_frame_mod4
// not 0), ending its beams; an escape is counted only while its core lives.
TEST_F(LaunchCarrier, OutOfViewItLeavesOnAViewTestFrameAndEscapesOnlyWithItsCore) {
    for (bool core : {true, false}) {
        stage(kLaunchCarrierStage);
        LaunchCarrierRecord* c = carrier(1);
        run_until(c, 451);
        ASSERT_EQ(beams().size(), 2u);
        if (!core) {
            lock_hit(&c->parts[kCore].target, 5000);
            frame();
        }
        const i32 far[3] = {0, 4000000, 0};
        std::copy(far, far + 3, c->header.position);
        g_frame_mod4 = 0;
        frame();
        EXPECT_EQ(c->header.state, launch_carrier_run) << core;
        g_frame_mod4 = 1;
        frame();
        g_frame_mod4 = 0;
        EXPECT_EQ(c->header.state, launch_carrier_end) << core;
        EXPECT_EQ(g_enemy_tallies.escaped, core ? 1 : 0) << core;
        for (ShotRecord* b : beams()) EXPECT_EQ(reinterpret_cast<LashBeamRecord*>(b)->abort, 1) << core;
        frame(2);
        EXPECT_FALSE(alive(c)) << core;
        for (ShotRecord* b : beams()) b->state = nullptr;
        shot_frame();
    }
}

// Every live part offers its lock target each frame; a destroyed one no more.
TEST_F(LaunchCarrier, EachLivePartOffersItsTarget) {
    LaunchCarrierRecord* c = carrier(1);
    run_until(c, 10);
    lock_hit(&c->parts[kPod4].target, 5000);
    for (int f = 0; f < 2; ++f) {
        for (CarrierPart& p : c->parts) screen_at(&p.target, 3, 3);
        std::copy(std::begin(kHerePosition), std::end(kHerePosition), c->header.position);
        frame();
        for (u32 k = 0; k < kCarrierParts; ++k) {
            const LockTarget& t = c->parts[k].target;
            EXPECT_EQ(t.screen_x != 3 || t.screen_y != 3, k != kPod4) << k;
        }
    }
}

// Each part is locked where it sits on the ship: its offset turned as the
// ship is (course 4: half a turn about x, heading 0), x 32, from the ship's
// position; the rear pods at their targets' own points. A pod's shots and
// flames leave from that point too.
TEST_F(LaunchCarrier, EachPartIsLockedWhereItSitsOnTheShip) {
    LaunchCarrierRecord* c = carrier(4);
    frame();
    struct Case {
        u32 part;
        i32 x, y, z;  // on the ship, geometry units
    } cases[] = {{kPod0, -2000, 1000, 224}, {kPod1, -2000, -1000, 224}, {kWing2, 3000, -266, -173},
                 {kWing3, 3000, 266, -173},   {kCore, -607, 0, 620},       {kPod4, 900, -270, 210},
                 {kPod5, 900, 270, 210}};
    const i32* at = c->header.position;
    for (const Case& k : cases) {
        const CarrierPart& p = c->parts[k.part];
        const i32 point[3] = {at[0] + 32 * k.x, at[1] - 32 * k.y, at[2] - 32 * k.z};
        EXPECT_EQ(p.target.x, point[0]) << k.part;
        EXPECT_EQ(p.target.y, point[1]) << k.part;
        EXPECT_EQ(p.target.z, point[2]) << k.part;
        if (k.part == kWing2 || k.part == kWing3 || k.part == kCore) continue;
        EXPECT_TRUE(std::equal(point, point + 3, p.anchor)) << k.part << ": its shots' point";
    }
}

// It crosses the world on its course: the course speed along its heading,
// x 32, each frame, and the course's climb in y (courses 3, 4 and 8 head
// along x).
TEST_F(LaunchCarrier, CrossesTheWorldAtItsCoursesSpeed) {
    struct Case {
        u32 course;
        i32 dx, dy;  // a frame
    } cases[] = {{3, -8 * 32, 0}, {4, -16 * 32, 0}, {8, 8 * 32, 224}};
    for (const Case& k : cases) {
        stage(kLaunchCarrierStage);
        LaunchCarrierRecord* c = carrier(k.course);
        const i32 x = c->header.position[0], y = c->header.position[1];
        frame(10);
        EXPECT_EQ(c->header.position[0], x + 10 * k.dx) << k.course;
        EXPECT_EQ(c->header.position[1], y + 10 * k.dy) << k.course;
    }
}

class CarrierDrone : public LaunchCarrier {
protected:
    // As the carrier leaves it: falling away along -y.
    CarrierDroneRecord* drone(LongVector at = {0, 20000, 0}) {
        auto* d = spawn<CarrierDroneRecord>(stage_type_id(kCarrierDroneRow), at);
        d->header.velocity[0] = 1344;
        d->spin_speed = 256;
        d->pitch = {0, 0, 0, 1344};
        d->heading = {49152, 49152, 0, 160};
        frame();
        return d;
    }
};

TEST_F(CarrierDrone, LeavesBelowScreenY136OrOutsideX176) {
    struct Case {
        i16 x, y;
        bool leaves;
    };
    for (const Case c : {Case{0, -137, true}, Case{177, 0, true}, Case{-177, 0, true}, Case{0, -136, false},
                         Case{176, 0, false}, Case{-176, 10000, false}}) {
        CarrierDroneRecord* d = drone();
        screen_at(&d->target, c.x, c.y);
        frame(2);
        EXPECT_EQ(alive(d), !c.leaves) << c.x << ", " << c.y;
        if (alive(d)) d->header.state = carrier_drone_end;
        frame();
    }
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
}

// Every frame of its flight it offers its lock target and its hull.
TEST_F(CarrierDrone, ItsTargetAndHullAreOfferedEveryFrame) {
    CarrierDroneRecord* d = drone();
    for (int i = 0; i < 3; ++i) {
        screen_at(&d->target, 3, 3);
        g_shape_buffer.used = 0;
        frame();
        EXPECT_TRUE(d->target.screen_x != 3 || d->target.screen_y != 3) << i;
        EXPECT_GT(g_shape_buffer.used, 0u) << i;
    }
}

TEST_F(CarrierDrone, Scores100AndIsNeverTallied) {
    for (bool by_lock : {true, false}) {
        const i32 gauge = g_encroachment_target;
        CarrierDroneRecord* d = drone();
        const u32 before = g_players[0].score;
        if (by_lock) lock_hit(&d->target, kCarrierDroneHitPoints + 1);
        else shot_hit(&d->shape, kCarrierDroneHitPoints + 1);
        frame();
        const u32 multiplier = by_lock ? g_chain_multipliers_ship0[1] : 1;
        EXPECT_EQ(g_players[0].score - before, 100u * multiplier) << by_lock;
        frame(2);
        EXPECT_FALSE(alive(d));
        // No report lowers the gauge (a lock's chain moves it by its own rule).
        if (!by_lock) {
            EXPECT_EQ(g_encroachment_target, gauge);
        }
    }
    EXPECT_EQ(g_enemy_tallies.destroyed, 0);
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
}

TEST_F(CarrierDrone, TurnsDivesAndLevelsOutOnThePlane) {
    player_at(0, -20000);
    CarrierDroneRecord* d = drone({0, 120000, -60000});
    EXPECT_TRUE(frames_until("the homing", 600, [&] { return !alive(d) || d->header.state == carrier_drone_home; },
                             [&] {
                                 screen_at(&d->target, 0, 0);
                                 frame();
                             }));
    const auto state = d->header.state;
    ASSERT_EQ(state, carrier_drone_home) << (state == carrier_drone_drop ? "drop" : state == carrier_drone_turn ? "turn"
                                             : state == carrier_drone_dive ? "dive" : state == carrier_drone_level ? "level" : "?")
                                         << " y " << d->header.position[1] << " z " << d->header.position[2]
                                         << " pitch " << d->pitch.current;
    screen_at(&d->target, 0, 0);
    frame();
    EXPECT_EQ(d->header.position[2], 0);
}

}  // namespace
