// Ship type 1's weapons: the beam's frames from a tap to its retraction and
// its width by level; the chained laser from slot to slot with its burn, its
// chain numbers and the full lock it counts, a lock taken while it hunts,
// the dummy target, and the full-lock attack in both ship sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>
#include "game/play/lock/lock_markers.h"
#include "game/play/player/items.h"
#include "game/play/player/player_control.h"
#include "game/play/weapons/large_effects.h"
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using play_test::g_fakes;

constexpr u8 kLock = 0x20;

// Static (low) memory: slots keep 32-bit target addresses.
LongVector positions_[16];
LockTarget targets_[16];

class Ship1Test : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        p_ = &player_in_play(1);
        p_->lock_limit = 16;
        aim_sight(200);
        g_camera_state.eye_depth = play_test::kEyeDistance;
    }
    // Sixteen lock targets of their own (the fixture has eight).
    LockTarget* target16(i32 n, i32 hit_points, i32 x, i32 y) {
        positions_[n] = {x, y, 0};
        target_init(&targets_[n], &positions_[n], hit_points, 512);
        return &targets_[n];
    }
    void pad(u8 held) {
        PadState& s = g_pad_state[0];
        s.new_actions = u8(held & ~s.actions);
        s.actions = held;
    }
    // Lock frames until the chained laser is idle (at most `limit`); each
    // frame's damage per target.
    std::vector<std::vector<i32>> fly(const std::vector<LockTarget*>& ts, i32 limit = 1000) {
        std::vector<std::vector<i32>> damage(ts.size());
        EXPECT_TRUE(test_support::wait_for("the chained laser's end", limit, [&] { return !chain_laser_flying(p_->ship1.chain); }, [&] {
            for (LockTarget* t : ts) target_update(t);
            draw_lock_markers();
            lock_weapons_frame();
            ++g_frame_counter;
            for (size_t k = 0; k < ts.size(); ++k) damage[k].push_back(ts[k]->damage);
        }));
        return damage;
    }
    static i32 total(const std::vector<i32>& d) { return std::accumulate(d.begin(), d.end(), 0); }
    static i32 peak(const std::vector<i32>& d) { return d.empty() ? 0 : *std::max_element(d.begin(), d.end()); }

    PlayerRecord* p_ = nullptr;
};

// ---- Beam ------------------------------------------------------------------------------

TEST_F(Ship1Test, ATappedBeamStaysTenFramesThenRetracts) {
    p_->y = -8192;
    const Ship1Beam& b = p_->ship1.beam;
    beam_step(p_, 1);
    EXPECT_EQ(b.half_width, 1280);
    EXPECT_EQ(b.base, -4096);
    EXPECT_GE(b.muzzle.slot, 0) << "the muzzle crown";
    std::vector<i32> lengths{b.halves[0].length};
    for (i32 f = 0; f < 20 && b.half_width; ++f) {
        beam_step(p_, 0);
        lengths.push_back(b.halves[0].length);
        EXPECT_EQ(b.halves[1].length, b.halves[0].length);
    }
    // Ten frames it goes on (up to y 97,280), then it shrinks by 16,384 a
    // frame and is reset once nothing is left.
    const std::vector<i32> expected = {16384, 32768, 49152, 65536, 81920, 98304, 101376, 101376, 101376, 101376, 101376,
                                       84992, 68608, 52224, 35840, 19456, 3072, 0};
    EXPECT_EQ(lengths, expected);
    EXPECT_EQ(b.half_width, 0);
    EXPECT_LT(b.muzzle.slot, 0);
    for (const EdgeStrip& s : b.strips) EXPECT_FALSE(s.points);
    // Nothing happens without the button once it is off.
    beam_step(p_, 0);
    EXPECT_EQ(b.half_width, 0);
}

