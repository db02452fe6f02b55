// Ship type 0's weapons: the wide shot's volleys, the homing lasers fired at
// the locks, their contact damage, and the full-lock attack with its bonus.
#include <gtest/gtest.h>

#include <set>
#include <vector>
#include "game/play/player/player_control.h"
#include "game/play/weapons/homing_laser.h"
#include "game/runtime/heap.h"
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

using play_test::g_fakes;

class Ship0Test : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        p_ = &player_in_play(0);
        aim_sight(200);
        // The eye over the plane, for the points the beams stand on.
        g_camera_state.eye_depth = play_test::kEyeDistance;
    }
    // The blocks of the shot heap: their sizes in heap order.
    std::vector<u32> shot_sizes() {
        std::vector<u32> out;
        void* heap = p_->ship0.shot_heap;
        for (void* b = heap_first(heap); b < heap_end(heap); b = heap_next(b)) {
            const u32 used = *reinterpret_cast<const u32*>(static_cast<u8*>(b) - 8);
            out.push_back(used - 12);
        }
        return out;
    }
    // Frames of the stage's lock-on work until every laser is free (at most
    // `limit`); the damage each frame dealt to the target.
    std::vector<i32> run_lasers(LockTarget* t, i32 limit = 300) {
        std::vector<i32> damage;
        EXPECT_TRUE(test_support::wait_for("every laser free", limit, [&] { return !lasers_in_use(p_); }, [&] {
            lock_frame({t});
            damage.push_back(t->damage);
        }));
        return damage;
    }
    // A press of the pad's game buttons this frame (held from the last).
    void pad(u8 held) {
        PadState& s = g_pad_state[0];
        s.new_actions = u8(held & ~s.actions);
        s.actions = held;
    }
    PlayerRecord* p_ = nullptr;
};

constexpr u8 kShot = 0x10, kLock = 0x20, kSpecial = 0x40;

TEST_F(Ship0Test, WideShotVolleysAlternateTheirSideEntries) {
    struct Case {
        u8 level;
        std::vector<u32> odd, even;  // record sizes of volleys 1 and 2
    };
    const Case cases[] = {
        {0, {260, 260}, {260}},
        {6, {260, 260, 284}, {260, 284, 284}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        wide_shots_clear(p_);
        p_->ship0.volley_counter = 0;
        p_->shot_level = c.level;
        wide_shot_fire(p_);
        EXPECT_EQ(shot_sizes(), c.odd);
        wide_shots_clear(p_);
        wide_shot_fire(p_);
        EXPECT_EQ(shot_sizes(), c.even);
    }
}

TEST_F(Ship0Test, StraightBoltsSpansAndTheFullHeap) {
    p_->x = 1000;
    p_->y = 2000;
    WideShot* s = wide_shot_fire(p_);  // volley 1 at level 0: the centre pair, then the outer pair
    ASSERT_NE(s, nullptr);
    void* heap = p_->ship0.shot_heap;
    i32 cursor = -1;
    WideShot* centre = wide_shot_heap_next(heap, &cursor);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->spent, kBoltCentrePair);
    EXPECT_EQ(centre->y, 2000 + 1536 + 1792);
    EXPECT_EQ(centre->right_edge, 1000 + 768 + 1024);
    EXPECT_EQ(centre->left_edge, 1000 - 768 + 1024);
    EXPECT_EQ(centre->right_width, 2048);
    EXPECT_EQ(centre->span_width, 2 * 768 + 2048);
    EXPECT_EQ(centre->damage, 44);
    EXPECT_EQ(wide_shot_heap_next(heap, &cursor), s);
    EXPECT_EQ(s->right_edge, 1000 + 2048 + 1024);
    EXPECT_EQ(s->damage, 22);
    EXPECT_EQ(wide_shot_heap_next(heap, &cursor), nullptr);
    // 10,216 free bytes hold 37 straight records of 272 bytes.
    wide_shots_clear(p_);
    for (i32 i = 0; i < 40; ++i) wide_shot_fire(p_);
    EXPECT_EQ(shot_sizes().size(), 37u);
    EXPECT_EQ(wide_shot_fire(p_), nullptr);
}

