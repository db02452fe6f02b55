/*
 * Tests the host's fake time and its debug-text captures: a FakeClock drives the tick and
 * performance counters, and nested DebugCaptures each collect the text written while they are in
 * place.
 */
#include <gtest/gtest.h>

#include "host/clock.h"
#include "host/debug.h"

TEST(FakeClock, MovesOnlyWhenAdvancedOrSlept) {
    host::FakeClock clock(5000);
    EXPECT_EQ(host::tick_count(), 5000u);
    EXPECT_EQ(host::perf_frequency(), host::kPerfFrequency);
    i64 c0 = host::perf_counter();
    EXPECT_EQ(host::perf_counter(), c0);
    clock.advance_ms(16.5);
    EXPECT_EQ(host::perf_counter() - c0, 165000);
    host::sleep_ms(10);
    // 5000 + 16.5 + 10 is 5026.5 ms, and the tick count drops the half.
    EXPECT_EQ(host::tick_count(), 5026u);
    clock.set_step_per_query(10);
    i64 a = host::perf_counter();
    EXPECT_EQ(host::perf_counter(), a + 10);
}

TEST(DebugSink, CapturesNestedAndCounts) {
    host::DebugCapture outer;
    host::debug_string("one\n");
    {
        host::DebugCapture inner;
        host::debug_printf("%s %d\n", "two", 2);
        EXPECT_EQ(inner.text(), "two 2\n");
    }
    host::debug_string("one\n");
    EXPECT_EQ(outer.count("one"), 2);
    EXPECT_TRUE(outer.contains("two 2"));
}
