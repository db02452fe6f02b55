// Lock-on: targets taking locks in the sight, the slots' keeping, expiry
// and the lock count, kill scoring by chain, and the special blasts.
#include <gtest/gtest.h>

#include <vector>
#include "game/play/effects/score_popups.h"
#include "game/play/player/player_control.h"
#include "tests/support/play_fixture.h"

namespace {

using play_test::g_fakes;
using play_test::g_targets;

// Lock weapons that stay where the test puts them.
void parked_chain(PlayerRecord*, ChainLaser*) {}
void parked_missile(PlayerRecord*, Missile*) {}

class LockTest : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        p_ = &player_in_play(0);
        aim_sight(60);
        score_popups_clear();
    }
    void frame(std::initializer_list<LockTarget*> targets) { lock_frame(targets); }
    i32 popups() const {
        i32 n = 0;
        for (const ScorePopup& s : g_score_popups.slots) n += s.state != kPopupFree;
        return n;
    }
    PlayerRecord* p_ = nullptr;
};

TEST_F(LockTest, LocksPerHitPointsEachAfterThePreviousLockAnimation) {
    struct Case {
        i32 hit_points, locks;
    };
    for (const Case c : {Case{511, 1}, Case{512, 2}, Case{1024, 3}}) {
        SCOPED_TRACE(c.hit_points);
        lock_slots_clear(p_);
        LockTarget* t = target(0, c.hit_points);
        std::vector<i32> taken;  // frames of the acquisitions
        for (i32 f = 0; f < 60; ++f) {
            const i32 before = target_lock_count(t);
            frame({t});
            if (target_lock_count(t) > before) taken.push_back(f);
        }
        ASSERT_EQ(i32(taken.size()), c.locks);
        // The next lock comes in the frame after the previous slot has
        // finished its 11 animation frames (0..10): the targets run before
        // the markers in the stage update.
        for (std::size_t i = 1; i < taken.size(); ++i) EXPECT_EQ(taken[i] - taken[i - 1], 11);
    }
}

TEST_F(LockTest, NoLockForATargetAlreadyDeadThisFrame) {
    const i16 centre[2] = {0, 0};
    g_special_owner = 1;
    for (const i32 damage : {100, 600}) {
        lock_slots_clear(p_);
        g_special_blasts.count = 0;
        special_blast_add_circle(centre, 400, u32(damage / 2), 0);  // doubled on a large target
        LockTarget* t = target(0, 512);
        target_update(t);
        EXPECT_EQ(t->damage, damage);
        EXPECT_EQ(target_lock_count(t), damage < 512 ? 1 : 0) << damage;
    }
}

TEST_F(LockTest, TargetsLockInOneFrameUpToTheLimit) {
    LockTarget* ts[7];
    for (i32 n = 0; n < 7; ++n) ts[n] = target(n, 100, (n - 3) * 1024);
    frame({ts[0], ts[1], ts[2], ts[3], ts[4], ts[5], ts[6]});
    EXPECT_EQ(p_->lock_limit, 5);
    EXPECT_EQ(p_->lock_count, 5);
    for (i32 n = 0; n < 7; ++n) EXPECT_EQ(target_lock_count(ts[n]), n < 5 ? 1 : 0) << n;
    // Lock order: the list from its head.
    i32 n = 0;
    for (const LockSlot* s = p_->lock_head.get(); s; s = s->next.get(), ++n) EXPECT_EQ(s->target.get(), ts[n]);
    EXPECT_EQ(n, 5);
    // A target outside the sight keeps its lock; one whose projection fails
    // loses it.
    aim_sight(0);
    g_targets.positions[0].z = -1408 * 32;  // in the eye
    frame({ts[0], ts[1], ts[2], ts[3], ts[4], ts[5], ts[6]});
    EXPECT_EQ(target_lock_count(ts[0]), 0);
    EXPECT_EQ(target_lock_count(ts[1]), 1);
    EXPECT_EQ(p_->lock_count, 4);
}

