// The boss-stage shots of stages 12 and 16, run in the shot pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/shots/boss_effects.h"
#include "game/enemies/shots/boss_shots.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "tests/support/boss2_fixture.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"

namespace {

constexpr u16 kSprite = stage_type_id(kBossShotSprite);

class BossShots : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(kStage12);
        file_bytes(kBossStageModelFile, test_support::boss2_fixture());
    }
    BitSpriteShot* fire(LongVector at, u16 angle, u8 speed_class = 2, u32 parameter = 0) {
        const AnglePair pair{angle, 0};
        ShotRecord* s = spawn_shot(kSprite, &at, 10, &pair, speed_class, 0, parameter);
        EXPECT_NE(s, nullptr);
        return reinterpret_cast<BitSpriteShot*>(s);
    }
};

TEST_F(BossShots, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses({{"stage 12 shots", g_boss_shot_rows[kBossStage12]},
                                             {"stage 16 shots", g_boss_shot_rows[kBossStage16]}});
}

// The sprite shot restarts its copy's palette rotation, grows by 64 a frame
// up to 4,096 while it flies along its angle, and ends off screen.
TEST_F(BossShots, TheSpriteShotGrowsFliesAndLeavesTheScreen) {
    g_clut_rotate_index[kClutRotateStage12] = 3;
    g_clut_rotate_index[kClutRotateStage16] = 3;
    BitSpriteShot* s = fire({0, 0, 0}, 0x4000);  // up the screen
    shot_frame();
    EXPECT_EQ(g_clut_rotate_index[kClutRotateStage12], 14);
    EXPECT_EQ(g_clut_rotate_index[kClutRotateStage16], 3);
    EXPECT_EQ(s->shot.state, bit_shot_fly);
    EXPECT_EQ(s->shot.cancel_state, bit_shot_burst);
    EXPECT_EQ(s->scale, 1024 + 64);
    EXPECT_EQ(s->shot.velocity[0], 0);
    EXPECT_GT(s->shot.velocity[1], 0);
    shot_frame(60);
    EXPECT_EQ(s->scale, 4096);
    EXPECT_TRUE(frames_until("its end", 600, [&] { return !alive(s); }, [&] { shot_frame(); }));
    EXPECT_GT(s->shot.position[1], 128 * 256);  // past the top edge
    EXPECT_TRUE(effects(kEffectShotBurst).empty());
}

// Cancelled, it bursts (effect 22 at its size) and ends.
TEST_F(BossShots, ACancelledSpriteShotBursts) {
    BitSpriteShot* s = fire({0, 0, 0}, 0);
    shot_frame(3);
    shot_pool_cancel_all();
    shot_frame(2);
    EXPECT_FALSE(alive(s));
    ASSERT_EQ(effects(kEffectShotBurst).size(), 1u);
    // The cancelling run lets it fly its turn first.
    EXPECT_EQ(effects(kEffectShotBurst)[0]->scale, 1024 + 4 * 64);
}

// A bomb with parameter bytes 0 grows for 64 frames, drops onto the
// plane and fires 16 bursts of two shots, one every 8 frames; with 3 bursts
// at interval 1 it shrinks by 1,024 a frame and ends after its third.
TEST_F(BossShots, TheScatterBombFiresItsBurstsWhileItShrinks) {
    struct Case {
        u32 parameter;
        u32 bursts, interval;
        i16 shrink;
    };
    // Target column 3 (x -16 on screen), row 0.
    for (const Case c : {Case{0x80030000u, 16, 8, 24}, Case{0x80030103u, 3, 1, 1024}}) {
        SCOPED_TRACE(c.bursts);
        stage(kStage12);
        // Spawned on the plane, it lands as soon as it has grown.
        const LongVector at{0, 0, 0};
        const AnglePair pair{0, 0};
        auto* b = reinterpret_cast<ScatterBomb*>(
            spawn_shot(stage_type_id(kBossShotScatterBomb), &at, 10, &pair, 2, 0, c.parameter));
        ASSERT_NE(b, nullptr);
        shot_frame();
        EXPECT_EQ(b->burst_count, c.bursts);
        EXPECT_EQ(b->shrink_step, c.shrink);
        ASSERT_TRUE(frames_until("the bursts", 400, [&] { return b->phase == 2; }, [&] { shot_frame(); }));
        EXPECT_EQ(b->scale, 4096);
        EXPECT_EQ(b->shot.position[2], 0);
        std::set<u32> seen;
        std::vector<i16> burst_frames;
        for (int i = 0; i < 400 && alive(b); ++i) {
            const u8 before = b->fired;
            const i16 frame = b->frame;
            shot_frame();
            if (b->fired != before) burst_frames.push_back(frame);
            // Burst k's pair: the landing aim turned k / count of a quarter
            // turn either way.
            std::vector<u16> offsets;
            for (const ShotRecord* s : shots(kShotStretchingBeam))
                if (seen.insert(u32(s->slot) << 16 | s->serial).second) offsets.push_back(u16(s->angle - b->burst_angle));
            if (b->fired != before) {
                const u16 spread = u16(before * 1024 / c.bursts * 16);
                std::sort(offsets.begin(), offsets.end());
                const std::vector<u16> expected =
                    before == 0 ? std::vector<u16>{0, 0} : std::vector<u16>{spread, u16(-spread)};
                EXPECT_EQ(offsets, expected) << int(before);
            }
        }
        EXPECT_FALSE(alive(b));
        EXPECT_EQ(burst_frames.size(), c.bursts);
        for (size_t k = 1; k < burst_frames.size(); ++k)
            EXPECT_EQ(burst_frames[k] - burst_frames[k - 1], i16(c.interval));
        EXPECT_EQ(seen.size(), 2 * c.bursts);
    }
}

