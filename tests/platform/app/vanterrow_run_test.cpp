// Runs the built program itself, headless, as CI does.
#include <gtest/gtest.h>

#include <string>
#include "host/instance_lock.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

// Returns the program's exit status. The frame limit is passed on as text, and the dump and log
// paths are left empty.
int run_vanterrow(const std::string& dir, const std::string& frames) {
    return testing_support::run_program({.exe = "", .dir = dir, .frames = frames, .dump = "", .log = ""});
}

TEST(Vanterrow, RunsHeadlessForAFewHundredFramesAndExitsZero) {
    testing_support::TempDir dir;
    EXPECT_EQ(run_vanterrow(dir.path(), "300"), 0);
}

TEST(Vanterrow, SecondCopyEndsAtOnceWithMinusOne) {
    testing_support::TempDir dir;
    testing_support::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", dir.path());
    i32 held = -1;
    ASSERT_EQ(host::instance_lock_acquire("ZevGameLibMutex", &held), host::InstanceLockResult::Taken);
    // The frame limit also ends a copy that got past the lock, but with status 0, as in the test
    // above, so the two outcomes stay apart.
    EXPECT_EQ(run_vanterrow(dir.path(), "300"), 255);  // −1 as an exit status
    host::instance_lock_release(held);
}

}  // namespace
