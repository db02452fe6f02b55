// Stage 6's weapons platform and its pop-up turrets: the turrets' waking,
// their salvos and spin, the platform's entrance, picks and fall, and the
// motion tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>
#include "game/enemies/sections/stage6_carrier.h"
#include "game/enemies/sections/stage6_cradles.h"
#include "game/enemies/sections/stage6_platform.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "tests/game/enemies/sections/section_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

constexpr u32 kPlatform = stage_type_id(kS6PlatformRow);
constexpr u32 kTurret = stage_type_id(kS6PopupTurretRow);
constexpr u32 kHatch = stage_type_id(kS6PlatformHatchRow);

class Stage6Platform : public test_support::SectionHarness {
protected:
    void SetUp() override {
        SectionHarness::SetUp();
        stage(kStage6);
        scene_file(kStage6SceneFile, {2, 1082, 8040, 9584, 11068, 11208, 11402, 11760, 12118, 13704, 13872, 14168,
                                      14230, 14398, 14694, 14990, 15286});
        model_file(kS6CradleMissileModelFile, 1);  // the hatches' missiles
        g_stage_clock = 3720;
    }
    PlatformRecord* platform(u8 tier) {
        encroachment_tier(tier);
        auto* p = spawn<PlatformRecord>(kPlatform);
        frame(2);  // the platform's init, then its turrets'
        return p;
    }
    std::vector<PopupTurretRecord*> turrets() {
        std::vector<PopupTurretRecord*> out;
        for (EnemyRecord* e : enemies(kTurret)) out.push_back(reinterpret_cast<PopupTurretRecord*>(e));
        return out;
    }
    // A turret on its own, its pivot near the playfield's centre, woken.
    PopupTurretRecord* lone_turret() {
        auto* t = spawn<PopupTurretRecord>(kTurret, {0, -220672, 0}, 0);
        frame();
        t->active = 1;
        t->timer = 0;
        player_at(0, 30000);
        return t;
    }
    void clear_shots() {
        for (ShotRecord* s : shots(2)) s->state = nullptr;
        shot_frame();
    }
};

template <class T, std::size_t N>
u32 sum(const T (&t)[N], std::size_t n = N) {
    return std::accumulate(t, t + n, 0u);
}

TEST_F(Stage6Platform, MotionTables) {
    EXPECT_EQ(sum(kPopupTurretRise), 18688u);
    EXPECT_EQ(kPopupTurretRise[0], 20);
    EXPECT_EQ(kPopupTurretRise[59], 20);
    EXPECT_EQ(sum(kPopupTurretSpin1, 60), 1536u);
    EXPECT_EQ(*std::max_element(std::begin(kPopupTurretSpin1), std::end(kPopupTurretSpin1)), 50);
    EXPECT_EQ(kPopupTurretSpin1[0], 1);
    EXPECT_EQ(kPopupTurretSpin1[60], 50);
    EXPECT_EQ(sum(kPopupTurretSpin2), 3072u);
    EXPECT_EQ(kPopupTurretSpin2[0], 0);
    EXPECT_EQ(*std::max_element(std::begin(kPopupTurretSpin2), std::end(kPopupTurretSpin2)), 51);
    // The platform turns in by the carrier's table's second half.
    EXPECT_EQ(std::accumulate(kStage6SpinIn, kStage6SpinIn + 180, 0u), 0x4000u);
}

// Tier 2: eight turrets on mounts 0..7; at most four active; the first four
// keep their own wait, the fifth to eighth wake at once. The entrance ends
// at half a turn; at tiers 0 and 1 it ends level with no turrets.
TEST_F(Stage6Platform, TurretModeWakesAtMostFour) {
    PlatformRecord* p = platform(2);
    auto list = turrets();
    ASSERT_EQ(list.size(), 8u);
    std::vector<u32> mounts;
    for (auto* t : list) mounts.push_back(t->header.parameter);
    std::sort(mounts.begin(), mounts.end());
    EXPECT_EQ(mounts, (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7}));
    const auto active = [&] {
        std::vector<PopupTurretRecord*> out;
        for (auto* t : list)
            if (t->active) out.push_back(t);
        return out;
    };
    frame(6);
    auto first = active();
    ASSERT_EQ(first.size(), 4u);
    for (auto* t : first) EXPECT_GE(t->timer, 50);  // their own (rand & 0x7f) + 60, counting down
    for (auto* t : first) {
        t->destroyed = 1;
        t->active = 0;
    }
    frame(6);
    auto second = active();
    ASSERT_EQ(second.size(), 4u);
    for (auto* t : second) EXPECT_NE(t->header.state.get(), popup_turret_hidden);  // woke at once
    EXPECT_EQ(p->picks_left, 0);
    frame(200);
    EXPECT_EQ(p->header.state.get(), platform_cruise);
    EXPECT_EQ(p->header.angles[2], 0x8000);
    for (u8 tier : {u8(0), u8(1)}) {
        SCOPED_TRACE(int(tier));
        for (auto* t : turrets()) t->header.state = nullptr;
        p->header.state = nullptr;
        frame();
        p = platform(tier);
        EXPECT_TRUE(turrets().empty());
        frame(181);
        EXPECT_EQ(p->header.angles[2], 0);
        EXPECT_EQ(p->header.state.get(), platform_cruise);
        for (EnemyRecord* h : enemies(kHatch)) h->state = nullptr;
    }
}

