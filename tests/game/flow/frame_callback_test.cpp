// The frame callback's three states against the device call log: start-up,
// the texture-coordinate calibration, then game frames, each presented the
// way its state asks (the frame runner keeps every frame's outline of
// device calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/flow/callbacks.h"
#include "game/flow/sample_data.h"
#include "game/runtime/music_queue.h"
#include "game/runtime/display.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "host/d3d.h"
#include "host/fs.h"
#include "platform/app/app_frame.h"
#include "platform/app/core_settings.h"
#include "platform/display/display_device.h"
#include "platform/display/uv_calibration.h"
#include "tests/support/frame_runner.h"

namespace {

using Calls = std::vector<std::string>;

PacketTile* g_tiles = nullptr;

// A root flow that draws one tile into the scene every frame.
void one_tile_flow(void*, u32) {
    for (;;) {
        PacketTile* t = init_tile_packet(&g_tiles[g_packet_buffer_index]);
        t->r = 255;
        t->xy = {-10, -10};
        t->wh = {20, 20};
        ot_add_packet(&g_current_ot[10], t);
        task_wait(1);
    }
}

class FrameCallback : public ::testing::Test {
protected:
    void SetUp() override {
        g_tiles = static_cast<PacketTile*>(host::arena_alloc(sizeof(PacketTile) * 2));
        saved_ = g_task_table[kTaskGameFlow];
        g_task_table[kTaskGameFlow].entry = one_tile_flow;
    }
    void TearDown() override {
        g_task_table[kTaskGameFlow] = saved_;
        host::arena_free(g_tiles);
    }
    TaskTableEntry saved_;
};

// A paced frame waits out one period on the fake clock (the counter moves
// 100 ticks a query, so the wait ends within one step past the period).
constexpr i64 kPeriodTicks = 166'667;
bool paced(const test_support::FrameRecord& f) { return f.counter_ticks >= kPeriodTicks && f.counter_ticks < kPeriodTicks + 200; }

TEST_F(FrameCallback, StartUpCalibrationThenGameFrames) {
    test_support::FrameRunner runner({.core_flags = kCoreDispVersion});
    const auto& start = runner.startup_frames();
    // The stored tables end the calibration after column 0 and the forward
    // pass of column 1.
    ASSERT_GE(start.size(), 4u);
    EXPECT_LT(start.size(), 40u);

    // First call: game start-up, presented at once without the overlay.
    EXPECT_EQ(start[0].state, 0u);
    EXPECT_EQ(start[0].calls, (Calls{"BeginScene()", "ContextClear(1)", "EndScene()", "UpdateFrame(1)"}));

    // The calibration: its first step sets up, then each frame draws the test
    // quad and erases it; the message pulses; straight to the context without
    // pacing or overlay.
    EXPECT_EQ(start[1].calls, (Calls{"BeginScene()", "ContextClear(1)", "DrawDebugText(Now Starting Check.)",
                                     "EndScene()", "UpdateFrame(1)"}));
    for (std::size_t i = 2; i + 1 < start.size(); ++i) {
        EXPECT_EQ(start[i].state, 1u);
        EXPECT_EQ(start[i].calls,
                  (Calls{"BeginScene()", "ContextClear(1)", "DrawPrimitive(5,4)", "DrawPrimitive(5,4)",
                         "DrawDebugText(Now Starting Check.)", "EndScene()", "UpdateFrame(1)"}))
            << i;
        EXPECT_EQ(start[i].counter_ticks, 0) << i;
    }

    // The call in which the calibration finishes already has the overlay
    // and is paced.
    const auto& done = start.back();
    EXPECT_EQ(done.state, 1u);
    EXPECT_EQ(done.calls, (Calls{"BeginScene()", "ContextClear(1)", "DrawDebugText(Now Starting Check.)",
                                 "DrawDebugText(Ver 1.00)", "DrawDebugText(Ver 1.00)", "EndScene()",
                                 "UpdateFrame(0)"}));
    EXPECT_TRUE(paced(done)) << done.counter_ticks;
    EXPECT_EQ(g_frame_state, 2u);
    EXPECT_EQ(g_overlay_and_pacing, 1);

    // Game frames: begin, clear, the walk, the overlay, end, paced present.
    // (The root flow, created at start-up with a positive id, first runs in
    // the second game frame.)
    runner.run(3);
    EXPECT_TRUE(runner.frames()[0].draws.empty());
    for (std::size_t i = 1; i < 3; ++i) {
        const auto& f = runner.frames()[i];
        EXPECT_EQ(f.state, 2u);
        EXPECT_EQ(f.calls, (Calls{"BeginScene()", "ContextClear(1)", "DrawPrimitive(5,4)", "DrawDebugText(Ver 1.00)",
                                  "DrawDebugText(Ver 1.00)", "EndScene()", "UpdateFrame(0)"}));
        EXPECT_TRUE(paced(f)) << f.counter_ticks;
        ASSERT_EQ(f.draws.size(), 1u);
        EXPECT_EQ(f.draws[0].diffuse(0) & 0xFFFFFF, 0xFF0000u);
    }

    // The create-display callback asked the device to leave the
    // floating-point set-up alone, and the tables went back to the file.
    ASSERT_NE(g_ddraw, nullptr);
    EXPECT_EQ(g_ddraw->cooperative_flags(), host::DDSCL_FPUSETUP);
    EXPECT_EQ(g_quit_code, 1);
    std::vector<u8> stored;
    ASSERT_TRUE(host::read_file(runner.folder() + "/" + kUvSaveName, stored));
    EXPECT_EQ(stored.size(), 2048u);
}

// Without the overlay switches nothing is drawn over the game frame.
TEST_F(FrameCallback, NoOverlayWithoutItsSwitches) {
    test_support::FrameRunner runner;
    runner.run(2);
    EXPECT_EQ(runner.frames()[1].calls, (Calls{"BeginScene()", "ContextClear(1)", "DrawPrimitive(5,4)", "EndScene()",
                                               "UpdateFrame(0)"}));
}

}  // namespace
