// Data-error frames through the real frame: the message printed with the
// debug text when the font is there, and written in the display device's
// own font when it is not (the font pack itself failed at start-up).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "game/runtime/data_files.h"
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

}  // namespace