// Tier 0 arms two hatches, tier 1 four, each a distinct one.
TEST_F(Stage6Platform, HatchPicks) {
    for (u16 tier : {u16(0), u16(1)}) {
        PlatformRecord p{};
        p.tier = tier;
        std::fill(std::begin(p.pick_list), std::end(p.pick_list), i8(-1));
        for (int h = 0; h < 4; ++h) p.pick_list[h] = i8(3 - h);
        p.to_arm = tier == 0 ? 2 : 4;
        std::vector<i32> picked;
        ASSERT_TRUE(test_support::wait_for("every hatch armed", 100, [&] { return p.to_arm <= 0; },
                                           [&] { picked.push_back(platform_pick_hatch(&p)); }))
            << tier;
        std::sort(picked.begin(), picked.end());
        EXPECT_EQ(picked.size(), tier == 0 ? 2u : 4u);
        EXPECT_EQ(std::adjacent_find(picked.begin(), picked.end()), picked.end());
        for (i32 h : picked) EXPECT_TRUE(h >= 0 && h < 4);
    }
}

// With its turrets spent the platform falls; past its track's last key on
// the step of the track's last frame.
TEST_F(Stage6Platform, FallsWhenItsTurretsAreSpent) {
    PlatformRecord* p = platform(2);
    p->header.state = platform_cruise;
    g_stage_clock = 4700;
    for (auto* t : turrets()) t->destroyed = 1;
    frame(2);
    EXPECT_EQ(p->header.state.get(), platform_fall);
    EXPECT_EQ(p->falling, 1);
    EXPECT_GT(p->header.velocity[2], 0);
}

// Each salvo has ((rank - 1) >> 3) + 1 shots, from rank 64 with pauses of
// 8 + (rand & 7) + ((256 - rank) >> 5); the gun spins the other way after.
TEST_F(Stage6Platform, TurretSalvosAndSpin) {
    for (u16 rank : {u16(64), u16(128), u16(1)}) {
        SCOPED_TRACE(rank);
        g_rank = rank;
        PopupTurretRecord* t = lone_turret();
        const i32 per_salvo = ((rank - 1) >> 3) + 1;
        EXPECT_EQ(g_enemy_tallies.appeared, 0);
        // The fire steps, seen by the pause each one sets.
        std::vector<i32> fire_frames;
        i32 reversed_at = -1;
        i16 speed_before = 0;
        i32 f = 0;
        ASSERT_TRUE(frames_until("the reversed spin", 600, [&] { return reversed_at >= 0; }, [&] {
            speed_before = t->spin_speed;
            const i16 timer_before = t->fire_timer;
            frame();
            if (t->fire_timer > timer_before) fire_frames.push_back(f);
            clear_shots();
            if (t->header.state.get() == popup_turret_reverse) reversed_at = f;
            ++f;
        }));
        EXPECT_GE(g_enemy_tallies.appeared, 1);
        ASSERT_GE(reversed_at, 0);
        EXPECT_EQ(i32(fire_frames.size()), per_salvo);  // the spin-up's shots count in the first salvo
        EXPECT_GT(speed_before, 1400);
        if (rank >= 64)
            for (std::size_t k = 2; k < fire_frames.size(); ++k) {
                const i32 gap = fire_frames[k] - fire_frames[k - 1] - 1;
                EXPECT_GE(gap, 8 + ((256 - rank) >> 5));
                EXPECT_LE(gap, 15 + ((256 - rank) >> 5));
            }
        frame(121);
        EXPECT_LT(t->spin_speed, -1400);
        t->header.state = nullptr;
        frame();
        g_enemy_tallies = {};
    }
}

