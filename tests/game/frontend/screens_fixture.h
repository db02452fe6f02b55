// The front-end screens run headless: a body (a dialog, the option mode,
// the gallery) runs as the root flow of the real game frame through the
// frame runner, in the runner's folder with the data files the screens load
// and the card folders; the keys are those of the default keyboard layout.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "game/frontend/screens/menu_objects.h"
#include "game/runtime/task.h"
#include "host/input.h"
#include "tests/game/frontend/records_fixture.h"
#include "tests/support/frame_runner.h"

namespace frontend_test {

// Keys of the default layout.
namespace key {
inline constexpr u8 Cross = host::scan::Z, Circle = host::scan::X, Square = host::scan::S,
                    Triangle = host::scan::Y, L1 = host::scan::H, R1 = host::scan::L, Start = host::scan::Return,
                    Up = host::scan::Up, Down = host::scan::Down, Left = host::scan::Left, Right = host::scan::Right;
}  // namespace key

// The files of the option mode's and the card screens' resource sets.
std::vector<u32> screen_files();

// Ends a screen left in the middle, as by a reset: its tasks go, and what a
// cut-short film, lattice or ending screen still holds is freed (the next
// one, or the game's exit, would free it again), so the next test sees no
// screen running.
void end_cut_short_screen();

class ScreenRunner {
public:
    // The body runs once as the root flow; the frames go on after it returns.
    explicit ScreenRunner(std::function<void()> body);
    ~ScreenRunner();
    ScreenRunner(const ScreenRunner&) = delete;
    ScreenRunner& operator=(const ScreenRunner&) = delete;

    test_support::FrameRunner& runner() { return *runner_; }
    const std::string& folder() const { return runner_->folder(); }

    void frames(u32 n);
    // The key down for a frame, then up for a frame.
    void press(u8 key);
    // Frames until a window of the copy shows the message and takes input
    // (a failure after max frames).
    ::testing::AssertionResult wait_message(MenuCopy copy, i32 message, u32 max = 400);
    // The messages of the copy that took input so far, in order of first
    // appearance (each window once).
    const std::vector<i32>& seen(MenuCopy copy);
    // Frames until the body has returned (a failure after max frames).
    ::testing::AssertionResult finish(u32 max = 2000);
    bool done() const;

private:
    void frame();
    std::function<void()> body_;
    TaskTableEntry saved_flow_;
    std::unique_ptr<test_support::FrameRunner> runner_;
    std::vector<i32> seen_[kMenuCopyCount];
    std::vector<i32> waiting_[kMenuCopyCount];
};

}  // namespace frontend_test
