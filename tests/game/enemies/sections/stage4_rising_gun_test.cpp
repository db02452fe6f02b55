// Stage 4's rising guns: which rise, the rise and raise, the volleys and
// their pause, the burst and the wreck.
#include <gtest/gtest.h>

#include <numeric>
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/enemies/sections/stage4_rising_gun.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "tests/game/enemies/sections/section_fixture.h"
#include "tests/support/lock_slots.h"

namespace {

constexpr u32 kGun = stage_type_id(kRisingGunRow);

class RisingGun : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage4);
        scene_file(kStage4SceneFile, {21126, 21150, 21174, 21198, 21222, 21246, 21478, 22162, 22712, 22888, 23064,
                                      23240, 23416, 23592, 23760, 23928, 24096, 24264});
        player_at(0, 20000);
    }
    // A gun of variant 0 brought to the origin, run up to its first combat
    // frame.
    RisingGunRecord* combat_gun() {
        auto* g = spawn<RisingGunRecord>(kGun, {}, 0);
        frame();
        g->header.position[0] = g->header.position[1] = 0;
        g->state_countdown = 0;
        EXPECT_TRUE(frames_until("the combat", 600, [&] { return g->header.state.get() == stage4_rising_gun_combat; }));
        return g;
    }
};

TEST_F(RisingGun, ProfilesSumToTheirTravel) {
    EXPECT_EQ(std::accumulate(std::begin(g_rising_gun_rise), std::end(g_rising_gun_rise), 0), 53760);
    EXPECT_EQ(std::accumulate(std::begin(g_rising_gun_pitch), std::end(g_rising_gun_pitch), 0), 14503);
}

// Tier 0 keeps variant 1 down; variant 3 never rises; the passive guns
// the spawner keeps down are not counted.
TEST_F(RisingGun, WhichRiseByTier) {
    for (u8 tier : {u8(0), u8(1)}) {
        SCOPED_TRACE(tier);
        encroachment_tier(tier);
        const auto before = g_enemy_tallies;
        spawn(stage_type_id(kRisingGunSpawnerRow), {}, 0, 1);
        frame(2);
        u32 rising = 0;
        for (EnemyRecord* e : enemies(kGun)) {
            const bool passive = e->state.get() == stage4_rising_gun_passive;
            const u32 v = e->parameter & 15;
            EXPECT_EQ(passive, v == 3 || (tier == 0 && v == 1)) << v;
            rising += passive ? 0 : 1;
            e->state = nullptr;
        }
        EXPECT_EQ(rising, tier == 0 ? 3u : 4u);
        EXPECT_EQ(g_enemy_tallies.appeared - before.appeared, tier == 0 ? 4 : 5);
        frame();
    }
}

// Wait, 60 frames of rise back to ground level, 30 of raise.
TEST_F(RisingGun, RisesThenRaises) {
    auto* g = spawn<RisingGunRecord>(kGun, {}, 0);
    frame();
    EXPECT_EQ(g->state_countdown, 209);
    frame(210);
    EXPECT_EQ(g->header.state.get(), stage4_rising_gun_wait);
    frame();
    EXPECT_EQ(g->header.state.get(), stage4_rising_gun_rise);
    EXPECT_EQ(g->header.position[2], -53760);
    EXPECT_EQ(sounds().back(), (test_support::SoundCall{3, 0, false}));
    frame(60);
    EXPECT_EQ(g->header.position[2], 0);
    EXPECT_EQ(g->header.state.get(), stage4_rising_gun_raise);
    EXPECT_TRUE(g->target_active);
    frame(30);
    EXPECT_EQ(g->pitch, 14503);
    EXPECT_EQ(g->header.state.get(), stage4_rising_gun_combat);
    EXPECT_EQ(g->list, kGunRaised);
}

