// Stage 9's satellite ring: the spawn of sixteen satellites, the command
// queue (waiting while spawning, newest first, one a frame), the turn that
// arms the weapon shapes, the volleys by level, a body hit and the ring's
// end once no satellite is left.
#include <gtest/gtest.h>

#include <cmath>

#include <vector>
#include "game/enemies/boss_parts/stage9_satellites.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "tests/support/copies.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/kind_harness.h"
#include "tests/support/kind_models.h"
#include "tests/support/listed_heap_fake.h"

namespace {

const u32 kRing = kind_type_id(kSatelliteRingRows[kSatelliteStage9]);
const u32 kSatellite = kind_type_id(kSatelliteRows[kSatelliteStage9]);

class Satellites : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage9);
        std::vector<u8> file(kSatelliteModelWord * 4, 0);
        const std::vector<u8> model = test_support::kind_model_bytes(1);
        file.insert(file.end(), model.begin(), model.end());
        file_bytes(kSatelliteModelFile, file);
        block_ = fake_owner<RingCommandBlock>();
        point_ = fake_owner<i32[3]>()[0];
        arguments_ = fake_owner<i16[2]>()[0];
    }
    SatelliteRingRecord* ring() {
        auto* r = spawn<SatelliteRingRecord>(kRing, {});
        r->block = block_;
        r->owner_point = point_;
        r->radius_target = 2000;
        r->unfold_radius = 1500;
        return r;
    }
    std::vector<SatelliteRecord*> satellites() {
        std::vector<SatelliteRecord*> out;
        for (EnemyRecord* e : enemies(kSatellite)) out.push_back(reinterpret_cast<SatelliteRecord*>(e));
        return out;
    }
    // A command with its argument in the boss's slot k.
    void command(u32 c, i16 argument, u32 k = 0) {
        arguments_[k] = argument;
        block_->command = c;
        block_->argument = &arguments_[k];
    }

    RingCommandBlock* block_ = nullptr;
    i32* point_ = nullptr;
    i16* arguments_ = nullptr;
};

TEST_F(Satellites, VolleySizesByLevel) {
    const u32 sizes[] = {0, 1, 3, 5, 6, 7, 8, 9, 9};
    for (i32 level = 0; level <= 8; ++level) {
        stage(kStage9);
        auto* s = fake_owner<SatelliteRecord>();
        s->world[1] = 256 * 40;
        satellite_volley(s, level);
        EXPECT_EQ(shots(kShotSpinningBullet).size(), sizes[level]) << level;
    }
}

TEST_F(Satellites, SixteenSpawnsThenCommandsNewestFirstOneAFrame) {
    SatelliteRingRecord* r = ring();
    frame();
    EXPECT_EQ(block_->status, kRingSpawning);
    const i16 level = r->volley_level;
    command(kRingCommandVolley, 5);
    frame();
    EXPECT_EQ(block_->command, 0u);  // taken into the queue
    command(kRingCommandSetHits, 77, 1);
    u32 frames = 2;
    for (; frames < 100; ++frames) {
        frame();
        if (block_->status != kRingSpawning) break;
        // Queued, not carried out.
        EXPECT_EQ(r->count, 2);
        EXPECT_EQ(r->volley_level, level);
        for (SatelliteRecord* s : satellites()) EXPECT_NE(s->hit_points, 77);
    }
    EXPECT_EQ(satellites().size(), kRingSatellites);
    EXPECT_EQ(block_->status, kRingSpawned);
    // The first idle run (in the frame of the last spawn) carried out the
    // newest.
    EXPECT_EQ(r->count, 1);
    for (SatelliteRecord* s : satellites()) EXPECT_EQ(s->hit_points, 77);
    EXPECT_EQ(r->volley_level, level);
    frame();
    EXPECT_EQ(r->volley_level, 5);
    // Orbit angles by index.
    std::vector<i16> angles;
    for (SatelliteRecord* s : satellites()) angles.push_back(s->orbit_angle);
    EXPECT_EQ(angles.front(), 0);
    EXPECT_EQ(angles.back(), i16(15 << 12));
}

TEST_F(Satellites, TheTurnArmsTheWeaponShapesForTheChase) {
    SatelliteRingRecord* r = ring();
    frame(80);
    ASSERT_EQ(block_->status, kRingSpawned);
    for (SatelliteRecord* s : satellites()) EXPECT_EQ(s->weapon_shape.flags, kSatelliteWeaponFlags);
    command(kRingCommandChase, 2);
    frame();
    EXPECT_EQ(block_->status, kRingTurning);
    EXPECT_EQ(r->mode, 2);
    ASSERT_TRUE(test_support::wait_for("the ring's chase", 600,
                                       [&] { return r->header.state == enemy_satellite_ring_state_chase; },
                                       [&] { frame(); }));
    EXPECT_EQ(r->header.angles[0], 0);
    EXPECT_EQ(r->header.angles[1], 0x8000);
    for (SatelliteRecord* s : satellites()) {
        EXPECT_EQ(s->weapon_shape.flags, kSatelliteWeaponFlags & ~0x40);
        EXPECT_EQ(s->body_shape.flags, kSatelliteBodyFlags);
    }
    frame();
    EXPECT_EQ(g_shape_buffer.used, satellites().size() * 2 * kShapeEntrySizes[kShapeSphere])
        << "each submits its weapon and body spheres every frame";
    // Chasing, the ring closes in on the ship wherever the ship goes.
    for (const auto& [px, py] : {std::pair<i32, i32>{40000, 20000}, {-40000, -20000}}) {
        player_at(px, py);
        const auto distance = [&] { return std::hypot(double(r->header.position[0] - px), double(r->header.position[1] - py)); };
        const double before = distance();
        frame(120);
        EXPECT_LT(distance(), before * 3 / 4) << "the stage-9 satellite ring chases the ship at " << px << ", " << py;
    }
}

