/*
 * Runs a test's body inside the real frame loop by swapping the game-flow entry of the task table
 * for body_flow, which reaches the body through g_body. The constructor patches the table before
 * it makes the runner, whose folder then receives the data files. Each frame() runs one game frame
 * and records the waiting message windows, which wait_message and seen read. The destructor puts
 * the saved entry back. g_body and g_done are shared by all runners, so only one may live at a
 * time.
 */
#include "tests/game/frontend/screens_fixture.h"

#include <algorithm>
#include "game/draw2d/glyph_text.h"
#include "game/frontend/presentation.h"
#include "game/frontend/presentation/ending_kit.h"
#include "game/frontend/presentation/presentation_kit.h"
#include "game/runtime/task.h"
#include "platform/card/memcard.h"
#include "tools/resource_writer.h"
#include "tests/support/bounded_wait.h"

namespace frontend_test {

namespace {

std::function<void()>* g_body = nullptr;
bool g_done = false;

void body_flow(void*, u32) {
    g_done = false;
    white_clut_upload();
    (*g_body)();
    g_done = true;
    // Yields a frame at a time, so the flow never returns and the body is called once.
    for (;;) task_wait(1);
}

}  // namespace

std::vector<u32> screen_files() {
    return {
        35, 36, 53,                             // the option set
        270, 59, 224, 234,                      // the card screens' sets
        34,                                     // the gallery's pack
        8, 235, 236, 237,                       // what it reloads: com/com.bin, the title pictures
        tools::sound_bank_header_file(4),
    };
}

ScreenRunner::ScreenRunner(std::function<void()> body) : body_(std::move(body)) {
    saved_flow_ = g_task_table[kTaskGameFlow];
    g_task_table[kTaskGameFlow].entry = body_flow;
    g_body = &body_;
    // Cleared here too, since body_flow does so only when it first runs; until then done() would
    // report the earlier run's end.
    g_done = false;
    // No object of an earlier run is left to be seen.
    for (u32 c = 0; c < kMenuCopyCount; ++c) menu_pool_init(MenuCopy(c));
    runner_ = std::make_unique<test_support::FrameRunner>();
    EXPECT_TRUE(tools::write_resource_files(runner_->folder(), screen_files()));
    memcard_create_folders();
}

void end_cut_short_screen() {
    task_system_init();
    opening_release_leftovers();
    lattice_release_leftovers();
    ending_screen_release();
}

ScreenRunner::~ScreenRunner() {
    end_cut_short_screen();  // before the game's exit frees every block
    runner_.reset();
    memcard_close();
    g_task_table[kTaskGameFlow] = saved_flow_;
    g_body = nullptr;
}

void ScreenRunner::frame() {
    runner_->run(1);
    for (u32 c = 0; c < kMenuCopyCount; ++c) {
        i32 now[16];
        const i32 n = message_windows_waiting(MenuCopy(c), now, 16);
        std::vector<i32> current(now, now + n);
        // A window that was not waiting a frame ago is new.
        std::vector<i32> before = waiting_[c];
        // Matched one for one, duplicates included: with 5 waiting before and 5, 5 now, the first
        // uses up the old entry and the second goes to seen_.
        for (i32 m : current) {
            auto it = std::find(before.begin(), before.end(), m);
            if (it == before.end()) seen_[c].push_back(m);
            else before.erase(it);
        }
        waiting_[c] = current;
    }
}

void ScreenRunner::frames(u32 n) {
    for (u32 i = 0; i < n; ++i) frame();
}

void ScreenRunner::press(u8 key) {
    runner_->input().set_key(key, true);
    frame();
    runner_->input().set_key(key, false);
    frame();
}

::testing::AssertionResult ScreenRunner::wait_message(MenuCopy copy, i32 message, u32 max) {
    return test_support::wait_for(
        "the awaited message", max,
        [&] {
            // Holds the last frame's windows only, so a message already closed does not count,
            // though seen() still lists it.
            const std::vector<i32>& w = waiting_[copy];
            return std::find(w.begin(), w.end(), message) != w.end();
        },
        [&] { frame(); });
}

const std::vector<i32>& ScreenRunner::seen(MenuCopy copy) { return seen_[copy]; }

::testing::AssertionResult ScreenRunner::finish(u32 max) {
    return test_support::wait_for("the body's return", max, [] { return g_done; }, [&] { frame(); });
}

bool ScreenRunner::done() const { return g_done; }

}  // namespace frontend_test
