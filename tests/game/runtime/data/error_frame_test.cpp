// Data-error frames through the real frame: the message printed with the
// debug text when the font is there, and written in the display device's
// own font when it is not (the font pack itself failed at start-up).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/task.h"
#include "tests/support/frame_runner.h"

namespace {

int count(const std::vector<std::string>& calls, const std::string& line) {
    return int(std::count(calls.begin(), calls.end(), line));
}

int draws(const std::vector<std::string>& calls) {
    return int(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("DrawPrimitive", 0) == 0; }));
}

TEST(ErrorFrame, WithoutTheFontPackStartUpWritesTheMessageInTheDeviceFont) {
    test_support::FrameRunner runner({.font_pack = false});
    const auto& calls = runner.startup_frames()[0].calls;
    EXPECT_EQ(count(calls, "DrawDebugText(PC-FILE OPEN ERROR)"), 1);
    EXPECT_EQ(count(calls, "DrawDebugText(./COM/T_ASC.BIN)"), 1);
}

// A flow that asks for a file the folder does not have, once.
void load_missing_file(void*, u32) {
    resource_load(0);
    for (;;) task_wait(1);
}

TEST(ErrorFrame, WithTheFontTheDebugTextDrawsTheMessage) {
    const TaskTableEntry saved = g_task_table[kTaskGameFlow];
    g_task_table[kTaskGameFlow].entry = load_missing_file;
    {
        test_support::FrameRunner runner;
        EXPECT_EQ(draws(runner.startup_frames()[0].calls), 0) << "start-up found its font";
        runner.run(2);
        // The flow's first frame: the error frame walks the message's glyph
        // sprites ("PC-FILE OPEN ERROR" has 16, the path more); the device
        // font stays unused.
        const auto& calls = runner.frames()[1].calls;
        EXPECT_GE(draws(calls), 16 + 8);
        for (const std::string& c : calls) EXPECT_EQ(c.rfind("DrawDebugText", 0), std::string::npos) << c;
    }
    g_task_table[kTaskGameFlow] = saved;
}

// A flow that links a tile of the frame's buffer every frame and meets a
// missing file in its fourth frame, before that frame's tile.
PacketTile g_error_tiles[2];
void link_around_an_error(void*, u32) {
    for (u32 f = 0;; ++f) {
        if (f == 3) resource_load(0);
        PacketTile& t = g_error_tiles[g_ot_buffer_index & 1];
        init_tile_packet(&t);
        t.xy = {-8, -8};
        t.wh = {16, 16};
        ot_add_packet(&g_front_ot[2], &t);
        task_wait(1);
    }
}

// The error frame hands the rest of the frame to the other buffer: its
// tables start empty, as at every frame's start, so what the frame links
// after the error never meets the links of two frames before (the tile
// linked again into a chain that still held it made a cycle).
TEST(ErrorFrame, TheFrameGoesOnIntoEmptyTables) {
    const TaskTableEntry saved = g_task_table[kTaskGameFlow];
    g_task_table[kTaskGameFlow].entry = link_around_an_error;
    {
        test_support::FrameRunner runner;
        const WalkFaults before = walk_faults();
        runner.run(6);
        EXPECT_EQ(walk_faults().overlong, before.overlong);
        EXPECT_EQ(walk_faults().null_links, before.null_links);
    }
    g_task_table[kTaskGameFlow] = saved;
}

}  // namespace
