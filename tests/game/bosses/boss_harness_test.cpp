// The boss harness on a fixture boss: the task's steps before the first
// frame, the state to start in, the end of the fight and the release.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/boss_harness.h"

namespace {

// The head must stay the first member, because the handlers cast the BossWork pointer they receive
// to this type.
struct FixtureBoss {
    BossWork head;
    i32 frames;    // frame steps run
    i32 released;  // times the release ran
    i32 init_copy;
};
// Kept outside the record, since it is read after stop(), when the work pointer is already null.
i32 g_released = 0;

// The first four calls return 1 and the fifth returns -1, which ends the fight.
i32 fixture_second(BossWork* boss) {
    return ++reinterpret_cast<FixtureBoss*>(boss)->frames >= 5 ? -1 : 1;
}
// Returning 1 rather than 0 leaves the new state for the next frame.
i32 fixture_first(BossWork* boss) {
    boss->state = fixture_second;
    return 1;
}
i32 fixture_init(BossWork* boss) {
    reinterpret_cast<FixtureBoss*>(boss)->init_copy = 7;
    return 0;
}
i32 fixture_failing_init(BossWork*) { return 1; }
// Only a negative state result becomes 1, the end of the task; otherwise the step returns 0.
i32 fixture_frame(BossWork* boss) { return boss_state_loop(boss) < 0; }
void fixture_release(BossWork*) { ++g_released; }

constexpr BossTaskRow kFixtureTask = {sizeof(FixtureBoss), fixture_init, fixture_first, fixture_frame};

class BossHarnessTest : public test_support::BossHarness {};

TEST_F(BossHarnessTest, StartsRunsToTheEndOfTheFightAndReleases) {
    g_released = 0;
    auto* b = start_boss<FixtureBoss>({kFixtureTask, fixture_release});
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(g_boss_work.get(), &b->head);
    EXPECT_EQ(b->init_copy, 7);
    EXPECT_EQ(b->head.state, fixture_first);
    EXPECT_EQ(run_until_state(fixture_second, 10), 1u);
    // Ten frames are more than the five needed, so steps run after the end would show in the
    // count.
    run(10);
    EXPECT_TRUE(over());
    EXPECT_EQ(b->frames, 5) << "no frame step after the fight is over";
    EXPECT_EQ(work<FixtureBoss>(), b);
    stop();
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(work<FixtureBoss>(), nullptr);
}

TEST_F(BossHarnessTest, StartsInTheStateGivenAndFailsAFailedInit) {
    auto* b = start_boss<FixtureBoss>({kFixtureTask}, fixture_second);
    ASSERT_NE(b, nullptr);
    run();
    EXPECT_EQ(b->frames, 1);
    // The harness reports a failed init as a test failure; the macro catches that report, so this
    // test passes only if it occurs.
    EXPECT_NONFATAL_FAILURE(start({{sizeof(FixtureBoss), fixture_failing_init, fixture_first, fixture_frame}}),
                            "the boss's init failed");
}

}  // namespace
