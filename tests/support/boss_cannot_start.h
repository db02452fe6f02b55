// A boss stage whose boss cannot start (its models missing or damaged, or
// no memory for its record), played through the frame runner: the boss
// task ends at once, one line says so, the data's one message is shown and
// the stage ends in that frame, as its script would end it, so the game
// goes on. For test binaries that link the listed heap's stand-in.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>
#include "game/bosses/boss_framework.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "game/runtime/task.h"
#include "host/debug.h"
#include "tests/support/frame_runner.h"
#include "tests/support/listed_heap_fake.h"
#include "tests/support/stage_scenario.h"
#include "tools/resource_writer.h"
#include "tests/support/bounded_wait.h"

namespace test_support {

// A texture pack of one small image and no models (56 bytes), as the sample
// folder's first boss file was.
inline std::vector<u8> plain_texture_pack() {
    tools::TimImage image;
    image.mode = 2;
    image.pixels = {.x = 1016, .y = 504, .w = 4, .h = 2, .data = std::vector<u16>(8, 0x8009), .length = {}};
    return tools::PackBuilder().image_list({image}).end().bytes();
}

// One way a boss's data can fail it: the files placed (file id, bytes),
// the one message of the error frame, and whether the boss record's
// allocation fails too.
struct CannotStartCase {
    const char* what;
    std::vector<std::pair<i32, std::vector<u8>>> files;
    const char* shown;
    bool no_memory = false;
};

// Plays the boss stage of `options` (its boss on) for up to 60 frames; with
// `no_memory` the boss record's allocation fails. `shown` is the one
// message of the error frame.
inline void expect_boss_cannot_start(const ScenarioOptions& options, const std::string& shown, bool no_memory) {
    g_boss_work = nullptr;
    data_file_errors_forget();
    host::notice_once_reset();  // told anew, as in a run of its own
    // As at the program's start: an earlier stage left running would count
    // as this one's start a frame early.
    g_stage_end_state = -1;
    StageScenario scenario(options);
    FrameRunner runner;
    host::DebugCapture log;
    i32 start = -1, end = -1;
    i32 f_next = 0;
    ASSERT_TRUE(test_support::wait_for("the stage's end", 60, [&] { return end >= 0; }, [&] {
        const i32 f = f_next++;
        // The boss task's first frame: its record is the frame's first block.
        if (no_memory && start >= 0 && f == start + i32(options.spawn_frame) + 1) {
            g_alloc_successes = 0;
            g_alloc_failures = 1;
        }
        runner.run(1);
        if (start < 0 && g_stage_end_state == 0) start = f;
        if (start >= 0 && g_stage_end_state == -1) end = f;
    }));
    g_alloc_failures = 0;
    ASSERT_GE(start, 0) << "the stage runs";
    EXPECT_GE(end, 0) << "the stage ends";
    EXPECT_LE(end - start, i32(options.spawn_frame) + 1) << "as soon as the boss fails";
    EXPECT_EQ(log.count("the boss cannot start"), 1) << log.text();
    EXPECT_EQ(log.count(shown + "\n"), 1) << log.text();
    EXPECT_EQ(log.count(" FILE: "), 1) << "one message\n" << log.text();
    bool boss_task = false;
    for (u32 i = 0; i < kTaskSlotCount; ++i) {
        const TaskSlot& t = task_slots()[i];
        boss_task = boss_task || ((t.flags & kTaskInUse) && t.task_id == kTaskCallScene);
    }
    EXPECT_FALSE(boss_task) << "the boss task has ended";
}

}  // namespace test_support