TEST_F(Ship0Test, ATapFiresThreeVolleysHoldingOneEveryThirdFrame) {
    std::vector<i32> tap, hold;
    for (i32 f = 0; f < 12; ++f) {
        pad(f == 0 ? kShot : 0);
        const u8 before = p_->ship0.volley_counter;
        player_control_frame();
        if (p_->ship0.volley_counter != before) tap.push_back(f);
    }
    EXPECT_EQ(tap, (std::vector<i32>{0, 3, 6}));
    for (i32 f = 0; f < 13; ++f) {
        pad(kShot);
        const u8 before = p_->ship0.volley_counter;
        player_control_frame();
        if (p_->ship0.volley_counter != before) hold.push_back(f);
    }
    EXPECT_EQ(hold, (std::vector<i32>{0, 3, 6, 9, 12}));
}

TEST_F(Ship0Test, FiveLocksFireNewestFirstChainsInLockOrder) {
    LockTarget* ts[5];
    for (i32 n = 0; n < 5; ++n) ts[n] = target(n, 100, (n - 2) * 6000, 20000);
    lock_frame({ts[0], ts[1], ts[2], ts[3], ts[4]});
    ASSERT_EQ(p_->lock_count, 5);
    aim_sight(0);
    lock_fire(p_);
    // Laser k flies at the lock k from the newest; chains follow lock order.
    for (i32 k = 0; k < 5; ++k) {
        const HomingLaser& l = p_->ship0.lasers[k];
        ASSERT_TRUE(l.state) << k;
        EXPECT_EQ(l.target.get(), ts[4 - k]) << k;
        EXPECT_EQ(l.slot->chain, 5 - k) << k;
    }
    EXPECT_EQ(p_->full_lock_count, 1u) << "as many locks as the limit";
    // The target locked fifth, killed by its laser, scores 32 x its base.
    i32 total = 0;
    ASSERT_TRUE(test_support::wait_for("the fifth target's kill", 200, [&] { return total > ts[4]->hit_points; }, [&] {
        lock_frame({ts[0], ts[1], ts[2], ts[3], ts[4]});
        total += ts[4]->damage;
    }));
    ASSERT_GT(total, 100);
    EXPECT_EQ(target_award_score(ts[4], 100), 3200u);
}

TEST_F(Ship0Test, ATargetLockedThreeTimesTakesTheNewestLocksChain) {
    p_->lock_limit = 8;
    LockTarget* other = target(1, 100, -6000, 20000);
    LockTarget* t = target(0, 1100, 6000, 20000);
    lock_frame({other});
    for (i32 f = 0; f < 30; ++f) lock_frame({t});
    ASSERT_EQ(target_lock_count(t), 3);
    lock_fire(p_);
    std::vector<u8> chains;
    for (const LockSlot* s = p_->lock_head.get(); s; s = s->next.get()) chains.push_back(s->chain);
    EXPECT_EQ(chains, (std::vector<u8>{1, 4, 4, 4}));
    EXPECT_EQ(lasers_in_use(p_), 4);
}

TEST_F(Ship0Test, ALaserBurnsExactly512OverFifteenContactFrames) {
    LockTarget* t = target(0, 100000, 3000, 24000);
    lock_frame({t});
    aim_sight(0);
    p_->score = 0;
    p_->special_gauge = 0;
    lock_fire(p_);
    const std::vector<i32> damage = run_lasers(t);
    EXPECT_EQ(lasers_in_use(p_), 0);
    std::vector<i32> contact;
    for (i32 d : damage)
        if (d) contact.push_back(d);
    ASSERT_EQ(contact.size(), 15u);
    EXPECT_EQ(contact.back(), 36);
    i32 sum = 0;
    for (i32 d : contact) sum += d;
    EXPECT_EQ(sum, 512);
    EXPECT_EQ(p_->score, 10u) << "the contact's points";
    EXPECT_EQ(p_->special_gauge, 3584);
    EXPECT_FALSE(p_->lock_head) << "the slot is freed with the laser";
    EXPECT_GE(damage.size(), 16u + 15u) << "contact only after a full flight";
}

TEST_F(Ship0Test, LasersWithoutATargetLeave) {
    // Fired with no lock: one laser fans out and leaves the screen.
    lock_fire(p_);
    EXPECT_EQ(lasers_in_use(p_), 1);
    EXPECT_FALSE(p_->ship0.lasers[0].slot);
    LockTarget* bystander = target(0, 100, 0, 90000);
    run_lasers(bystander, 400);
    EXPECT_EQ(lasers_in_use(p_), 0);
    // A laser whose target dies in flight turns away and deals nothing.
    LockTarget* t = target(1, 100, 0, 20000);
    aim_sight(200);
    lock_frame({t});
    aim_sight(0);
    lock_fire(p_);
    for (i32 f = 0; f < 5; ++f) lock_frame({t});
    const i16 yaw = p_->ship0.lasers[0].yaw;
    target_release_locks(t);
    lock_frame({t});
    const i32 turned = std::abs(i16((p_->ship0.lasers[0].yaw - yaw) * 16));
    EXPECT_GE(turned, 1024 * 16 - 4096) << "about a quarter turn";
    const std::vector<i32> damage = run_lasers(t, 400);
    EXPECT_EQ(lasers_in_use(p_), 0);
    for (i32 d : damage) EXPECT_EQ(d, 0);
}

