// The table check of real hits (kind_harness.h): real shots and locks on a
// target, the life they take and the score they pay.
#include <gtest/gtest.h>

#include <utility>
#include <vector>
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "tests/support/kind_harness.h"
#include "tests/support/target_checks.h"

namespace test_support {

void KindHarness::expect_real_hits(const std::function<RealTarget()>& fresh, i32 damage) {
    // The bolt for the target alone: the other shapes of the last frame are
    // kept out of the weapon test while it flies, so that one lying over the
    // target on the screen does not take it first.
    const auto shot = [&](const RealTarget& t, const char* step) {
        std::vector<std::pair<CollisionShape*, u8>> others;
        for (const ShapeEntry& e : shape_entries(g_shape_buffer)) {
            if (e.shape == t.shape) continue;
            auto* other = const_cast<CollisionShape*>(e.shape);
            others.emplace_back(other, other->flags);
            other->flags |= kShapeNoWeaponTest;
        }
        const ::testing::AssertionResult hit = real_shot(t.what, t.shape, damage);
        for (auto [other, flags] : others) other->flags = flags;
        EXPECT_TRUE(hit) << step;
        return bool(hit);
    };
    const auto lock = [&](const RealTarget& t, const char* step) {
        const ::testing::AssertionResult hit = real_lock(t.what, t.target);
        EXPECT_TRUE(hit) << step;
        return bool(hit);
    };

    RealTarget t = fresh();
    SCOPED_TRACE(t.what);
    if (t.life && t.life_at_start >= 0) {
        EXPECT_EQ(t.life.get(), t.life_at_start) << t.what << ": its life";
    }
    if (t.shape) {
        const i32 life = t.life ? t.life.get() : 0;
        if (shot(t, "the first shot")) {
            EXPECT_TRUE(t.shape->result & kShapeHitWeapon1) << t.what << ": its shape took no weapon hit";
            play_frame();
            if (t.life) {
                EXPECT_EQ(t.life.get(), life - damage) << t.what << ": the life a shot of " << damage << " took";
            }
        }
    }
    if (t.target) {
        const i32 life = t.life ? t.life.get() : 0;
        if (lock(t, "the first lock")) {
            play_frame();
            if (t.life) {
                EXPECT_EQ(t.life.get(), life - kLockHitPoints) << t.what << ": the life a laser's contact took";
            }
        }
    }
    if (!t.life || !t.below_zero) return;
    if (t.shape) {
        t = fresh();
        t.life.set(damage - 1);
        play_frame();
        const u32 score = g_players[0].score;
        if (shot(t, "the shot below 0")) {
            play_frame();
            EXPECT_EQ(g_players[0].score - score, t.score) << t.what << ": the score a shot below 0 pays";
        }
    }
    if (t.target) {
        t = fresh();
        t.life.set(kLockHitPoints - 1);
        play_frame();
        const u32 score = g_players[0].score;
        if (lock(t, "the lock below 0")) {
            play_frame();
            EXPECT_EQ(g_players[0].score - score, t.score + kLaserContactPoints)
                << t.what << ": the score a lock below 0 pays (with the laser's contact)";
        }
    }
}

}  // namespace test_support
