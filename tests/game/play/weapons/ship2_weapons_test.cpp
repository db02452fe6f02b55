// Ship type 2's weapons: the shot volleys and the re-press sequence, the
// launch and the low launch's margin, the missiles' chain numbers, hits and
// bursts; and which weapons keep a ship's weapons alive between stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>
#include "tests/support/play_fixture.h"
#include "tests/support/bounded_wait.h"

namespace {

// Puts one ship type 2 player in play before each test and keeps a pointer to its record. The
// tests call the weapon functions directly on that record, then read its shot and missile arrays,
// its lock list and the shared chain counter. Frames pass just when a test runs them itself.
class Ship2Test : public play_test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        p_ = &player_in_play(2);
    }
    i32 live_shots() const {
        return i32(std::count_if(std::begin(p_->ship2.shots), std::end(p_->ship2.shots),
                                 [](const HomingShot& h) { return bool(h.state); }));
    }
    // Measures a volley as the change in live records, because the fire functions passed in return
    // nothing. Records already live cancel out, so the array need not be cleared first. A function
    // that also ended shots would be undercounted.
    i32 fired_by(void (*fire)(PlayerRecord*)) {
        const i32 before = live_shots();
        fire(p_);
        return live_shots() - before;
    }
    PlayerRecord* p_ = nullptr;
};

TEST_F(Ship2Test, VolleysByShotLevelAndTheSequence) {
    // Level 6 expects the same 24 shots as level 4, so the volley has stopped growing by then;
    // level 5 is not in the table.
    const struct {
        u8 level;
        i32 shots;
    } volleys[] = {{0, 9}, {1, 12}, {2, 16}, {3, 20}, {4, 24}, {6, 24}};
    for (const auto& v : volleys) {
        // The listed volleys add up to 105 shots, more than the 65 records, so without this the
        // later ones would come up short.
        homing_shots_clear(p_);
        p_->shot_level = v.level;
        EXPECT_EQ(fired_by(homing_shot_fire_normal), v.shots) << int(v.level);
    }
    // Seven steps, then the first step twice in a row.
    homing_shots_clear(p_);
    // The loop above left the level at 6.
    p_->shot_level = 0;
    std::vector<i32> steps;
    // The first seven presses add up to 2+1+1+1+2+1+1 = 9 shots, the same as one normal volley at
    // level 0.
    for (i32 i = 0; i < 9; ++i) steps.push_back(fired_by(homing_shot_fire_sequence));
    EXPECT_EQ(steps, (std::vector<i32>{2, 1, 1, 1, 2, 1, 1, 2, 2}));
    EXPECT_EQ(p_->ship2.pattern_step, 1);
    // The 65 records run out in the middle of a volley; a volley without
    // room fires nothing.
    homing_shots_clear(p_);
    p_->shot_level = 4;
    // The volleys give 24 + 24 + 17 = 65. C++ leaves the order of the three calls open, but they
    // are identical, so the sum does not depend on it.
    EXPECT_EQ(fired_by(homing_shot_fire_normal) + fired_by(homing_shot_fire_normal) +
                  fired_by(homing_shot_fire_normal),
              65);
    // Three entries are asked for with no record free, so the returned count of launched shots is
    // 0.
    EXPECT_EQ(homing_shot_fire(p_, g_shot_patterns, 3), 0);
}

TEST_F(Ship2Test, LaunchSpeedDirectionAndCone) {
    // The start offset is the entry's second number laid along its angle, 4096 being a full turn:
    // 384 at angle 512 gives 384 * 2896 / 4096 = 271. Angle 2048 is level flight, yet it gets the
    // same low-launch and free-aim flags and the same empty cone as straight down.
    const struct {
        ShotPattern entry;
        i32 x, y, vx, vy;
        u16 flags, cone_offset, cone_width;
    } cases[] = {
        {{1024, 768}, 0, 768, 0, 128, kHomingLaunching, 256, 512},  // straight up: the fastest
        {{512, 384}, 271, 271, 67, 67, kHomingLaunching, 256, 512},
        // Downward sines count half: slower, and low launches.
        {{3072, 768}, 0, -768, 0, -80, kHomingLaunching | kHomingLowLaunch | kHomingFreeAim, 0, 0},
        {{2048, 768}, -768, 0, -64, 0, kHomingLaunching | kHomingLowLaunch | kHomingFreeAim, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.angle);
        homing_shots_clear(p_);
        // A position away from the origin, with x and y different, shows that the offsets are
        // added to the ship's place and that the axes are not swapped.
        p_->x = 1000, p_->y = 2000;
        ASSERT_EQ(homing_shot_fire(p_, &c.entry, 1), 1);
        const HomingShot& h = p_->ship2.shots[0];
        EXPECT_EQ(h.x, 1000 + c.x);
        EXPECT_EQ(h.y, 2000 + c.y);
        EXPECT_EQ(h.vx, c.vx);
        EXPECT_EQ(h.vy, c.vy);
        EXPECT_EQ(h.flags, c.flags);
        EXPECT_EQ(h.cone_offset, c.cone_offset);
        EXPECT_EQ(h.cone_width, c.cone_width);
        EXPECT_EQ(h.phase_timer, 20);
    }
    // The launch speeds up by an eighth a frame for 20 frames, then homes.
    p_->x = p_->y = 0;
    homing_shots_clear(p_);
    homing_shot_fire(p_, &g_shot_patterns[4], 1);
    HomingShot& h = p_->ship2.shots[0];
    homing_shots_run(p_);
    // One run takes the launch speed of 128 to 128 + 128 / 8 = 144.
    EXPECT_EQ(h.vy, 144);
    // Starts at 1 because one run was already made above, which makes 20 in all. The last of them
    // clears the launching flag and loads the timer of the next phase, 12.
    for (i32 f = 1; f < 20; ++f) homing_shots_run(p_);
    EXPECT_EQ(h.flags & kHomingLaunching, 0);
    EXPECT_EQ(h.phase_timer, 12);
    // Marked bursting (a hit), it ends at its next run.
    h.flags |= kHomingBursting;
    homing_shots_run(p_);
    EXPECT_FALSE(h.state);
}