// Spawned above the plane, a grown bomb falls toward it, faster by 128 a
// frame until it nears the plane.
TEST_F(BossShots, ABombFromAboveFallsFasterAndFaster) {
    const LongVector at{0, 0, -0x6000};
    const AnglePair pair{0, 0};
    auto* b = reinterpret_cast<ScatterBomb*>(
        spawn_shot(stage_type_id(kBossShotScatterBomb), &at, 10, &pair, 2, 0, 0x80030000u));
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(frames_until("the fall", 100, [&] { return b->phase != 0; }, [&] { shot_frame(); }));
    ASSERT_EQ(b->phase, 1);
    const i32 top = b->shot.position[2];
    EXPECT_LT(top, -0x4000);
    std::vector<i32> fall;
    for (int i = 0; i < 20 && alive(b) && b->phase == 1; ++i) {
        shot_frame();
        fall.push_back(b->shot.velocity[2]);
    }
    ASSERT_EQ(fall.size(), 20u);
    EXPECT_EQ(fall[1] - fall[0], 128);
    EXPECT_EQ(fall[2] - fall[1], 128);
    EXPECT_GT(b->shot.position[2], top + 0x2000);
}

// An orb spawned on the plane with its parameter set flies along bits 0-7
// at 768 a frame and ends once off screen.
TEST_F(BossShots, AFlyingOrbKeepsItsParameterAndDirection) {
    const LongVector at{0, 0, 0};
    auto* o = reinterpret_cast<BossOrb*>(
        spawn_shot(stage_type_id(kBossShotOrb), &at, 10, nullptr, 0, 0, 0x80000040u));  // a quarter turn
    ASSERT_NE(o, nullptr);
    shot_frame();
    EXPECT_EQ(o->shot.parameter, 0x80000040u);
    EXPECT_EQ(o->shot.state, boss_orb_fly);
    EXPECT_EQ(o->shot.position[0], 0);
    EXPECT_EQ(o->shot.position[1], (4096 >> 6) * 768 >> 6);
    EXPECT_TRUE(frames_until("its end", 400, [&] { return !alive(o); }, [&] { shot_frame(); }));
}

// A lobbed orb lands on its point after its flight frames (at least one)
// and splits into five small orbs aimed around player 1, with a flash.
TEST_F(BossShots, ALobbedOrbLandsAndSplitsIntoFive) {
    player_at(0, -60000);
    // Speed 0x30 from 65,536 below: 48 frames; 0xFF: 255 frames; 0, which
    // would never arrive: one frame.
    struct Case {
        u32 parameter;
        i16 frames;
    };
    for (const auto [parameter, expected] : {Case{0x80003000u, 48}, Case{0x8000FF00u, 255}, Case{0x80000000u, 1}}) {
        SCOPED_TRACE(parameter);
        stage(kStage12);
        const LongVector at{0, 20000, -65536};
        auto* o = reinterpret_cast<BossOrb*>(
            spawn_shot(stage_type_id(kBossShotOrb), &at, 10, nullptr, 0, 0, parameter));
        ASSERT_NE(o, nullptr);
        shot_frame();
        ASSERT_EQ(o->shot.state, boss_orb_lob);
        const i16 frames = o->flight_frames;
        EXPECT_EQ(frames, expected);
        shot_frame(frames);
        EXPECT_TRUE(alive(o));
        shot_frame();
        EXPECT_EQ(o->shot.position[2], 0);
        const auto small = shots(stage_type_id(kBossShotOrb));
        EXPECT_EQ(small.size(), 5u + (alive(o) ? 1u : 0u));
        EXPECT_EQ(effects(stage_type_id(kBossEffectSplitFlash)).size(), 1u);
    }
}

