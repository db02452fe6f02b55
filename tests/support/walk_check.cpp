/*
 * Snapshots the running walk fault counters as a test starts and compares them with fresh ones as
 * it ends, so faults counted in earlier tests don't fail a later one.
 */
#include "tests/support/walk_check.h"

#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"

namespace test_support {
namespace {

WalkFaults g_baseline = {};

class WalkCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { g_baseline = walk_faults(); }
    void OnTestEnd(const testing::TestInfo&) override {
        const WalkFaults now = walk_faults();
        EXPECT_EQ(now.overlong, g_baseline.overlong)
            << "an ordering-table walk met a chain longer than its step limit (cyclic?)";
        EXPECT_EQ(now.null_links, g_baseline.null_links) << "an ordering-table walk met a null link";
    }
};

}  // namespace

testing::TestEventListener* new_walk_check() { return new WalkCheck; }

// The listener list takes ownership of what is appended, so nothing here deletes it.
void install_walk_check() { testing::UnitTest::GetInstance()->listeners().Append(new_walk_check()); }

void walk_faults_expected() { g_baseline = walk_faults(); }

}  // namespace test_support