// A lock takes the first free slot of the area; a full area takes none.
TEST_F(LockTest, ALockTakesTheFirstFreeSlot) {
    LockTarget* ts[8];
    for (i32 n = 0; n < 8; ++n) {
        ts[n] = target(n, 100);
        lock_slot_acquire(p_, ts[n]);
        EXPECT_EQ(lock_slot_at(p_, n)->target.get(), ts[n]) << n;
    }
    LockTarget* late = &g_lock_dummy_target;
    lock_slot_acquire(p_, late);
    EXPECT_EQ(target_lock_count(late), 0);
    EXPECT_EQ(p_->lock_tail->target.get(), ts[7]);
    lock_slot_unlink(p_, lock_slot_at(p_, 5));
    lock_slot_unlink(p_, lock_slot_at(p_, 2));
    lock_slot_acquire(p_, late);
    EXPECT_EQ(lock_slot_at(p_, 2)->target.get(), late);
    EXPECT_EQ(lock_slot_at(p_, 5)->state, kSlotFree);
    // The list in lock order, both ways.
    std::vector<LockTarget*> order, back;
    for (const LockSlot* s = p_->lock_head.get(); s && order.size() < 16; s = s->next.get()) order.push_back(s->target.get());
    for (const LockSlot* s = p_->lock_tail.get(); s && back.size() < 16; s = s->prev.get()) back.insert(back.begin(), s->target.get());
    const std::vector<LockTarget*> expected = {ts[0], ts[1], ts[3], ts[4], ts[6], ts[7], late};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(back, expected);
}

// A death frees every slot and sends the lasers on without their locks.
TEST_F(LockTest, ADeathReleasesEveryLock) {
    LockTarget* a = target(0, 100, -1024);
    LockTarget* b = target(1, 1000, 1024);
    frame({a, b});
    for (i32 f = 0; f < 11; ++f) frame({a, b});
    lock_fire(p_);
    ASSERT_EQ(lasers_in_use(p_), 3);
    p_->lives = 2;
    p_->hit_flags = 1;
    player_control_frame();
    EXPECT_FALSE(p_->lock_head);
    EXPECT_FALSE(p_->lock_tail);
    for (i32 n = 0; n < lock_slot_area_count(p_); ++n) {
        EXPECT_EQ(lock_slot_at(p_, n)->state, kSlotFree) << n;
        EXPECT_EQ(lock_slot_at(p_, n)->weapon, 0) << n;
    }
    EXPECT_EQ(target_lock_count(a) + target_lock_count(b), 0);
    for (const HomingLaser& l : p_->ship0.lasers) {
        EXPECT_FALSE(l.slot);
        EXPECT_FALSE(l.target);
    }
    EXPECT_EQ(lasers_in_use(p_), 3) << "they fly on";
}

// While ship type 1's chained laser flies, new locks count on the laser's
// own count, under the same limit, and join its flight at once.
TEST_F(LockTest, Ship1LocksJoinAFlyingChainedLaser) {
    p_ = &player_in_play(1);
    aim_sight(60);
    for (const bool flying : {false, true}) {
        SCOPED_TRACE(flying);
        lock_slots_clear(p_);
        p_->lock_count = 0;
        p_->ship1.chain.state = flying ? parked_chain : nullptr;
        p_->ship1.chain.lock_count = 0;
        LockTarget* t = target(0, 100);
        target_update(t);
        ASSERT_EQ(target_lock_count(t), 1);
        EXPECT_EQ(p_->lock_head->weapon, flying ? 1 : 0);
        EXPECT_EQ(p_->lock_head->burn_countdown, 11);
        EXPECT_EQ(p_->ship1.chain.lock_count, flying ? 1 : 0);
        EXPECT_EQ(p_->lock_count, flying ? 0 : 1);
        // At the limit nothing more locks.
        LockTarget* u = target(1, 100, 1024);
        if (flying) p_->ship1.chain.lock_count = p_->lock_limit;
        else p_->lock_count = p_->lock_limit;
        target_update(u);
        EXPECT_EQ(target_lock_count(u), 0);
    }
    p_->ship1.chain.state = nullptr;
}