TEST_F(Ship2Test, ALowLaunchFliesFurtherBelowTheScreenBeforeItIsDropped) {
    g_eye_matrix.m[1][1] = -4096;  // y up the screen, as in play
    const ShotPattern down{3072, 768};
    homing_shot_fire(p_, &down, 1);
    homing_shot_fire(p_, &down, 1);
    // Both shots come from the same entry, so this flag is the one difference between them and
    // must account for the longer life.
    p_->ship2.shots[1].flags &= u16(~kHomingLowLaunch);
    i32 lived[2] = {0, 0};
    ASSERT_TRUE(test_support::wait_for("both shots' leave", 300, [&] { return live_shots() <= 0; }, [&] {
        homing_shots_run(p_);
        // Counted after the run, so the frame in which a shot is dropped does not add to its life.
        for (i32 k = 0; k < 2; ++k) lived[k] += p_->ship2.shots[k].state ? 1 : 0;
        ++g_frame_counter;
    }));
    EXPECT_EQ(live_shots(), 0) << "both leave the screen";
    EXPECT_GT(lived[0], lived[1]);
}

TEST_F(Ship2Test, TheChainStopsAt255AndTheReachingPressCountsOneFullLock) {
    // Four targets are made but three are locked at first; the fourth is kept for the second
    // press.
    LockTarget* t[4] = {target(0, 511, -4000, 20000), target(1, 511, 0, 20000), target(2, 511, 4000, 20000),
                        target(3, 511, 8000, 20000)};
    for (i32 k = 0; k < 3; ++k) lock_slot_acquire(p_, t[k]);
    // Two below the limit: the first lock gets 254, the second reaches 255 and the third has to
    // stay there instead of wrapping to 0.
    g_chain2_counter = 253;
    lock_fire_ship2(p_);
    std::vector<i32> chains;
    // Walks from the head, the oldest lock, so the list shows that numbers are handed out in
    // locking order.
    for (LockSlot* s = p_->lock_head.get(); s; s = s->next.get()) chains.push_back(s->chain);
    EXPECT_EQ(chains, (std::vector<i32>{254, 255, 255}));
    EXPECT_EQ(g_chain2_counter, 255);
    EXPECT_EQ(p_->full_lock_count, 1u);
    lock_slot_acquire(p_, t[3]);
    lock_fire_ship2(p_);
    EXPECT_EQ(p_->lock_tail->chain, 255);
    EXPECT_EQ(p_->full_lock_count, 1u) << "only the press that reaches 255";
    // Three missiles from the first press and one from the second: a lock numbered at the limit
    // still launches. No frame has run, so none can have ended yet.
    const i32 flying = i32(std::count_if(std::begin(p_->ship2.missiles), std::end(p_->ship2.missiles),
                                         [](const Missile& m) { return bool(m.state); }));
    EXPECT_EQ(flying, 4);
}