// Missile mode: four hatches, two armed at tier 0 and four at tier 1; an
// armed one opens once its timer runs out and swings its 60 frames; an
// unarmed one never opens.
TEST_F(Stage6Platform, HatchesByTier) {
    for (u8 tier : {u8(0), u8(1)}) {
        SCOPED_TRACE(int(tier));
        PlatformRecord* p = platform(tier);
        std::vector<PlatformHatchRecord*> hatches;
        for (EnemyRecord* e : enemies(kHatch)) hatches.push_back(reinterpret_cast<PlatformHatchRecord*>(e));
        ASSERT_EQ(hatches.size(), 4u);
        i32 armed = 0;
        for (auto* h : hatches) armed += h->armed;
        EXPECT_EQ(armed, tier == 0 ? 2 : 4);
        frame(320);  // open timers of at most 247, then the swing
        for (auto* h : hatches) {
            SCOPED_TRACE(h->header.parameter);
            const bool left = h->header.parameter < 2;
            if (h->armed) {
                EXPECT_EQ(h->header.state.get(), platform_hatch_open);
                EXPECT_EQ(h->mount_angles[2], u16(left ? -5462 : 5462));
                EXPECT_EQ(h->mount[1], -212480 + 21504);
            } else {
                EXPECT_EQ(h->header.state.get(), platform_hatch_closed);
                EXPECT_EQ(h->mount_angles[2], 0);
            }
        }
        for (auto* h : hatches) h->header.state = nullptr;
        p->header.state = nullptr;
        frame();
    }
}

TEST_F(Stage6Platform, HatchSwingTables) {
    EXPECT_EQ(sum(kHatchSwingX), 36608u);
    EXPECT_EQ(sum(kHatchSwingY), 21504u);
    EXPECT_EQ(sum(kHatchSwingAngle), 5462u);
    EXPECT_EQ(kHatchSwingX[0], 39);
    EXPECT_EQ(kHatchSwingY[59], 23);
    EXPECT_EQ(kHatchSwingAngle[0], 6);
}

// A turret never woken stays hidden, never counted; a mount beyond the
// table ends the turret at once.
TEST_F(Stage6Platform, UnwokenTurretStaysHidden) {
    auto* t = spawn<PopupTurretRecord>(kTurret, {}, 3);
    auto* stray = spawn<PopupTurretRecord>(kTurret, {}, 8);
    frame(300);
    EXPECT_EQ(t->header.state.get(), popup_turret_hidden);
    EXPECT_EQ(g_enemy_tallies.appeared, 0);
    EXPECT_EQ(g_enemy_tallies.escaped, 0);
    EXPECT_FALSE(alive(stray));
}

// A woken turret rises 18,688 out of the deck in 60 frames, unfolds, and
// from its spin-up its lock target follows the risen pivot.
TEST_F(Stage6Platform, TurretRisesThenTracksItsTarget) {
    PopupTurretRecord* t = lone_turret();
    const i32 deck = t->base_part.y;
    ASSERT_TRUE(frames_until("the first unfolding", 600, [&] { return t->header.state.get() == popup_turret_unfold1; }));
    EXPECT_EQ(t->base_part.y - deck, 18688);
    t->target.x = t->target.y = t->target.z = 0x7fffffff;
    ASSERT_TRUE(frames_until("the spin-up", 600, [&] { return t->header.state.get() == popup_turret_spinup; }));
    EXPECT_EQ(t->target.y, 0x7fffffff);  // not yet lockable while unfolding
    frame();
    EXPECT_EQ(t->target.x, t->view[0]);
    EXPECT_EQ(t->target.y, t->view[1]);
    EXPECT_EQ(t->target.z, t->view[2]);
}

// A turret killed by lock pays 500, bursts and leaves its wreck drawn,
// whatever stage its gun had reached.
TEST_F(Stage6Platform, TurretKill) {
    PopupTurretRecord* t = lone_turret();
    ASSERT_TRUE(frames_until("the second unfolding", 600, [&] { return t->header.state.get() == popup_turret_unfold2; }));
    g_players[0].score = 0;
    lock_hit(&t->target, kS6PopupTurretHitPoints + 1);
    frame();
    EXPECT_EQ(g_players[0].score, 1000u);  // 500 at the first lock's multiplier of 2
    EXPECT_EQ(t->header.state.get(), popup_turret_wreck);
    EXPECT_EQ(t->destroyed, 1);
    frame(60);
    EXPECT_EQ(t->header.state.get(), popup_turret_drift);
    EXPECT_EQ(t->draw_cursor.get()[0], 7);
}

}  // namespace