TEST_F(Ship1Test, TheBeamsColumnStripsAndWidthByLevel) {
    p_->x = 1000;
    beam_step(p_, 1);
    const Ship1Beam& b = p_->ship1.beam;
    EXPECT_EQ(b.right, 1000 + 1280);
    EXPECT_EQ(b.width, 2560);
    EXPECT_EQ(b.top, 4096 + 16384);
    EXPECT_EQ(b.strips[0].count, 13);
    EXPECT_EQ(b.strips[1].count, 4);
    for (const EdgeStrip& s : b.strips) {
        for (i32 i = 0; i < s.count; ++i) {
            const StripPoint& pt = s.points[i];
            EXPECT_EQ(pt.base, b.base);
            EXPECT_LE(pt.tip, b.top);
            EXPECT_GE(pt.right - pt.width, b.right - b.width) << "inside the column";
            EXPECT_LE(pt.right, b.right);
        }
        EXPECT_EQ(s.points[s.count - 1].tip, b.top) << "the strip runs to the tip";
    }
    // A new level: the width moves 128 a frame to the level's width.
    p_->shot_level = 6;
    std::vector<u16> widths;
    for (i32 f = 0; f < 8; ++f) {
        beam_step(p_, 1);
        widths.push_back(b.half_width);
    }
    EXPECT_EQ(widths, (std::vector<u16>{1408, 1536, 1664, 1792, 1920, 2048, 2048, 2048}));
}

// ---- Chained laser ------------------------------------------------------------------------

TEST_F(Ship1Test, SixteenLocksChainOneToSixteenEachBurnt512AndCountOneFullLock) {
    std::vector<LockTarget*> ts;
    for (i32 n = 0; n < 16; ++n) ts.push_back(target16(n, 100, (n % 4 - 2) * 9000 + 4500, 12000 + (n / 4) * 7000));
    for (i32 f = 0; f < 12; ++f) {
        for (LockTarget* t : ts) target_update(t);
        draw_lock_markers();
        lock_weapons_frame();
    }
    ASSERT_EQ(p_->lock_count, 16);
    aim_sight(0);
    lock_fire_ship1(p_);
    EXPECT_EQ(p_->ship1.chain.lock_count, 16);
    const std::vector<std::vector<i32>> damage = fly(ts);
    EXPECT_FALSE(chain_laser_flying(p_->ship1.chain)) << "it has left";
    for (i32 n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ts[n]->chain, n + 1) << "chain numbers in lock order";
        EXPECT_EQ(total(damage[n]), 512) << "10 x 46 + 52";
        EXPECT_EQ(peak(damage[n]), 52);
    }
    EXPECT_EQ(p_->full_lock_count, 1u);
    EXPECT_FALSE(p_->lock_head);
    EXPECT_EQ(play_test::effects_of(kEffectChainHitFlash).size(), 16u) << "a flash at every slot reached";
}

TEST_F(Ship1Test, TwoLocksOnOneTargetBurnOneAfterTheOther) {
    LockTarget* t = target16(0, 600, 3000, 20000);  // two locks, ten frames apart
    for (i32 f = 0; f < 14; ++f) {
        target_update(t);
        draw_lock_markers();
        lock_weapons_frame();
    }
    ASSERT_EQ(target_lock_count(t), 2);
    aim_sight(0);
    lock_fire_ship1(p_);
    const std::vector<i32> damage = fly({t})[0];
    EXPECT_EQ(total(damage), 1024) << "512 per lock";
    EXPECT_EQ(peak(damage), 52) << "never two burns at once: the laser waits for the first";
    EXPECT_EQ(t->chain, 2);
}

TEST_F(Ship1Test, ALockTakenWhileTheLaserHuntsIsFlownToAtOnce) {
    p_->lock_limit = 4;
    LockTarget* first = target16(0, 100, -4000, 16000);
    LockTarget* late = target16(1, 100, 6000, 22000);
    for (i32 f = 0; f < 12; ++f) {
        target_update(first);
        draw_lock_markers();
        lock_weapons_frame();
    }
    aim_sight(0);
    lock_fire_ship1(p_);
    // The late target enters the sight once the laser has passed the first
    // and hunts: its lock is the laser's next slot.
    ASSERT_TRUE(test_support::wait_for("the laser's first pass", 200, [&] { return p_->ship1.chain.passes != 0; }, [&] {
        target_update(first);
        draw_lock_markers();
        lock_weapons_frame();
    }));
    ASSERT_EQ(p_->ship1.chain.passes, 1);
    aim_sight(200);
    std::vector<i32> damage;
    ASSERT_TRUE(test_support::wait_for("the laser's second pass", 200, [&] { return p_->ship1.chain.passes != 1; }, [&] {
        target_update(late);
        draw_lock_markers();
        lock_weapons_frame();
        damage.push_back(late->damage);
    }));
    aim_sight(0);  // no second lock on the late target once it is passed
    const std::vector<i32> rest = fly({late})[0];
    damage.insert(damage.end(), rest.begin(), rest.end());
    EXPECT_EQ(late->chain, 2);
    EXPECT_EQ(total(damage), 512);
    EXPECT_EQ(p_->full_lock_count, 0u);
}