// Releasing a target sends ship type 2's missile at it on without a target;
// the other missiles keep theirs.
TEST_F(LockTest, ReleasingLocksDetachesTheirMissiles) {
    p_ = &player_in_play(2);
    aim_sight(60);
    LockTarget* a = target(0, 100, -1024);
    LockTarget* b = target(1, 100, 1024);
    frame({a, b});
    LockSlot* sa = p_->lock_head.get();
    LockSlot* sb = p_->lock_tail.get();
    ASSERT_EQ(sb->target.get(), b);
    Missile* m = p_->ship2.missiles;
    m[0].state = parked_missile, m[0].slot = sa, m[0].target = a;
    m[1].state = parked_missile, m[1].slot = sb, m[1].target = b;
    sa->weapon = sb->weapon = 1;
    target_release_locks(a);
    EXPECT_FALSE(m[0].slot);
    EXPECT_FALSE(m[0].target);
    EXPECT_EQ(m[1].slot.get(), sb);
    EXPECT_EQ(m[1].target.get(), b);
    EXPECT_TRUE(m[0].state);
    for (Missile& x : p_->ship2.missiles) x.state = nullptr;
}

TEST_F(LockTest, AnUnfiredLockExpiresAFiredOneDoesNot) {
    LockTarget* a = target(0, 100, -1024);
    LockTarget* b = target(1, 100, 1024);
    frame({a, b});
    aim_sight(0);
    LockSlot* fired = p_->lock_tail.get();
    ASSERT_EQ(fired->target.get(), b);
    fired->weapon = 1;  // a weapon flies at it
    for (i32 f = 1; f < 359; ++f) frame({a, b});
    EXPECT_EQ(target_lock_count(a), 1) << "359 frames after the lock";
    frame({a, b});
    EXPECT_EQ(target_lock_count(a), 0) << "360 frames";
    for (i32 f = 0; f < 400; ++f) frame({a, b});
    EXPECT_EQ(fired->state, kSlotMarkerClosed);
    EXPECT_EQ(fired->lock_time, 345) << "held once the lock animation is over";
    EXPECT_EQ(target_lock_count(b), 1);
}

TEST_F(LockTest, SlotStatesAndMarkerFrames) {
    LockTarget* t = target(0, 100);
    frame({t});
    LockSlot& s = *p_->lock_head;
    EXPECT_EQ(s.state, kSlotLocking);
    EXPECT_EQ(t->frame_flags & kTargetLocked1, kTargetLocked1);
    for (i32 f = 1; f < 10; ++f) frame({t});
    EXPECT_EQ(s.state, kSlotLocking);
    frame({t});
    EXPECT_EQ(s.state, kSlotLocked);
    s.weapon = 1;
    frame({t});
    EXPECT_EQ(s.state, kSlotWeaponAttached);
    EXPECT_EQ(s.marker_frame, 2);
    for (i32 f = 0; f < 6; ++f) frame({t});
    EXPECT_EQ(s.marker_frame, 14);
    frame({t});
    EXPECT_EQ(s.state, kSlotMarkerClosed);
    EXPECT_EQ(s.marker_frame, 16);
}

TEST_F(LockTest, LockCountAddsLasersFlyingWithoutASlot) {
    LockTarget* t = target(0, 100);
    frame({t});
    aim_sight(0);
    lock_fire(p_);                        // one lock: its laser flies at the slot
    laser_launch_homing(p_, nullptr, 1);  // and one without a lock
    frame({t});
    EXPECT_EQ(p_->flying_weapons, 1);
    EXPECT_EQ(p_->lock_count, 2);
}

TEST_F(LockTest, TheKillerAndTheChainOfTheLastLivingHit) {
    LockTarget* t = target(0, 100);
    target_add_damage(t, 0, 50, 3, 0);
    EXPECT_EQ(t->frame_flags, 4);
    EXPECT_EQ(t->chain, 3);
    target_add_damage(t, 1, 60, 4, 0);
    EXPECT_EQ(t->frame_flags, 8) << "player 2's hit replaces the killer";
    EXPECT_EQ(t->chain, 4);
    target_add_damage(t, 0, 10, 5, 1);
    EXPECT_EQ(t->chain, 4) << "the target was already dead";
    EXPECT_EQ(t->damage, 120);
    // Damage that leaves exactly 0 hit points leaves the target alive.
    LockTarget* z = target(2, 100);
    target_add_damage(z, 0, 100, 2, 0);
    target_add_damage(z, 1, 10, 6, 0);
    EXPECT_EQ(z->chain, 6);
    // At the original mode's end every target dies at once, killed by
    // player 1 with chain 1.
    g_end_flag = 1;
    LockTarget* last = target(3, 5000);
    last->chain = 9;
    target_update(last);
    EXPECT_EQ(last->damage, 64);
    EXPECT_EQ(last->frame_flags, 4);
    EXPECT_EQ(last->chain, 1);
    g_end_flag = 0;
    LockTarget* u = target(1, 1000);
    target_add_damage(u, 0, 10, 17, 1);
    target_add_damage(u, 0, 10, 3, 0);
    EXPECT_EQ(u->chain, 17) << "a full-lock hit's chain stays";
    EXPECT_EQ(u->frame_flags, kTargetKindLocked | 4);
    target_add_damage(u, 0, 10, 0, 2);
    EXPECT_EQ(u->frame_flags & kTargetKind2, 0) << "the first kind stays too";
}

