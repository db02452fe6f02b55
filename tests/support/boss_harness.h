// The boss harness: one boss fight on a fixture boss stage, frame by frame,
// on the kind harness (kind_harness.h: the camera, the pools, the
// injections and observations are the same).
//
// A boss's test fixture names the boss (its task row and what frees what
// its init built) and sets the stage up:
//
//   class Boss12Test : public test_support::BossHarness {
//   protected:
//       void SetUp() override {
//           BossHarness::SetUp();
//           stage(kStage12);
//           file_bytes(kBoss12ModelFile, test_support::boss2_fixture(kBoss12Models));
//       }
//       Boss12Work* start(BossState* state) {
//           return start_boss<Boss12Work>({g_boss12_task_rows[kBoss12Stage12], boss12_release}, state);
//       }
//   };
//   TEST_F(Boss12Test, TheCoreBreaks) {
//       Boss12Work* b = start(boss12_attack_c_setup);   // past its entry, in this state
//       run();                                          // one frame of the fight
//       run_until_state(boss12_attack_a, 1000);         // or run_until(predicate, limit)
//       EXPECT_EQ(work<Boss12Work>()->attack_kind, kBoss12KindA);
//   }
//
// start does what the boss's task does before its first frame (the record
// zero-filled from the allocator and published in g_boss_work, the init,
// the first state), except that the test may name the state to start in.
// A frame is the boss's frame step, the effect pool, then the kind
// harness's frame (the enemy pool); once the frame step reports the fight
// over (its task would end), frames run the pools alone. play_frame (the
// real shots and locks of the kind harness) runs the boss's frame step
// among the objects, before the enemy pool. stop frees the
// boss (TearDown does it too), so one test may fight several.
//
// SetUp: stage end state 0, end flag 0, boss timer stopped (-1), special
// boss flag 0; TearDown restores them as the game leaves them between
// fights.
#pragma once
#include <functional>
#include <string>
#include "game/bosses/boss_framework.h"
#include "game/play/lock/collision_shapes.h"
#include "tests/support/kind_harness.h"

namespace test_support {

// The boss under test: its task row, and what frees what its init built
// (model instances, tracks; null: nothing) before the record goes.
struct BossUnderTest {
    BossTaskRow task;
    void (*release)(BossWork* boss) = nullptr;
};

class BossHarness : public KindHarness {
protected:
    void SetUp() override;
    void TearDown() override;

    // The boss past its init, in `state` (null: the row's first state); the
    // test fails (and null comes back) when the record or the init fails.
    BossWork* start(const BossUnderTest& boss, BossState* state = nullptr);
    template <class W>
    W* start_boss(const BossUnderTest& boss, BossState* state = nullptr) {
        return reinterpret_cast<W*>(start(boss, state));
    }
    // n frames of the fight.
    void run(u32 n = 1);
    // Frames until the predicate holds (or the boss's state is `state`):
    // the frames run; past the limit the test fails naming `what`.
    u32 run_until(const std::function<bool()>& done, u32 limit, const char* what = "the awaited condition");
    u32 run_until_state(BossState* state, u32 limit);
    // Frees the boss; nothing without one.
    void stop();
    // The encroachment target's change over the next n frames of the fight.
    i32 gauge_rise(u32 n);
    // In each game mode, a fight begun by `start_fight` (then one frame
    // run) raises the encroachment target by 180 a frame (360 in the
    // special mode), and not at all while the stage ends; failures name
    // `boss`. Leaves the original mode set.
    void expect_gauge_rise_while_fighting(const std::string& boss, const std::function<void()>& start_fight);

    // The work record; null before start and after stop.
    template <class W>
    W* work() const {
        return reinterpret_cast<W*>(boss_);
    }
    // The frame step has reported the fight over.
    bool over() const { return over_; }
    // The shape was submitted to the collision pass by the boss's last
    // frame step (target_checks.h).
    bool boss_submitted(const CollisionShape* shape) const;

    // play_frame's objects: the boss's frame step, then the enemy pool.
    void run_objects() override;

private:
    // The boss's frame step on the frame's shape buffer (its entries kept
    // for boss_submitted), stopping a boss that loops in place.
    void boss_step();

    ShapeBuffer boss_shapes_{};
    BossUnderTest under_test_{};
    BossWork* boss_ = nullptr;
    bool over_ = false;
};

}  // namespace test_support