// The charge glow on the first combat frame, then the volley once on the
// target; the pause after it at rank 64 is (rand & 15) + 39.
TEST_F(RisingGun, GlowThenVolleyThenThePause) {
    g_rank = 64;
    RisingGunRecord* g = combat_gun();
    frame();
    EXPECT_EQ(effects(kEffectChargeGlow).size(), 1u);
    EXPECT_EQ(g->shot_countdown, -1);
    ASSERT_TRUE(frames_until("the first shot", 400, [&] { return !shots(2).empty(); }, [&] {
        screen_at(&g->target, 0, 0);
        frame();
    }));
    ASSERT_EQ(shots(2).size(), 1u);
    // The pause drew the last number.
    const i32 last = i32((g_library_rand_state >> 16) & 32767);
    EXPECT_EQ(g->shot_countdown, (last & 15) + 39);
    EXPECT_EQ(g->charge.slot, kNoSlot);
}

// At rank 0 the speed class (rank - 1) >> 5 would be -1: the shot takes
// class 0's speed.
TEST_F(RisingGun, RankZeroFiresAtClassZero) {
    g_rank = 0;
    RisingGunRecord* g = combat_gun();
    ASSERT_TRUE(frames_until("the first shot", 400, [&] { return !shots(2).empty(); }, [&] {
        screen_at(&g->target, 0, 0);
        frame();
    }));
    ASSERT_EQ(shots(2).size(), 1u);
    EXPECT_EQ(shots(2)[0]->speed, g_shot_ex_speeds.rows[0][0]);
}

// A gun at 60 or lower on the screen keeps aiming without firing; at 59 it
// fires.
TEST_F(RisingGun, NoFireLowOnTheScreen) {
    for (const auto& [y, fires] : {std::pair{i16(60), false}, std::pair{i16(59), true}}) {
        SCOPED_TRACE(y);
        RisingGunRecord* g = combat_gun();
        EXPECT_EQ(frames_until("the first shot", 400, [&] { return !shots(2).empty(); }, [&] {
            screen_at(&g->target, 0, y);
            frame();
        }),
                  fires);
        for (ShotRecord* s : shots(2)) s->state = nullptr;
        g->header.state = nullptr;
        frame();
    }
}

// Once seen, a gun that leaves the view escapes, freeing the lock on it.
TEST_F(RisingGun, LeavingTheViewItEscapes) {
    test_support::PlayerLockSlots slots;
    RisingGunRecord* g = combat_gun();
    ASSERT_EQ(g->seen, 1);
    slots.lock(&g->target);
    ASSERT_EQ(target_lock_count(&g->target), 1);
    const auto before = g_enemy_tallies;
    g->header.position[0] = 0x4000000;
    g_frame_mod4 = 1;
    frame();
    EXPECT_EQ(g->header.state.get(), stage4_rising_gun_end);
    EXPECT_EQ(g_enemy_tallies.escaped, before.escaped + 1);
    EXPECT_EQ(target_lock_count(&g->target), 0);
}

// Killed: a puff on odd burst frames from 7 to 29, the final blast on frame
// 30, then the wreck at its raised height.
TEST_F(RisingGun, BurstThenWreck) {
    RisingGunRecord* g = combat_gun();
    const auto before = g_enemy_tallies;
    lock_hit(&g->target, 512);
    traced_frame();
    EXPECT_EQ(g_enemy_tallies.destroyed, before.destroyed + 1);
    EXPECT_EQ(g->header.state.get(), stage4_rising_gun_dying);
    std::vector<u32> puffs;
    u32 final_frame = 0;
    for (u32 f = 1; f <= 31; ++f)
        for (const auto& e : traced_frame()) {
            if (e.type != 21) continue;
            if (e.scale == 12288)
                final_frame = f;
            else
                puffs.push_back(f);
        }
    std::vector<u32> odd;
    for (u32 f = 7; f < 30; f += 2) odd.push_back(f);
    EXPECT_EQ(puffs, odd);
    EXPECT_EQ(final_frame, 30u);
    EXPECT_EQ(g->list, kGunWreck);
    EXPECT_EQ(g->header.position[2], 0);
}

}  // namespace
