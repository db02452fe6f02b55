// Stage 13's drone, driven by a fake boss that writes its mark and its
// command byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/boss_parts/drone.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/feedback.h"
#include "game/play/player/player.h"
#include "game/runtime/display.h"
#include "tests/support/boss_objects_fixture.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/kind_harness.h"
#include "tests/support/target_checks.h"

namespace {

using test_support::kFixtureHalf;

// What the boss keeps for its drones.
struct Boss {
    u8 command;
};

class Drone : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage13);
        drone_index_reset();
        file_bytes(kDroneModelFile, test_support::boss13_objects_file());
        boss_ = fake_owner<Boss>();
        player_at(0, 0);
    }
    // A drone launched from the boss at `from` toward `mark`, before its
    // first run.
    DroneRecord* launch(LongVector from = {0, 40000, -20000}, LongVector mark = {20000, 16000, -20000}) {
        auto* d = spawn<DroneRecord>(kind_type_id(kDroneRow), from);
        d->mark = mark;
        d->boss_command = &boss_->command;
        return d;
    }
    // Frames until the drone runs `state` (at most `limit`).
    void until(DroneRecord* d, ObjectState* state, int limit = 1500) {
        ASSERT_TRUE(test_support::wait_for("the drone's awaited state", limit,
                                           [&] { return !alive(d) || d->header.state == state; }, [&] { frame(); }));
        ASSERT_EQ(d->header.state, state);
    }
    // Frames until `done` holds, failing after `limit` frames naming `what`.
    template <class Done>
    ::testing::AssertionResult frames_until(const char* what, Done done, u32 limit = 1000) {
        return test_support::wait_for(what, limit, done, [&] { frame(); });
    }
    // A drone through its unfolding, chasing.
    DroneRecord* chasing() {
        DroneRecord* d = launch();
        until(d, drone_chase);
        return d;
    }
    static std::vector<u16> palette_row(u16 index) {
        std::vector<u16> row(16);
        const VramRect rect{i16(896 + 16 * index), 302, 16, 1};
        copy_vram_to_memory(&rect, row.data());
        return row;
    }
    Boss* boss_ = nullptr;
};

TEST_F(Drone, FliesOutSwoopsUnfoldsAndChases) {
    DroneRecord* d = launch();
    frame();
    EXPECT_EQ(d->header.state, drone_fly);
    EXPECT_EQ(d->fly_phase, kDroneStraightOut);
    EXPECT_EQ(packet_cluts(d->model, 0), std::vector<u16>(2, u16(0x4BB8)));
    EXPECT_EQ(palette_row(0), std::vector<u16>(16, u16(0xFFFE)));
    ASSERT_TRUE(frames_until("the end of the straight flight", [&] { return d->fly_phase != kDroneStraightOut; }));
    ASSERT_EQ(d->fly_phase, kDroneSwoop);
    ASSERT_TRUE(frames_until("the end of the swoop", [&] { return d->fly_phase != kDroneSwoop; }));
    ASSERT_EQ(d->fly_phase, kDroneUnfold);
    EXPECT_GT(d->header.position[2], -8192);

    const auto vertex0 = [&](u32 b) { return d->vertices[b].get()[0]; };
    // Frames of the unfolding: still folded until frame 30, the first stage
    // half done at 45, the second stage's start at 60, unfolded from 90.
    struct Step {
        i32 timer;
        i32 unfold;
    } steps[] = {{30, 0}, {45, 2048}, {60, 4096}, {75, 6144}, {90, 8192}};
    for (const Step& s : steps) {
        ASSERT_TRUE(frames_until("the unfolding's frame", [&] { return d->timer > s.timer; }, 200)) << s.timer;
        EXPECT_EQ(d->unfold, s.unfold) << s.timer;
        const u32 b = g_packet_buffer_index ^ 1;  // the buffer of the frame just run
        const i32 w = s.unfold;
        const ShortVector v = vertex0(b);
        if (w < 4096) {
            EXPECT_EQ(v.x, -kFixtureHalf + 400 * w / 4096) << s.timer;
        } else {
            EXPECT_EQ(v.x, -2 * kFixtureHalf) << s.timer;
            EXPECT_EQ(v.y, -2 * kFixtureHalf + 400 * (w - 4096) / 4096) << s.timer;
        }
    }
    EXPECT_EQ(sounds().front(), (test_support::SoundCall{15, 1, false}));
    EXPECT_EQ(packet_cluts(d->model, 0), std::vector<u16>(2, u16(0x4039)));
    EXPECT_EQ(packet_cluts(d->model, 1), std::vector<u16>(2, u16(0x4039)));
    EXPECT_EQ(vertex0(0).y, vertex0(1).y) << "both buffers unfolded";
    until(d, drone_chase);
    EXPECT_EQ(d->chasing, 1);
    EXPECT_GE(d->trail.slot, 0);
}