TEST_F(Satellites, ABodyHitExplodesIntoAVolley) {
    ring();
    frame(80);
    SatelliteRecord* s = satellites()[3];
    shot_hit(&s->body_shape, 97, 0x40);
    frame();
    EXPECT_EQ(effects(38).size(), 1u);
    // Rank 64: level 3, five shots.
    EXPECT_EQ(shots(kShotSpinningBullet).size(), 5u);
    frame(2);
    EXPECT_EQ(satellites().size(), kRingSatellites - 1);
}

TEST_F(Satellites, AWeaponKillShrinksItAndTheRingEndsWithTheLast) {
    SatelliteRingRecord* r = ring();
    frame(80);
    SatelliteRecord* s = satellites()[0];
    const u32 score = g_players[0].score;
    shot_hit(&s->weapon_shape, 10239 + 1);
    frame();
    EXPECT_EQ(s->header.state, enemy_satellite_state_shrink);
    EXPECT_EQ(g_players[0].score - score, 3500u);
    frame(45);
    EXPECT_EQ(satellites().size(), kRingSatellites - 1);
    command(kRingCommandEnd, 0);
    frame(4);
    EXPECT_TRUE(satellites().empty());
    EXPECT_EQ(block_->status, kRingEmpty);
    EXPECT_FALSE(alive(r));
}

// The player's own bolt, through the collision pass: once the ring chases,
// a satellite's weapon shape is hit where it is by a shot, which lowers its
// 10,239 hit points; below 0 it pays 3,500.
TEST_F(Satellites, AChasingSatelliteTakesRealShots) {
    SatelliteRingRecord* r = nullptr;
    expect_real_hits([&] {
        if (r) {
            command(kRingCommandEnd, 0);
            frame(4);
        }
        r = ring();
        frame(80);
        command(kRingCommandChase, 2);
        EXPECT_TRUE(test_support::wait_for("the ring's chase", 600,
                                           [&] { return r->header.state == enemy_satellite_ring_state_chase; },
                                           [&] { frame(); }));
        play_frame();
        SatelliteRecord* s = satellites()[0];
        return RealTarget{"stage-9 satellite", &s->weapon_shape, nullptr, &s->hit_points, 10239, 3500};
    });
}

// The release flings the ring open: its radius target falls by 0x400 a
// frame, each satellite spins by 1152 a frame and follows the radius until
// it leaves the screen, where it ends and frees its model (or is shot down
// on the way); the ring ends with the last.
TEST_F(Satellites, TheReleaseFlingsThemOffTheScreenAndTheRingEndsWithTheLast) {
    const int live = test_support::g_alloc_live;
    SatelliteRingRecord* r = ring();
    frame(80);
    ASSERT_EQ(block_->status, kRingSpawned);
    command(kRingCommandRelease, 0);
    frame();
    EXPECT_EQ(block_->status, kRingReleased);
    EXPECT_EQ(r->header.state, enemy_satellite_ring_state_release);
    const std::vector<SatelliteRecord*> all = satellites();
    std::vector<u16> spins;
    for (SatelliteRecord* s : all) {
        EXPECT_EQ(s->header.state, enemy_satellite_state_release);
        spins.push_back(s->header.angles[2]);
    }
    const i32 target = r->radius_target;
    frame();
    EXPECT_EQ(r->radius_target, target - 0x400);
    ASSERT_EQ(satellites().size(), kRingSatellites) << "still on the screen";
    for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(all[k]->header.angles[2], u16(spins[k] + 1152)) << k;
    // Flung out, they can still be shot down.
    const u32 score = g_players[0].score;
    shot_hit(&all[0]->weapon_shape, 10239 + 1);
    frame();
    EXPECT_EQ(all[0]->header.state, enemy_satellite_state_shrink);
    EXPECT_EQ(g_players[0].score - score, 3500u);
    size_t left = kRingSatellites;
    u32 frames = 0;
    ASSERT_TRUE(frames_until("the ring's end", 600, [&] { return !alive(r); }, [&] {
        frame();
        ++frames;
        EXPECT_LE(satellites().size(), left);
        left = satellites().size();
    }));
    EXPECT_TRUE(satellites().empty());
    EXPECT_EQ(block_->status, kRingEmpty);
    EXPECT_GT(frames, 5u);
    EXPECT_EQ(test_support::g_alloc_live, live) << "every model freed";
}

TEST_F(Satellites, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses(
        {{"satellite ring", g_enemy_satellite_ring_rows}, {"satellite", g_enemy_satellite_rows}});
}

}  // namespace
