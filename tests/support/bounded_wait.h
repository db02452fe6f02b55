// A bounded wait for tests that run frames until something happens: a
// planted fault that keeps the awaited thing from coming must fail the
// test, never hang it.
//
//   ASSERT_TRUE(test_support::wait_for("the drone's chase", 1500,
//                                      [&] { return d->header.state == drone_chase; },
//                                      [&] { frame(); }));
//
// `step` runs (one frame, usually) until `done` holds, at most `limit`
// times; the result fails naming what never came and the limit (in
// `steps`: "frames" unless the caller's steps are something else). A step
// may check what it sees on the way with ASSERT_*: a fatal failure in it
// ends the wait at once, failed, so that the test stops there as a loop
// would.
#pragma once
#include <gtest/gtest.h>

#include "host/types.h"

namespace test_support {

template <class Done, class Step>
::testing::AssertionResult wait_for(const char* what, u32 limit, Done&& done, Step&& step,
                                    const char* steps = "frames") {
    for (u32 i = 0; i < limit; ++i) {
        if (done()) return ::testing::AssertionSuccess();
        step();
        if (::testing::Test::HasFatalFailure())
            return ::testing::AssertionFailure() << "a failure on the way to " << what << ", after " << i + 1
                                                 << " " << steps;
    }
    if (done()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " never came within " << limit << " " << steps;
}

}  // namespace test_support