TEST_F(Ship0Test, TheFullLockAttackAndItsBonus) {
    // Five locks on one target at the limit of five: the lock button starts
    // the attack instead of the lasers.
    LockTarget* t = target(0, 1 << 20, 0, 0);
    for (i32 f = 0; f < 60; ++f) lock_frame({t});
    ASSERT_EQ(target_lock_count(t), 5);
    aim_sight(0);
    pad(kLock);
    player_control_frame();
    EXPECT_EQ(p_->attack.running, 1);
    EXPECT_EQ(p_->attack.locks_used, 5);
    EXPECT_EQ(p_->full_lock_count, 1u);
    std::set<u8> directions;
    for (const HomingLaser& l : p_->ship0.lasers)
        if (l.state) directions.insert(l.direction);
    EXPECT_EQ(directions.size(), 5u) << "five directions, each once";
    // Everything runs to its end; the beams burn the target as chain 18.
    bool beams = false, chain18 = false;
    pad(0);
    ASSERT_TRUE(test_support::wait_for("the attack's end", 600, [&] { return !((p_->attack.running || p_->attack.beam_running)); }, [&] {
        player_control_frame();
        lock_frame({t});
        beams |= p_->attack.beam_running != 0;
        chain18 |= t->chain == 18;
    }));
    EXPECT_TRUE(beams);
    EXPECT_TRUE(chain18);
    EXPECT_EQ(p_->attack.running, 0);
    EXPECT_EQ(p_->attack.beam_running, 0);
    EXPECT_EQ(g_fakes.chain_bonus_popups, 1);
    EXPECT_FALSE(p_->lock_head);
}

TEST_F(Ship0Test, TheBonusTakesItsRootOfSixtyFourBits) {
    struct Case {
        u8 kills, locks;
        u32 collected;
        u32 bonus;
        i32 gauge;
    };
    const Case cases[] = {
        {3, 5, 1000, 25000, -2529 * 32},
        // bonus x 256 passes 32 bits: the root of 5,120,000,128.
        {10, 8, 250000, 20000000, -71554 * 32},
        {0, 5, 1000, 0, -11 * 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bonus);
        p_->score = 0;
        p_->attack = {.collected = c.collected, .running = 0, .beam_running = 0, .locks_used = c.locks, .kills = c.kills};
        g_rank_state = {};
        encroachment_set(kGaugeFull);
        single_target_attack_bonus(p_);
        EXPECT_EQ(p_->score, c.bonus);
        EXPECT_EQ(p_->attack.collected, c.bonus);
        EXPECT_EQ(g_rank_state.pending, c.bonus / 2);
        EXPECT_EQ(g_encroachment_target - kGaugeFull, c.gauge);
    }
    // Nothing while a beam still runs.
    p_->attack.beam_running = 1;
    const u32 score = p_->score;
    single_target_attack_bonus(p_);
    EXPECT_EQ(p_->score, score);
}

TEST_F(Ship0Test, ShotAndLockWithAFullGaugeFireTheSpecialOnly) {
    struct Case {
        u8 pressed;
        i32 gauge;
        bool special;
    };
    const Case cases[] = {
        {kShot | kLock, kSpecialGaugeFull, true},
        {kSpecial | kLock, kSpecialGaugeFull, true},
        {kShot | kLock, kSpecialGaugeFull - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pressed));
        g_special_owner = 0;
        p_->special_running = 0;
        special_hooks_clear();
        g_pad_state[0] = {};
        p_->special_gauge = c.gauge;
        lasers_reset(p_);
        const u8 volleys = p_->ship0.volley_counter;
        pad(c.pressed);
        player_control_frame();
        EXPECT_EQ(g_special_owner, c.special ? 1 : 0);
        EXPECT_EQ(p_->special_running, c.special ? 1 : 0);
        EXPECT_EQ(lasers_in_use(p_), c.special ? 0 : 1) << "the lock button";
        EXPECT_EQ(p_->ship0.volley_counter != volleys, (c.pressed & kShot) && !c.special) << "the shot";
    }
}

}  // namespace