TEST_F(Ship1Test, WithoutLocksTheDummyTargetBurnsNineteenFrames) {
    lock_dummy_target_on();
    g_lock_dummy_target.x = 2000, g_lock_dummy_target.y = 18000, g_lock_dummy_target.z = 0;
    lock_fire_ship1(p_);
    std::vector<i32> damage;
    ASSERT_TRUE(test_support::wait_for("the laser's end", 400, [&] { return !chain_laser_flying(p_->ship1.chain); }, [&] {
        lock_weapons_frame();
        damage.push_back(g_lock_dummy_target.damage);
    }));
    lock_dummy_target_off();
    EXPECT_FALSE(chain_laser_flying(p_->ship1.chain));
    EXPECT_EQ(std::count(damage.begin(), damage.end(), 113), 18);
    EXPECT_EQ(damage.back(), 127);
}

TEST_F(Ship1Test, TheFullLockAttackBurnsOneLocksWorthPerLock) {
    struct Case {
        u8 ship_set;
        i32 per_frame;
    };
    for (const Case c : {Case{0, 16 * 16}, Case{1, 16 * 32}}) {
        SCOPED_TRACE(int(c.ship_set));
        p_->ship_set = c.ship_set;
        lock_slots_clear(p_);
        aim_sight(200);
        LockTarget* t = target16(0, 16 * 512, 2000, 16000);
        for (i32 f = 0; f < 170; ++f) {
            target_update(t);
            draw_lock_markers();
            lock_weapons_frame();
        }
        ASSERT_EQ(target_lock_count(t), 16);
        aim_sight(0);
        pad(kLock);
        player_control_frame();
        pad(0);
        EXPECT_EQ(p_->attack.running, 1);
        EXPECT_EQ(p_->ship1.chain.lock_count, 16);
        // The target is not updated from here on, so that only the laser's
        // burn reaches it (the beams and the burn's circles test targets in
        // their update).
        std::vector<i32> damage;
        bool beams = false, burn = false, chain17 = true;
        ASSERT_TRUE(test_support::wait_for("the attack's end", 1000, [&] { return !((p_->attack.running || p_->attack.beam_running)); }, [&] {
            t->damage = 0;
            t->frame_flags = 0;
            player_control_frame();
            draw_lock_markers();
            lock_weapons_frame();
            damage.push_back(t->damage);
            if (t->damage) chain17 &= t->chain == 17 && (t->frame_flags & kTargetKindLocked);
            beams |= p_->attack.beam_running != 0;
            burn |= large_effect_owned_by(p_) != 0;
        }));
        EXPECT_EQ(total(damage), 16 * 512);
        EXPECT_EQ(peak(damage), c.per_frame);
        EXPECT_EQ(std::count(damage.begin(), damage.end(), c.per_frame), 16 * 512 / c.per_frame);
        EXPECT_TRUE(chain17) << "chain 17, kind 1";
        EXPECT_TRUE(c.ship_set == 0 ? beams : burn);
        EXPECT_EQ(p_->attack.running, 0);
        EXPECT_FALSE(chain_laser_flying(p_->ship1.chain));
        EXPECT_FALSE(p_->lock_head);
        large_effects_clear();
        full_lock_beams_clear(p_);
    }
    EXPECT_EQ(g_fakes.chain_bonus_popups, 2) << "one bonus per attack";
}

}  // namespace