TEST_F(Drone, PaletteFadesFromWhiteIntoItsGlowAndTheNinthSharesTheFirst) {
    DroneRecord* d = launch();
    ASSERT_TRUE(frames_until("the unfolding's frame 76", [&] { return d->fly_phase == kDroneUnfold && d->timer > 75; }));
    ASSERT_GT(d->unfold, 4096);
    ASSERT_LT(d->unfold, 8192);
    const std::vector<u16> row = palette_row(0);
    EXPECT_EQ(row[0], color15_lerp(0xFFFE, 0x0C65, i16(d->unfold - 4096)));
    EXPECT_EQ(row[15], color15_lerp(0xFFFE, 0x2F1F, i16(d->unfold - 4096)));

    std::vector<DroneRecord*> more;
    for (int i = 1; i < 9; ++i) more.push_back(launch());
    frame();
    EXPECT_EQ(more[6]->drone_index, 7);
    EXPECT_EQ(more[7]->drone_index, 0) << "the ninth drone";
    EXPECT_EQ(packet_cluts(more[7]->model, 0), std::vector<u16>(2, u16(0x4BB8)));
}

TEST_F(Drone, HitsDoNothingUntilTheChase) {
    DroneRecord* d = launch();
    frame(2);
    screen_at(&d->target, 1234, 0);
    frame();
    EXPECT_NE(d->target.screen_x, 1234) << "locks can be taken in flight: its target follows it";
    // Up to the last frame of the unfolding (the next one starts the chase).
    ASSERT_TRUE(test_support::wait_for(
        "the unfolding's last frame", 400, [&] { return d->fly_phase == kDroneUnfold && d->timer == 150; }, [&] {
            lock_hit(&d->target, 5000);
            shot_hit(&d->box, 5000);
            frame();
        }));
    EXPECT_EQ(d->unfold, kDroneUnfolded);
    frame();
    ASSERT_EQ(d->header.state, drone_chase);
    EXPECT_EQ(d->target.hit_points, 2047);
    EXPECT_EQ(d->flash, -1);
    lock_hit(&d->target, 100);
    frame();
    EXPECT_EQ(d->target.hit_points, 2047 - 100);
    EXPECT_NE(d->flash, -1) << "flashes";
}

// Chasing, the drone takes a lock in the sight and reaches the collision
// pass; it lives at exactly 2,047 hit points, by a lock or a shot.
TEST_F(Drone, ChasingItLocksAndLivesAtExactlyItsHitPoints) {
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "stage-13 drone, lock" : "stage-13 drone, shot");
        DroneRecord* d = chasing();
        EXPECT_TRUE(test_support::locks_in_sight(&d->target, [&] { frame(); })) << "locked in the sight";
        EXPECT_TRUE(test_support::shape_submitted(g_shape_buffer, &d->box)) << "shootable";
        if (lock) lock_hit(&d->target, 2047);
        else shot_hit(&d->box, 2047);
        frame();
        EXPECT_EQ(d->header.state, drone_chase) << "alive at exactly its hit points";
        if (lock) lock_hit(&d->target, 1);
        else shot_hit(&d->box, 1);
        frame();
        EXPECT_EQ(d->header.state, drone_burst);
        frame(30);
    }
}

// The player's own bolt and laser, through the collision pass and the
// lock-on system: chasing, once it has come down where bolts fly, the drone
// is hit where it is by a shot and takes a lock, each lowering its 2,047 hit
// points; below 0 it pays 500.
TEST_F(Drone, ChasingItTakesRealShotsAndLocks) {
    DroneRecord* d = nullptr;
    expect_real_hits([&] {
        if (d) d->header.state = nullptr;
        d = chasing();
        play_frame();
        EXPECT_TRUE(test_support::wait_for("the chasing drone where bolts fly", 600,
                                           [&] { return shot_reaches(&d->box); }, [&] { play_frame(); }));
        return RealTarget{"stage-13 drone", &d->box, &d->target, &d->target.hit_points, 2047, 500};
    });
    d->header.state = nullptr;
    frame();
}

// Chasing, the drone swings across the ship's x and holds to the ship's y
// wherever the ship goes.
TEST_F(Drone, ChasingItFollowsTheShip) {
    for (const i32 py : {30000, -70000}) {
        player_at(0, -py);
        DroneRecord* d = chasing();
        player_at(0, py);
        const i32 y = d->header.position[1];
        frame(90);
        EXPECT_LT(std::abs(d->header.position[1] - py), std::abs(y - py) - 16384)
            << "the stage-13 drone turns to the ship's y " << py;
        d->header.state = nullptr;
        frame();
    }
    for (const i32 px : {30000, -30000}) {
        player_at(px, 0);
        DroneRecord* d = chasing();
        i32 low = d->header.position[0], high = low;
        for (i32 f = 0; f < 240; ++f) {
            frame();
            low = std::min(low, d->header.position[0]), high = std::max(high, d->header.position[0]);
        }
        EXPECT_LT(low, px) << "the stage-13 drone swings across the ship's x " << px;
        EXPECT_GT(high, px) << "the stage-13 drone swings across the ship's x " << px;
        d->header.state = nullptr;
        frame();
    }
}

