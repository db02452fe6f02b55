// The ending's screens run as a task of their own, one frame at a time
// through the task scheduler (without drawing), beside the tasks they
// start; a body's frames are counted from its first.
#pragma once
#include <gtest/gtest.h>

#include "game/frontend/presentation/presentation_kit.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/pads.h"
#include "game/runtime/task.h"
#include "tests/game/frontend/play_screen_fixture.h"
#include "tests/game/frontend/screens_fixture.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {

class EndingTasks : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        task_system_init();
        saved_port_ = g_pad_ports[0];
        g_pad_ports[0].status = 0;
        g_pad_ports[0].type = 0x40;
        g_body_done = false;
        g_frames_run = 0;
    }
    void TearDown() override {
        end_cut_short_screen();
        g_pad_ports[0] = saved_port_;
        g_presentation_done = 0;
        g_presentation_skip_enable = 0;
        g_clear_colour[0] = g_clear_colour[1] = g_clear_colour[2] = 0;
        test_support::g_alloc_failures = 0;
        test_support::g_alloc_successes = 0;
        bgm_stop();
        PlayScreenTest::TearDown();
    }
    static void frame() {
        tables();
        task_run_all();
        task_tidy();
        ++g_frames_run;
        g_vblank_total = u16(g_vblank_total + 2);
    }
    // Frames until the body has returned (a failure after max).
    static ::testing::AssertionResult finish(i32 max) {
        return test_support::wait_for("the body's return", u32(max), [] { return g_body_done; }, [] { frame(); });
    }
    template <void (*Body)()>
    static void start() {
        g_body_done = false;
        ASSERT_NE(task_create(kTaskCallOverlay, fn_addr32(&body_task<Body>), 0), nullptr);
    }
    // As start, then frames until the body has run its first frame.
    template <void (*Body)()>
    static void start_entered() {
        g_body_first = -1;
        start<Body>();
        EXPECT_TRUE(test_support::wait_for("the body's first frame", 4, [] { return g_body_first >= 0; }, [] { frame(); }));
    }
    static inline bool g_body_done = false;
    static inline i32 g_frames_run = 0;
    static inline i32 g_body_frames = -1;
    static inline i32 g_body_first = -1;

private:
    template <void (*Body)()>
    static void body_task(void*, u32) {
        g_body_first = g_frames_run;
        Body();
        g_body_frames = g_frames_run - g_body_first;
        g_body_done = true;
        for (;;) task_wait(1);
    }
    PadPort saved_port_{};
};

// A fade panel that started in this frame: the first step of an out (11)
// or an in (21).
inline bool fade_started(const FadePanel& p, u8 state) { return p.state == state && p.frame == 1; }

}  // namespace frontend_test