// A missile that leaves the screen ends without an explosion or score; one
// destroyed by a lock or by a shot awards its points and explodes.
TEST_F(BossShots, AMissileLeavesQuietlyOrDiesToALock) {
    const LongVector at{0, 0, 0};
    auto* m = reinterpret_cast<BossMissile*>(spawn_shot(stage_type_id(kBossShotMissile), &at, 10, nullptr, 0, 0, 0));
    ASSERT_NE(m, nullptr);
    player_at(0, -2000000);  // far below: it flies off the bottom
    const u32 score = g_players[0].score;
    EXPECT_TRUE(frames_until("its end", 600, [&] { return !alive(m); }, [&] { shot_frame(); }));
    EXPECT_EQ(g_players[0].score, score);
    EXPECT_TRUE(effects(kEffectExplosionSprite2).empty());

    m = reinterpret_cast<BossMissile*>(spawn_shot(stage_type_id(kBossShotMissile), &at, 10, nullptr, 0, 0, 0));
    ASSERT_NE(m, nullptr);
    shot_frame(3);
    lock_hit(&m->target, 512);
    shot_frame();
    EXPECT_EQ(m->shot.state, boss_missile_fade);
    const u32 by_lock = g_players[0].score - score;
    EXPECT_GT(by_lock, 0u);
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 1u);

    // Shot down by the player's weapon: its 50 points (a lock's go by the
    // chain) and the same explosion.
    m = reinterpret_cast<BossMissile*>(spawn_shot(stage_type_id(kBossShotMissile), &at, 10, nullptr, 0, 0, 0));
    ASSERT_NE(m, nullptr);
    shot_frame(3);
    const u32 before = g_players[0].score;
    shot_hit(&m->shape, 512);
    shot_frame();
    EXPECT_EQ(m->shot.state, boss_missile_fade);
    EXPECT_EQ(g_players[0].score - before, 50u);
    EXPECT_EQ(effects(kEffectExplosionSprite2).size(), 2u);
}

// Cancelled, the scatter bomb bursts (a burst effect at twice its size)
// and ends; a cancelled missile fades out quietly, neither exploding nor
// scoring, and frees its model and trail.
TEST_F(BossShots, CancelledBombsBurstAndMissilesFadeOutQuietly) {
    const int live = test_support::g_alloc_live;
    const LongVector at{0, 0, 0};
    const AnglePair pair{0, 0};
    auto* b = reinterpret_cast<ScatterBomb*>(
        spawn_shot(stage_type_id(kBossShotScatterBomb), &at, 10, &pair, 2, 0, 0x80030000u));
    auto* m = reinterpret_cast<BossMissile*>(spawn_shot(stage_type_id(kBossShotMissile), &at, 10, nullptr, 0, 0, 0));
    ASSERT_NE(b, nullptr);
    ASSERT_NE(m, nullptr);
    shot_frame(5);
    ASSERT_TRUE(alive(b));
    ASSERT_TRUE(alive(m));
    EXPECT_GT(test_support::g_alloc_live, live);
    const u32 score = g_players[0].score;
    shot_pool_cancel_all();
    shot_frame(2);
    EXPECT_FALSE(alive(b));
    ASSERT_EQ(effects(kEffectShotBurst).size(), 1u);
    EXPECT_EQ(effects(kEffectShotBurst)[0]->scale, 2 * b->scale);
    EXPECT_GT(b->scale, 0);
    EXPECT_TRUE(frames_until("its end", 20, [&] { return !alive(m); }, [&] { shot_frame(); }));
    EXPECT_TRUE(effects(kEffectExplosionSprite2).empty());
    EXPECT_EQ(g_players[0].score, score);
    EXPECT_EQ(test_support::g_alloc_live, live) << "model and trail freed";
}

// Its aim follows the player until frame 120 and holds after.
TEST_F(BossShots, TheMissileStopsFollowingThePlayerAtFrame120) {
    const LongVector at{0, 0, 0};
    auto* m = reinterpret_cast<BossMissile*>(spawn_shot(stage_type_id(kBossShotMissile), &at, 10, nullptr, 0, 0, 0));
    ASSERT_NE(m, nullptr);
    // Held at the centre, it sees the player on its left up to frame 119.
    auto step = [&](i32 px, i32 py) {
        m->shot.position[0] = m->shot.position[1] = 0;
        player_at(px, py);
        shot_frame();
    };
    for (int i = 0; i < 119; ++i) step(20000, i & 1 ? 20000 : -20000);
    ASSERT_TRUE(alive(m));
    step(-20000, 0);  // frame 119: still follows
    const i32 aim = m->aim_heading;
    EXPECT_EQ(aim, 2048 * 256);
    step(0, 20000);  // frame 120: holds
    EXPECT_EQ(m->aim_heading, aim);
}

}  // namespace
