// Frame pacing on the fake clock.
#include "tests/platform/display/display_fixture.h"

#include "host/playback.h"
#include "host/run_options.h"

namespace {

using namespace displaytest;

class Pacing : public DisplayTest {
protected:
    // One step to start the measurement; the first step always counts as late.
    void warm_up() {
        frame_pacing_step(g_frame_pacing.period);
        EXPECT_EQ(g_frame_skip, 4u) << "the first step measures from a counter of 0";
        g_frame_skip = 0;
        g_pacing_correction = 0.0f;
    }
    // A frame whose work took `work_ms`; returns the ms the step spent.
    double frame(double work_ms) {
        clock.advance_ms(work_ms);
        i64 before = clock.now_counter();
        frame_pacing_step(g_frame_pacing.period);
        return static_cast<double>(clock.now_counter() - before) / 10000.0;
    }
};

TEST_F(Pacing, LateEarlyAndSkippedFrames) {
    struct Case {
        const char* name;
        double work_ms;
        u32 skip;          // g_frame_skip after the step
        double min_wait, max_wait;
    };
    const Case cases[] = {
        {"early frame waits for its period", 10.0, 0, 6.6, 6.9},
        {"40 ms frame", 40.0, 2, 0.0, 0.0},
        {"next step only decreases", 5.0, 1, 0.0, 0.0},
        {"and again", 5.0, 0, 0.0, 0.0},
        {"200 ms frame", 200.0, 4, 0.0, 0.0},
        {"skip runs down", 0.0, 3, 0.0, 0.0},
        {"", 0.0, 2, 0.0, 0.0},
        {"", 0.0, 1, 0.0, 0.0},
        {"", 0.0, 0, 0.0, 0.0},
        {"a very long stall skips 4, not more", 3.0e6, 4, 0.0, 0.0},
    };
    clock.set_step_per_query(100);  // the spin ends
    warm_up();
    for (const Case& c : cases) {
        double waited = frame(c.work_ms);
        EXPECT_EQ(g_frame_skip, c.skip) << c.name;
        EXPECT_GE(waited, c.min_wait) << c.name;
        EXPECT_LE(waited, c.max_wait + 0.05) << c.name;
    }
}

// The wait of an early frame sleeps to the deadline and does not spin
// (beyond the step's own readings, unless the sleeper wakes early). A
// wake up to 0.2 ms late still counts the next period from the deadline, so
// the picture rate holds; a later wake is a stall, and the next period
// counts from it.
TEST_F(Pacing, AnEarlyFrameSleepsToItsDeadlineAndKeepsTheRate) {
    clock.set_step_per_query(100);  // 0.01 ms a reading
    warm_up();
    const double period = 1000.0 / 60.0, work = 10.0;
    struct Case {
        const char* name;
        double lateness_ms;  // of every wake-up (below 0: early)
        double frame_ms;     // work and wait, on average
        double most_spun_ms;
    };
    const Case cases[] = {
        {"waking on time", 0.0, period, 0.03},
        {"waking 0.08 ms late", 0.08, period, 0.03},
        {"waking 0.19 ms late", 0.19, period, 0.03},
        {"waking 0.5 ms late: a stall every frame", 0.5, period + 0.5, 0.03},
        {"waking 0.05 ms early: the counter is read to the deadline", -0.05, period, 0.08},
    };
    for (const Case& c : cases) {
        clock.set_sleep_lateness(static_cast<i64>(c.lateness_ms * 10000.0));
        frame(work);  // the period starts as this case's
        const i64 start = clock.now_counter();
        for (int i = 0; i < 100; ++i) {
            const i64 slept_before = clock.slept_ticks();
            const double waited = frame(work);
            const double spun = waited - static_cast<double>(clock.slept_ticks() - slept_before) / 10000.0;
            ASSERT_LE(spun, c.most_spun_ms) << c.name << " frame " << i;
            ASSERT_EQ(g_frame_skip, 0u) << c.name << " frame " << i;
        }
        const double mean = static_cast<double>(clock.now_counter() - start) / 10000.0 / 100.0;
        EXPECT_NEAR(mean, c.frame_ms, 0.004) << c.name;
    }
    // A frame with less left than a wake's lateness sleeps too.
    clock.set_sleep_lateness(0);
    const i64 before = clock.slept_ticks();
    const double waited = frame(period - 0.05);
    EXPECT_GT(clock.slept_ticks(), before);
    EXPECT_NEAR(waited, 0.05, 0.03);
}

// The correction moves the point where a frame counts as late (E - P >
// correction) and divides the skip (E / (P + correction)).
TEST_F(Pacing, CorrectionMovesTheLateTestAndTheSkipCount) {
    struct Case {
        float correction;
        double work_ms;
        u32 skip;
        bool waits;
    } cases[] = {
        {5.0f, 20.0, 0, false},    // 3.3 ms over: on time with +5
        {0.0f, 20.0, 1, false},    // late without it
        {-5.0f, 13.0, 1, false},   // early by 3.7 ms: late with -5 (13 / 11.7)
        {0.0f, 13.0, 0, true},
        {10.0f, 60.0, 2, false},   // 60 / 26.7
        {0.0f, 60.0, 3, false},    // 60 / 16.7
        {-5.0f, 40.0, 3, false},   // 40 / 11.7
    };
    clock.set_step_per_query(100);
    warm_up();
    g_frame_pacing.correction_step = 0.0f;  // the correction stays as set
    for (const Case& c : cases) {
        g_pacing_correction = c.correction;
        g_frame_skip = 0;
        const double waited = frame(c.work_ms);
        EXPECT_EQ(g_frame_skip, c.skip) << c.correction << " " << c.work_ms;
        EXPECT_EQ(waited > 0.5, c.waits) << c.correction << " " << c.work_ms;
    }
}

TEST_F(Pacing, CounterWrapDoesNotStallTheWait) {
    clock.set_step_per_query(100);
    // Put the low counter word 1 ms before its wrap.
    clock.advance_counter((i64(1) << 32) - (clock.now_counter() & 0xFFFFFFFF) - 10000);
    warm_up();
    double waited = frame(10.0);
    EXPECT_EQ(g_frame_skip, 0u);
    EXPECT_GE(waited, 6.6);
    EXPECT_LE(waited, 6.8);
}

TEST_F(Pacing, CorrectionRisesAndFallsWithinItsLimits) {
    frame_pacing_select_preset(3);  // 200 ms intervals, 12 frames each at 60
    ASSERT_EQ(g_frame_pacing.frames_per_interval, 12u);
    ASSERT_EQ(g_frame_pacing.interval_length, 200u);
    frame_pacing_step(g_frame_pacing.period);  // opens the first interval
    g_pacing_correction = 0.0f;
    // An interval of n frames: the n-th step reaches the interval's end.
    auto interval = [&](u32 n) {
        for (u32 i = 0; i < n; ++i) {
            clock.advance_ms(i + 1 < n ? 15.0 : 200.0 - 15.0 * (n - 1));
            frame_pacing_step(0.001f);  // always late: no waiting
        }
    };
    interval(13);
    EXPECT_FLOAT_EQ(g_pacing_correction, 0.5f);
    interval(12);
    EXPECT_FLOAT_EQ(g_pacing_correction, 0.5f) << "as expected: unchanged";
    for (int i = 0; i < 30; ++i) interval(13);
    EXPECT_FLOAT_EQ(g_pacing_correction, 10.0f);
    interval(11);
    EXPECT_FLOAT_EQ(g_pacing_correction, 9.5f);
    for (int i = 0; i < 50; ++i) interval(11);
    EXPECT_FLOAT_EQ(g_pacing_correction, -10.0f);
    pacing_save_correction();
    g_pacing_correction = 3.0f;
    pacing_restore_correction();
    EXPECT_FLOAT_EQ(g_pacing_correction, -10.0f);
}

TEST_F(Pacing, RatesAndPresets) {
    frame_pacing_select_preset(3);
    g_frame_skip = 3;
    frame_pacing_set_rate(50);
    EXPECT_EQ(g_frame_skip, 0u);
    EXPECT_FLOAT_EQ(g_frame_pacing.period, 20.0f);
    EXPECT_EQ(g_frame_pacing.frames_per_interval, 10u);
    frame_pacing_set_rate(0);
    EXPECT_EQ(g_frame_pacing.period, 0.0f);
    i64 before = clock.now_counter();
    frame_pacing_step(g_frame_pacing.period);
    EXPECT_EQ(clock.now_counter(), before) << "pacing off: nothing read, nothing waited";
    EXPECT_EQ(g_frame_skip, 0u);
}

// VANTERROW_PACE_FROM: the game's frames before the one named run unpaced
// (no wait, no skip, nothing counted); from it on they are paced.
TEST_F(Pacing, FramesBeforeThePaceFromFrameNeitherWaitNorSkip) {
    const host::RunOptions saved = host::run_options();
    host::RunOptions o = saved;
    o.pace_from = host::frame_number() + 1;
    host::set_run_options(o);
    clock.set_step_per_query(100);
    EXPECT_EQ(frame(10.0), 0.0) << "an early frame before it does not wait";
    EXPECT_EQ(frame(200.0), 0.0);
    EXPECT_EQ(g_frame_skip, 0u) << "nor does a late one skip";
    host::frame_begin();
    host::frame_end();
    warm_up();
    EXPECT_GE(frame(10.0), 6.6) << "paced from the frame named";
    host::set_run_options(saved);
}

TEST_F(Pacing, SkippedFramesAreNotPresented) {
    clock.set_step_per_query(100);
    start();
    u32 presented = g_d3dx_context->frames_presented();
    EXPECT_EQ(presented, 1u) << "of the three black start-up frames only the first is shown";
    frame_pacing_step(g_frame_pacing.period);  // an early step: waits, skips nothing
    EXPECT_EQ(g_frame_skip, 0u);
    clock.advance_ms(40.0);
    EXPECT_TRUE(present_back_buffer_paced());
    EXPECT_EQ(g_frame_skip, 2u);
    EXPECT_EQ(g_d3dx_context->frames_presented(), presented + 1);
    EXPECT_TRUE(present_back_buffer_paced());
    EXPECT_TRUE(present_back_buffer_paced());
    EXPECT_EQ(g_frame_skip, 0u);
    EXPECT_EQ(g_d3dx_context->frames_presented(), presented + 1) << "nothing shown while skipping";
    EXPECT_TRUE(present_back_buffer_paced());
    EXPECT_EQ(g_d3dx_context->frames_presented(), presented + 2);
}

TEST_F(Pacing, LostSurfaceIsRestoredOnPresent) {
    clock.set_step_per_query(100);
    start();
    host::d3d_inject_failure(host::D3DCall::UpdateFrame, 0, host::DDERR_SURFACELOST);
    EXPECT_TRUE(present_back_buffer());
    host::d3d_inject_failure(host::D3DCall::UpdateFrame, 0, host::DDERR_WRONGMODE);
    host::d3d_inject_failure(host::D3DCall::TestCooperativeLevel, 0, host::DDERR_GENERIC);
    EXPECT_FALSE(present_back_buffer()) << "the cooperative level could not be regained";
}

}  // namespace