TEST_F(Ship2Test, MissilesHitWithTheirChainAndKeepItCountingWhileTheyBurst) {
    LockTarget* a = target(0, 511, -3000, 16000);
    LockTarget* b = target(1, 511, 3000, 16000);
    lock_slot_acquire(p_, a);
    lock_slot_acquire(p_, b);
    lock_fire_ship2(p_);
    struct Hit {
        i32 damage;
        u8 chain;
    };
    // One list per target instead of a single value, so that a second frame with damage would show
    // up as a second entry.
    std::vector<Hit> hits[2];
    i32 f = 0;
    ASSERT_TRUE(test_support::wait_for("both hits", 200, [&] { return !hits[0].empty() && !hits[1].empty(); }, [&] {
        lock_frame({a, b});
        for (i32 k = 0; k < 2; ++k) {
            const LockTarget* t = k == 0 ? a : b;
            if (t->damage) hits[k].push_back({t->damage, t->chain});
        }
        ++f;
    }));
    ASSERT_EQ(hits[0].size(), 1u);
    ASSERT_EQ(hits[1].size(), 1u);
    EXPECT_EQ(hits[0][0].damage, 512);
    EXPECT_EQ(hits[0][0].chain, 1) << "the oldest lock";
    EXPECT_EQ(hits[1][0].chain, 2);
    EXPECT_EQ(p_->ship2.kill_tally, 20u);
    EXPECT_EQ(p_->score, 20u);
    EXPECT_FALSE(p_->lock_head) << "the slots are unlinked at the hit";
    // Bursting missiles keep the chain running: the next press goes on at 3.
    EXPECT_EQ(g_chain2_counter, 2);
    LockTarget* c = target(2, 511, 0, 16000);
    lock_slot_acquire(p_, c);
    lock_fire_ship2(p_);
    // The earlier slots were unlinked at their hits, so the head is now the new lock, numbered 2 +
    // 1.
    EXPECT_EQ(p_->lock_head->chain, 3);
    // 90 frames after the last burst began, nothing flies and the chain
    // starts over.
    ASSERT_TRUE(test_support::wait_for("the chain's end", 300, [&] { return g_chain2_counter == 0; }, [&] {
        lock_frame({a, b, c});
    }));
    EXPECT_EQ(g_chain2_counter, 0);
    EXPECT_EQ(p_->ship2.kill_tally, 0u);
    // The target keeps the number it was hit with after the counter has gone back to 0.
    EXPECT_EQ(c->chain, 3);
}

TEST_F(Ship2Test, AMissileBurstsFor90FramesAndKeepsTheChainThatLong) {
    LockTarget* a = target(0, 511, 0, 12000);
    lock_slot_acquire(p_, a);
    lock_fire_ship2(p_);
    // A reference, so the later checks read the record as the frames change it.
    const Missile& m = p_->ship2.missiles[0];
    ASSERT_TRUE(test_support::wait_for("the burst", 200, [&] { return m.mode == kMissileBursting; }, [&] {
        lock_frame({a});
    }));
    ASSERT_EQ(m.mode, kMissileBursting);
    EXPECT_EQ(p_->flying_weapons, 1) << "a burst counts as flying";
    // The wait above ended on the first frame of the burst; these 88 frames bring it to the 89th,
    // the last one on which the missile still lives.
    for (i32 f = 1; f < 89; ++f) lock_frame({a});
    EXPECT_TRUE(m.state);
    EXPECT_EQ(g_chain2_counter, 1);
    lock_frame({a});  // the 90th frame of the burst
    EXPECT_FALSE(m.state);
    EXPECT_EQ(g_chain2_counter, 0);
}

TEST_F(Ship2Test, AMissileWithoutALockRisesOffTheScreen) {
    lock_fire_ship2(p_);
    const Missile& m = p_->ship2.missiles[0];
    ASSERT_TRUE(m.state);
    EXPECT_EQ(m.mode, kMissileFree);
    lock_frame({});
    EXPECT_EQ(p_->flying_weapons, 1);
    EXPECT_EQ(g_chain2_counter, 0) << "a free missile keeps no chain";
    ASSERT_TRUE(test_support::wait_for("the missile's end", 100, [&] { return !m.state; }, [&] {
        lock_frame({});
    }));
    EXPECT_FALSE(m.state);
    // In a scripted scene's dummy-target mode it flies at the dummy target
    // and takes the next chain number.
    lock_dummy_target_on();
    // The first missile has ended, so the new one takes record 0 again and m still refers to it.
    lock_fire_ship2(p_);
    EXPECT_EQ(m.mode, kMissileHoming);
    EXPECT_EQ(m.slot.get(), &g_lock_dummy_slot);
    EXPECT_EQ(g_chain2_counter, 1);
    EXPECT_EQ(g_lock_dummy_slot.chain, 1);
    lock_dummy_target_off();
}

TEST_F(Ship2Test, WeaponsAliveByShipType) {
    // The lambdas capture nothing, so they convert to plain function pointers; they also drop
    // whatever the fire functions return.
    const struct {
        i16 ship;
        const char* what;
        void (*arm)(PlayerRecord*);
    } cases[] = {
        {0, "wide shot", [](PlayerRecord* p) { wide_shot_fire(p); }},
        {0, "laser", [](PlayerRecord* p) { laser_launch_homing(p, nullptr, 0); }},
        {1, "chained laser", [](PlayerRecord* p) { lock_fire_ship1(p); }},
        {1, "beam", [](PlayerRecord* p) { beam_step(p, 1); }},
        {2, "homing shots", [](PlayerRecord* p) { homing_shot_fire_normal(p); }},
        {2, "missile", [](PlayerRecord* p) { lock_fire_ship2(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerRecord& p = player_in_play(c.ship);
        // Checked before arming, because two cases share each ship type: a weapon left over from
        // the first would make the second pass by itself.
        EXPECT_EQ(player_weapons_alive(&p), 0);
        c.arm(&p);
        // The result is a yes or no, not a count: a homing volley puts many shots in flight and
        // still gives 1.
        EXPECT_EQ(player_weapons_alive(&p), 1);
    }
}

}  // namespace