TEST_F(Drone, ScoresOnceByTheFirstRouteBelowZero) {
    for (bool lock_first : {true, false}) {
        DroneRecord* d = chasing();
        const u32 score = g_players[0].score;
        if (lock_first) lock_hit(&d->target, 2047 + 1);
        else lock_hit(&d->target, 10);
        shot_hit(&d->box, 2047 + 1);
        frame();
        EXPECT_EQ(d->header.state, drone_burst) << lock_first;
        EXPECT_EQ(g_players[0].score - score, 500u) << lock_first;
        frame(30);
        EXPECT_FALSE(alive(d));
    }
}

TEST_F(Drone, BurstsInFiveBlastsThenEnds) {
    DroneRecord* d = chasing();
    vibration_reset();
    boss_->command = kDroneSelfDestruct;
    std::vector<i32> blasts;
    size_t seen = 0;
    for (i32 f = 0; f < 30 && alive(d); ++f) {
        frame();
        const size_t n = effects(kEffectExplosionSprite2).size();
        for (; seen < n; ++seen) blasts.push_back(f);
        if (f == 0) {
            EXPECT_EQ(g_vibration.big_strength, 128);
            EXPECT_EQ(d->lockable, 0);
        }
        if (f == 20) {
            EXPECT_TRUE(alive(d));
        }
        if (f == 21) {
            EXPECT_FALSE(alive(d)) << "trail-out and end at burst frame 21";
        }
    }
    EXPECT_EQ(blasts, (std::vector<i32>{0, 8, 8, 16, 16}));
}

TEST_F(Drone, OnlyABrokenOffDroneLeavesTheScreen) {
    DroneRecord* d = chasing();
    for (int i = 0; i < 30; ++i) {
        screen_at(&d->target, 300, 0);
        frame();
    }
    EXPECT_TRUE(alive(d)) << "chasing drones stay";
    EXPECT_EQ(d->header.state, drone_chase);

    struct Case {
        i16 x, y;
        bool stays;
    } cases[] = {{208, 216, true}, {-208, -216, true}, {209, 0, false}, {0, -217, false}};
    for (const Case& c : cases) {
        DroneRecord* e = chasing();
        boss_->command = kDroneBreakOff;
        screen_at(&e->target, c.x, c.y);
        frame();
        EXPECT_EQ(e->chasing, 0);
        const i32 vy = e->header.velocity[1];
        screen_at(&e->target, c.x, c.y);
        frame();
        EXPECT_EQ(alive(e), c.stays) << c.x << " " << c.y;
        if (!c.stays) {
            EXPECT_FALSE(e->model.packets) << "its model freed";
        }
        if (c.stays) {
            EXPECT_LT(e->header.velocity[1], vy) << "climbs away";
        }
        boss_->command = kDroneCommandNone;
        if (alive(e)) e->header.state = drone_end;
        frame();
    }
}

TEST_F(Drone, SwingsAcrossTheShip) {
    DroneRecord* d = chasing();
    player_at(0, 0);
    i32 lo = 1 << 30, hi = -(1 << 30);
    for (int i = 0; i < 600; ++i) {
        screen_at(&d->target, 0, 0);
        frame();
        lo = std::min(lo, d->header.position[0]);
        hi = std::max(hi, d->header.position[0]);
    }
    EXPECT_LT(lo, -1024);
    EXPECT_GT(hi, 1024);
    EXPECT_EQ(d->header.state, drone_chase);
    EXPECT_LE(std::abs(d->header.velocity[0]), 98304);
}

// The model, a morph entry that does not fit, or any allocation failing:
// the drone frees what it built and never runs.
TEST_F(Drone, RefusesMisfitsAndFailedBuilds) {
    for (u32 k = 1; k <= 5; ++k) {
        fail_allocation(k);
        DroneRecord* d = launch();
        frame();
        EXPECT_FALSE(alive(d)) << "allocation " << k;
    }
    DroneRecord* ok = launch();
    frame();
    EXPECT_TRUE(alive(ok));

    std::vector<u8> file = test_support::boss13_objects_file();
    file[(834 + 1) * 4 + 12] = 9;  // nine vertices in a table for eight
    file_bytes(kDroneModelFile, file);
    DroneRecord* misfit = launch();
    frame();
    EXPECT_FALSE(alive(misfit));
}

}  // namespace
