// Data-error frames through the real frame: the message printed with the
// debug text on the error frame, and held in the display device's own font
// over that frame and the next few seconds of frames, whether the game's
// font is there or not (the font pack itself failed at start-up).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/gpu_ot_walk.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/task.h"
#include "platform/display/screen_notice.h"
#include "tests/support/frame_runner.h"

namespace {

int count(const std::vector<std::string>& calls, const std::string& line) {
    return int(std::count(calls.begin(), calls.end(), line));
}

int draws(const std::vector<std::string>& calls) {
    return int(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("DrawPrimitive", 0) == 0; }));
}

// The frames, from the first, whose outline writes the line in the device
// font.
u32 frames_with(const std::vector<test_support::FrameRecord>& frames, const std::string& line) {
    u32 n = 0;
    while (n < frames.size() && count(frames[n].calls, "DrawDebugText(" + line + ")") == 1) ++n;
    return n;
}

// A flow that loads nothing.
void idle_flow(void*, u32) {
    for (;;) task_wait(1);
}

TEST(ErrorFrame, WithoutTheFontPackStartUpsMessageIsHeldInTheDeviceFont) {
    const TaskTableEntry saved = g_task_table[kTaskGameFlow];
    g_task_table[kTaskGameFlow].entry = idle_flow;
    {
        test_support::FrameRunner runner({.font_pack = false});
        std::vector<test_support::FrameRecord> frames = runner.startup_frames();
        runner.run(kNoticeFrames);
        frames.insert(frames.end(), runner.frames().begin(), runner.frames().end());
        EXPECT_EQ(frames_with(frames, "PC-FILE OPEN ERROR"), kNoticeFrames);
        EXPECT_EQ(frames_with(frames, "./COM/T_ASC.BIN"), kNoticeFrames);
    }
    g_task_table[kTaskGameFlow] = saved;
}

// A flow that asks for a file the folder does not have, once.
void load_missing_file(void*, u32) {
    resource_load(0);
    for (;;) task_wait(1);
}

TEST(ErrorFrame, WithTheFontTheDebugTextDrawsTheMessageAndTheDeviceFontHoldsIt) {
    const TaskTableEntry saved = g_task_table[kTaskGameFlow];
    g_task_table[kTaskGameFlow].entry = load_missing_file;
    {
        test_support::FrameRunner runner;
        EXPECT_EQ(draws(runner.startup_frames()[0].calls), 0) << "start-up found its font";
        runner.run(kNoticeFrames + 1);
        // The flow's first frame: the error frame walks the message's glyph
        // sprites ("PC-FILE OPEN ERROR" has 16, the path more); the finished
        // frame, and the frames after it, hold it in the device font.
        const auto& calls = runner.frames()[1].calls;
        EXPECT_GE(draws(calls), 16 + 8);
        const std::vector<test_support::FrameRecord> from_error(runner.frames().begin() + 1, runner.frames().end());
        EXPECT_EQ(frames_with(from_error, "PC-FILE OPEN ERROR"), kNoticeFrames);
        EXPECT_EQ(frames_with(from_error, "./AAAAAAAA.AAA"), kNoticeFrames);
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