TEST_F(LockTest, KillScoresByShipTypeAndChain) {
    struct Case {
        i16 ship;
        u8 chain;
        u8 kind;        // 0, 1 (full-lock) or 2 (special)
        bool large;
        u32 points;     // of base 100
        i32 gauge;      // the encroachment target's change
        i32 popups;
    };
    const Case cases[] = {
        {0, 5, 0, false, 3200, -12336, 1},  {0, 8, 0, false, 25600, -98689, 1},
        {0, 12, 0, false, 25600, -98689, 1}, {0, 8, 0, true, 100, 0, 0},
        {1, 5, 0, false, 2400, -6023, 1},   {1, 8, 0, false, 6400, -14456, 1},
        {1, 17, 0, false, 25600, -54613, 1}, {2, 5, 0, false, 500, -3521, 1},
        {2, 8, 0, false, 800, -10564, 1},   {2, 17, 0, false, 1700, -220, 1},
        {2, 18, 0, false, 1800, -440, 1},   {2, 18, 0, true, 100, 0, 0},
        {0, 17, 1, false, 100, 0, 0},       {0, 18, 2, false, 100, 0, 0},
        {0, 0, 2, false, 1600, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ship " << c.ship << " chain " << int(c.chain) << " kind " << int(c.kind));
        score_popups_clear();
        p_->ship_type = c.ship;
        p_->score = 0;
        p_->special_gauge = 0;
        p_->attack = {};
        p_->ship2.kill_tally = 0;
        g_special_score = 0;
        g_rank_state = {};
        encroachment_set(kGaugeFull / 2);
        LockTarget* t = target(0, c.large ? 512 : 100);
        target_add_damage(t, 0, 1000, c.chain, c.kind);
        EXPECT_EQ(target_award_score(t, 100), c.points);
        EXPECT_EQ(p_->score, c.points);
        EXPECT_EQ(p_->special_gauge, 2048);
        EXPECT_EQ(g_encroachment_target - kGaugeFull / 2, c.gauge);
        EXPECT_EQ(popups(), c.popups);
        if (c.ship == 2 && c.kind == 0) {
            EXPECT_EQ(p_->ship2.kill_tally, c.points) << "ship type 2's kill tally";
        }
        const bool rank = c.ship == 0 && c.kind == 0;
        EXPECT_EQ(g_rank_state.pending, rank ? c.points : 0u);
        if (c.kind == 1 || (c.kind == 2 && c.chain == 18)) {
            EXPECT_EQ(p_->attack.kills, 1);
            EXPECT_EQ(p_->attack.collected, 100u);
        }
        if (c.kind == 2 && c.chain == 0) {
            EXPECT_EQ(g_special_score, 1600);
        }
    }
    // The special mode doubles the gauge's change.
    g_game_mode = kGameModeSpecial;
    p_->ship_type = 0;
    encroachment_set(kGaugeFull / 2);
    LockTarget* t = target(0, 100);
    target_add_damage(t, 0, 1000, 8, 0);
    target_award_score(t, 100);
    EXPECT_EQ(g_encroachment_target - kGaugeFull / 2, -197378);
    // No killer: nothing.
    LockTarget* escaped = target(1, 100);
    EXPECT_EQ(target_award_score(escaped, 100), 0u);
}

TEST_F(LockTest, SpecialBlastsOnScreen) {
    g_special_owner = 1;
    const i16 centre[2] = {0, 0};
    special_blast_add_circle(centre, 100, 30, 0);   // d^2 < 100 + r^2
    special_blast_add_ring(centre, 400, 900, 7, 1);  // 400 < d^2 < 900
    struct Case {
        i32 x;           // world units: x / 256 on screen
        i32 hit_points;
        i32 damage;
        u8 killer;
    };
    // The target's screen radius is 512 x 1,408 / 1,408 = 512: every
    // target is in the circle.
    const Case cases[] = {{0, 100, 30, 4}, {25 * 256, 100, 37, 8}, {25 * 256, 600, 74, 8}, {40 * 256, 100, 30, 4}};
    for (const Case& c : cases) {
        LockTarget* t = target(0, c.hit_points, c.x);
        target_update(t);
        EXPECT_EQ(t->damage, c.damage) << c.x;
        EXPECT_EQ(t->frame_flags & kTargetKillerMask, c.killer) << c.x;
        EXPECT_EQ(target_hit_by_special(t), 1);
    }
    // The blasts reach targets on screen from x -172 to 171 and y -124 to 175.
    g_special_blasts.count = 0;
    const i16 left[2] = {-130, 0};
    special_blast_add_circle(left, 100, 30, 0);
    for (const i32 x : {-130, -180}) {
        LockTarget* t = target(0, 100, x * 256);
        target_update(t);
        EXPECT_EQ(t->damage, x == -130 ? 30 : 0) << x;
    }
    g_special_blasts.count = 0;
    special_blast_add_circle(centre, 100, 30, 0);
    special_blast_add_ring(centre, 400, 900, 7, 1);
    // The point test: the first entry whose first radius exceeds d^2.
    static const LongVector at_centre{0, 0, 0}, in_hole{10 * 256, 0, 0}, on_ring{25 * 256, 0, 0};
    EXPECT_EQ(special_point_hit(&at_centre), 1);
    EXPECT_EQ(special_point_hit(&in_hole), 2) << "a ring answers inside its inner radius";
    EXPECT_EQ(special_point_hit(&on_ring), 0);
    // A point on a circle's edge lies outside it; the area is wider than it
    // is high.
    g_special_blasts.count = 0;
    special_blast_add_circle(centre, 100, 30, 0);
    static const LongVector on_edge{10 * 256, 0, 0}, inside_edge{9 * 256, 4 * 256, 0};
    EXPECT_EQ(special_point_hit(&on_edge), 0);
    EXPECT_EQ(special_point_hit(&inside_edge), 1);
    g_special_blasts.count = 0;
    const i16 far_left[2] = {-150, 0}, far_up[2] = {0, -150};
    special_blast_add_circle(far_left, 100, 30, 1);
    special_blast_add_circle(far_up, 100, 30, 0);
    static const LongVector left_point{-150 * 256, 0, 0}, up_point{0, -150 * 256, 0};
    EXPECT_EQ(special_point_hit(&left_point), 2);
    EXPECT_EQ(special_point_hit(&up_point), 0) << "above the area";
    g_special_blasts.count = 0;
    special_blast_add_circle(centre, 100, 30, 0);
    special_blast_add_ring(centre, 400, 900, 7, 1);
    // 32 entries at most.
    for (i32 i = 0; i < 40; ++i) special_blast_add_circle(centre, 1, 1, 0);
    EXPECT_EQ(g_special_blasts.count, kSpecialBlastMax);
}

TEST_F(LockTest, ReleasingLocksDetachesTheirLasers) {
    LockTarget* t = target(0, 100);
    frame({t});
    lock_fire(p_);
    HomingLaser& l = p_->ship0.lasers[0];
    ASSERT_TRUE(l.state);
    EXPECT_EQ(l.target.get(), t);
    target_release_locks(t);
    EXPECT_FALSE(l.target);
    EXPECT_FALSE(l.slot);
    EXPECT_FALSE(p_->lock_head);
    // The dummy target: lasers without a lock fly at it; releasing takes the
    // player's locks.
    frame({t});
    lock_dummy_target_on();
    EXPECT_FALSE(p_->lock_head);
    EXPECT_EQ(p_->sight_width, 0);
    EXPECT_EQ(g_lock_dummy_target.hit_points, 0x7FFFFFFF);
    lasers_reset(p_);
    HomingLaser* d = laser_launch_homing(p_, nullptr, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->slot.get(), &g_lock_dummy_slot);
    lock_dummy_target_off();
}

}  // namespace
