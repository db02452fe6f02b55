// Stage 9's mortar shot and flare: the lob (rise, turn, fall, burst where
// it lands), the burst sizes by level, a mortar shot down or touching the
// player, and the flare's sound and run.
#include <gtest/gtest.h>

#include <vector>
#include "game/enemies/shots/stage9_mortar.h"
#include "game/play/effects/effects.h"
#include "game/play/player/player.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr u32 kMortar = stage_type_id(kMortarShotRow);
constexpr u16 kImpact = u16(kMortarImpactEffect);

class Mortar : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage9);
    }
    // A mortar at the playfield point (x, y) launched at speed v with the
    // burst level in the parameter's low byte, through its init.
    MortarShot* mortar(i32 x, i32 y, i16 v, u32 level) {
        const LongVector at{x, y, 0};
        const AnglePair pair{0, 0};
        auto* m = reinterpret_cast<MortarShot*>(spawn_shot(kMortar, &at, 10, &pair, v, 0, level));
        EXPECT_NE(m, nullptr);
        if (m) shot_mortar_init(m);
        return m;
    }
    static std::vector<i32> burst_angles() {
        std::vector<i32> out;
        for (ShotRecord* s : shots(kShotSpinningBullet)) out.push_back(i16(s->angle));
        return out;
    }
};

TEST_F(Mortar, BurstSizesByLevel) {
    struct Case {
        u32 level;
        u32 shots;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 3}, Case{5, 3}}) {
        stage(kStage9);
        MortarShot* m = mortar(0, 0, 256, 0);
        m->burst_level = i16(c.level);
        shot_mortar_burst(m);
        const std::vector<i32> a = burst_angles();
        ASSERT_EQ(a.size(), c.shots) << c.level;
        if (c.shots == 3) {
            // Left, right, then the aim itself.
            EXPECT_EQ(i16(a[0] - a[2]), -0x1800) << c.level;
            EXPECT_EQ(i16(a[1] - a[2]), 0x1800) << c.level;
        }
        // The impact flare in every case.
        EXPECT_EQ(effects(kImpact).size(), 1u) << c.level;
    }
}

// The level comes from the spawn parameter's low byte, or the rank.
TEST_F(Mortar, BurstLevelFromParameterOrRank) {
    EXPECT_EQ(mortar(0, 0, 256, 0x103)->burst_level, 3);
    g_rank = 7 << 4;
    EXPECT_EQ(mortar(0, 0, 256, 0)->burst_level, 2);
    g_rank = 6 << 4;
    EXPECT_EQ(mortar(0, 0, 256, 0)->burst_level, 1);
}

// Up past 6,656, then down to 0, where it bursts (one shot at rank 64) and
// ends; meanwhile it climbs the screen, slowing.
TEST_F(Mortar, ItRisesTurnsFallsAndBursts) {
    MortarShot* m = mortar(-256 * 60, 256 * 40, 128, 0);
    EXPECT_EQ(m->header.state, shot_mortar_state_rise);
    EXPECT_EQ(m->header.cancel_state, shot_explode);
    // Up the screen it climbs, slowed by its lift each frame.
    const i32 y0 = m->header.position[1], vy0 = m->header.velocity[1], lift = m->lift;
    EXPECT_GT(vy0, 0);
    EXPECT_LT(lift, 0);
    i32 peak = 0;
    u32 frames = 0, turned_at = 0;
    i32 y = y0, vy = vy0;
    ASSERT_TRUE(frames_until("the landing", 400, [&] { return !alive(m) || m->header.state == shot_mortar_end; }, [&] {
        shot_frame();
        ++frames;
        y += vy;
        vy += lift;
        if (m->header.state != shot_mortar_end) {
            EXPECT_EQ(m->header.position[1], y) << frames;
        }
        peak = std::max(peak, m->header.position[2]);
        if (!turned_at && m->header.state == shot_mortar_state_fall) turned_at = frames;
    }));
    EXPECT_GT(peak, 6656);
    EXPECT_GT(turned_at, 0u);
    EXPECT_LT(turned_at, frames);
    EXPECT_EQ(m->header.position[2], 0);
    EXPECT_EQ(shots(kShotSpinningBullet).size(), 1u);
    EXPECT_EQ(effects(kImpact).size(), 1u);
}

TEST_F(Mortar, ShotDownItPaysAndStillFlares) {
    MortarShot* m = mortar(0, 0, 256, 0);
    shot_frame();
    const u32 score = g_players[0].score;
    shot_hit(&m->shape, 2);
    shot_frame();
    EXPECT_EQ(g_players[0].score, score + 700);
    EXPECT_EQ(effects(kImpact).size(), 1u);
    EXPECT_TRUE(shots(kShotSpinningBullet).empty());
    shot_frame();
    EXPECT_FALSE(alive(m));
}

TEST_F(Mortar, TheFlareSoundsUnlessSilent) {
    static std::vector<i32>* heard = nullptr;
    std::vector<i32> programs;
    heard = &programs;
    const SoundRequestHook saved = g_se_request_hook;
    g_se_request_hook = [](i32 bank, i32 program, SoundRequest) { heard->push_back(bank * 100 + program); };
    const LongVector at{};
    for (u32 id : {kMortarImpactEffect, kMortarImpactEffect | 0x80000000u}) {
        EffectRecord* e = spawn_effect_at(id, &at, nullptr, 4096, 0);
        ASSERT_NE(e, nullptr);
        effect_flare_sprite_init(e);
    }
    g_se_request_hook = saved;
    EXPECT_EQ(programs, (std::vector<i32>{1807}));
    for (EffectRecord* e : effects(kImpact)) {
        EXPECT_EQ(e->state, effect_sprite_drift_run);
        EXPECT_EQ(e->flags, 0xFFFF);
    }
}

}  // namespace
