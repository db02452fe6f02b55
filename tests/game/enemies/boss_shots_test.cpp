// The boss-stage shots of stages 12 and 16, run in the shot pool.
#include <gtest/gtest.h>

#include "game/enemies/a/boss_shots.h"
#include "game/enemies/object_helpers.h"
#include "game/play/effect_pool.h"
#include "tests/support/copies.h"
#include "tests/support/kind_harness.h"

namespace {

constexpr u16 kSprite = kStageTypeBase + kBossShotSprite;

class BossShots : public test_support::KindHarness {
protected:
    void SetUp() override {
        KindHarness::SetUp();
        stage(12);
    }
    BitSpriteShot* fire(LongVector at, u16 angle, u8 speed_class = 2, u32 parameter = 0) {
        const AnglePair pair{angle, 0};
        ShotRecord* s = spawn_shot(kSprite, &at, 10, &pair, speed_class, 0, parameter);
        EXPECT_NE(s, nullptr);
        return reinterpret_cast<BitSpriteShot*>(s);
    }
};

TEST_F(BossShots, CopiesHaveEntriesOfTheirOwn) {
    test_support::expect_distinct_addresses({{"bit_shot_init", fn_addr32(&bit_shot_init)},
                                             {"bit_shot_init_copy2", fn_addr32(&bit_shot_init_copy2)}});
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
    for (int i = 0; i < 600 && alive(s); ++i) shot_frame();
    EXPECT_FALSE(alive(s));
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

}  // namespace
