/*
 * Runs the application's main loop with fake callbacks in place of the game, and checks when
 * frames run, which frame result ends the loop and what each way out returns. The fakes count
 * their calls in one global script and take their answers from it. The loop is fed by the window's
 * idle hook, which posts the activation that lets frames start. The fixture resets the script and
 * some of the application's globals before each test, because they outlive a run. Two tests skip
 * the loop's entry and call the window procedure or WinMain directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include "host/debug.h"
#include "host/instance_lock.h"
#include "host/playback.h"
#include "host/run_options.h"
#include "host/window.h"
#include "platform/app/app_frame.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace host;

// What the fake game callbacks saw, and how they answer.
struct Script {
    // With 0 the run ends before the display is created, though the exit callback is still called.
    u32 init_result = 1;
    int inits = 0, creates = 0, exits = 0, frames = 0;
    // Gets the number of the current call, counted from 1. Left empty, each frame answers 0, which
    // keeps the loop running.
    std::function<i32(int frame)> frame;
    std::vector<u32> hooked;
    u32 hook_handles = 0;  // a message number the hook reports handled
    // Stays −1 until the loop first goes idle, then holds how many frames had run by that time.
    int frames_at_first_idle = -1;
};
Script g_script;
std::vector<std::pair<int, u32>> g_key_seen;  // (frame callbacks so far, message << 8 | key)

u32 fake_init(u32, const char*) {
    ++g_script.inits;
    return g_script.init_result;
}
u32 fake_create_display(u32) {
    ++g_script.creates;
    return 1;
}
// Counts before it asks the script, so the script sees 1 on the first call.
i32 fake_frame() {
    ++g_script.frames;
    return g_script.frame ? g_script.frame(g_script.frames) : 0;
}
u32 fake_exit() {
    ++g_script.exits;
    return 0;
}
// Notes each message before deciding on it, so the list also shows those it does not handle. The
// result is written only together with the answer 1.
u32 fake_hook(WindowHandle, u32 message, u32, i64, i64* result) {
    g_script.hooked.push_back(message);
    if (message != g_script.hook_handles) return 0;
    *result = 1234;
    return 1;
}

i32 run_frame() {
    return app_frame_run(1, 0, "", SW_SHOWNORMAL, fake_init, fake_create_display, fake_frame, fake_exit, fake_hook);
}

class AppFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = run_options();
        set_run_options(RunOptions{true, 0, ""});
        window_use_scripted_backend(true);
        g_script = Script{};
        // A flag left at 1 by an earlier run would let frames start before this test's first
        // activation.
        g_app_active = 0;
        g_quit_code = 1;
    }
    void TearDown() override {
        window_use_scripted_backend(false);
        set_run_options(saved_);
    }
    testing_support::TempDir dir_;
    // Built from dir_, so dir_ has to be declared first. Members are destroyed in reverse order,
    // so this one is gone before the folder object is.
    testing_support::CurrentDir cwd_{dir_.path()};
    RunOptions saved_;
};

// Activates the window the first time the loop waits.
void activate_when_idle() {
    window_set_idle_hook([] {
        // Only the first idle call stores the count; later ones find it at 0 or more and leave it.
        if (g_script.frames_at_first_idle < 0) g_script.frames_at_first_idle = g_script.frames;
        window_post_message(window_main(), WM_ACTIVATEAPP, 1, 0);
    });
}

TEST_F(AppFrameTest, FramesStartAtActivationAndTheQuitCodeClosesWithResultZero) {
    activate_when_idle();
    g_script.frame = [](int n) { return n == 1 ? 0 : n == 2 ? 2 : n == 3 ? 1 : 0; };
    EXPECT_EQ(run_frame(), 0);
    EXPECT_EQ(g_script.frames_at_first_idle, 0) << "no frame before the first activation";
    EXPECT_EQ(g_script.frames, 3) << "results 0 and 2 keep the loop running; 1 closes";
    EXPECT_EQ(g_script.inits, 1);
    EXPECT_EQ(g_script.creates, 1);
    EXPECT_EQ(g_script.exits, 1);
    EXPECT_EQ(g_app_settings.class_name, std::string("ZGLApp"));
    EXPECT_EQ(g_app_settings.window_title, g_app_settings.class_name);
    EXPECT_EQ(g_app_settings.icon, kAppIcon);
    EXPECT_EQ(window_main(), 0u) << "closing destroyed the window";
}

TEST_F(AppFrameTest, DeactivationStopsFramesUntilReactivation) {
    int idles = 0;
    // The first idle call activates the window and frames 1 and 2 run. Frame 2 posts the
    // deactivation, so the loop idles again; the fourth idle call activates it once more, and
    // frames 3 to 5 run until frame 5 answers 1.
    window_set_idle_hook([&] {
        ++idles;
        if (idles == 1 || idles == 4) window_post_message(window_main(), WM_ACTIVATEAPP, 1, 0);
    });
    int frames_at_reactivation = -1;
    g_script.frame = [&](int n) {
        if (n == 2) window_post_message(window_main(), WM_ACTIVATEAPP, 0, 0);
        // The first frame after the fourth idle call is number 3, so 3 − 1 = 2 frames had run
        // before it.
        if (idles == 4 && frames_at_reactivation < 0) frames_at_reactivation = n - 1;
        return n == 5 ? 1 : 0;
    };
    EXPECT_EQ(run_frame(), 0);
    EXPECT_EQ(idles, 4);
    EXPECT_EQ(frames_at_reactivation, 2) << "no frame ran while inactive";
    // Every turn counts a frame: 5 frame callbacks and 4 idle presents.
    EXPECT_EQ(window_frames_presented(), 9u);
}

TEST_F(AppFrameTest, FailedInitStillRunsExitOnceAndGivesMinusOne) {
    g_script.init_result = 0;
    EXPECT_EQ(run_frame(), -1);
    EXPECT_EQ(g_script.exits, 1);
    EXPECT_EQ(g_script.creates, 0);
    EXPECT_EQ(window_main(), 0u);
}

TEST_F(AppFrameTest, MissingCallbackCallsNothing) {
    // The exit callback is the missing one. Init is not called either, so the callbacks are
    // checked before the first of them runs.
    EXPECT_EQ(app_frame_run(1, 0, "", 1, fake_init, fake_create_display, fake_frame, nullptr, fake_hook), -1);
    EXPECT_EQ(g_script.inits + g_script.exits, 0);
}

TEST_F(AppFrameTest, HookRunsFirstButCannotStopTheFramesOwnHandling) {
    g_script.hook_handles = WM_ACTIVATEAPP;
    // There is no loop here to fill in the settings and callbacks, so the test sets the globals
    // the window procedure works with.
    g_app_settings = {};
    g_game_callbacks = {fake_init, fake_create_display, fake_frame, fake_exit, fake_hook};
    // The hook claims this message and offers 1234, yet the answer is 0 and the active flag
    // changes: for activation the frame's own handling decides.
    EXPECT_EQ(main_window_proc(1, WM_ACTIVATEAPP, 1, 0), 0);
    EXPECT_EQ(g_app_active, 1u);
    EXPECT_EQ(main_window_proc(1, WM_ACTIVATEAPP, 0, 0), 0);
    EXPECT_EQ(g_app_active, 0u);
    // The flag holds whether wparam was non-zero, not its value: 2 is stored as 1.
    EXPECT_EQ(main_window_proc(1, WM_ACTIVATEAPP, 2, 0), 0);
    EXPECT_EQ(g_app_active, 1u);
    // A message the frame leaves alone: the hook's result when it handled it.
    g_script.hook_handles = WM_KEYDOWN;
    EXPECT_EQ(main_window_proc(1, WM_KEYDOWN, VK_RETURN, 0), 1234);
    // The hook handles only WM_KEYDOWN by now, so this 0 is not its answer. The message still
    // reaches the hook, as the list below shows.
    EXPECT_EQ(main_window_proc(1, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(g_script.hooked, (std::vector<u32>{WM_ACTIVATEAPP, WM_ACTIVATEAPP, WM_ACTIVATEAPP, WM_KEYDOWN, WM_SYSCOMMAND}));
}

TEST_F(AppFrameTest, SecondInstanceReturnsMinusOneBeforeAnyWindow) {
    testing_support::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", dir_.path());
    i32 held = -1;
    // The test plays the first copy of the game by holding the lock itself, and must keep it until
    // WinMain has returned.
    ASSERT_EQ(instance_lock_acquire("ZevGameLibMutex", &held), InstanceLockResult::Taken);
    const GameCallbacks game = {fake_init, fake_create_display, fake_frame, fake_exit, fake_hook};
    DebugCapture capture;
    EXPECT_EQ(WinMain(1, 0, "", SW_SHOWNORMAL, game), -1);
    EXPECT_EQ(g_script.inits, 0);
    EXPECT_EQ(window_main(), 0u);
    // The person who started it learns why it ended.
    EXPECT_TRUE(capture.contains("another copy of the game is running (it holds " +
                                 instance_lock_path("ZevGameLibMutex") + "); this one ends"))
        << capture.text();
    instance_lock_release(held);
}

// A scripted key's message reaches the window procedure before the frame
// that first holds the key runs, as a live key's message does.
TEST_F(AppFrameTest, ScriptedKeyMessagesArriveBeforeTheirFrame) {
    // Each line names a frame and the keys held from it on: Return goes down at frame 2, and the
    // dash releases it at frame 3.
    dir_.write("keys.txt", "2 Return\n3 -\n");
    RunOptions o = run_options();
    o.keys_path = dir_.file("keys.txt");
    set_run_options(o);
    ASSERT_TRUE(playback_open());
    activate_when_idle();
    g_script.frame = [](int n) {
        EXPECT_EQ(frame_number(), u32(n - 1)) << "frames count from 0";
        return n == 5 ? 1 : 0;
    };
    auto hook = [](WindowHandle, u32 message, u32 wparam, i64, i64*) -> u32 {
        // The shift binds tighter than the bitwise or, so the message number sits above the low
        // eight bits that hold the key. The count beside it tells how many frame callbacks had run
        // when the message came.
        if (message == WM_KEYDOWN || message == WM_KEYUP) g_key_seen.push_back({g_script.frames, message << 8 | wparam});
        return 0;
    };
    g_key_seen.clear();
    EXPECT_EQ(app_frame_run(1, 0, "", SW_SHOWNORMAL, fake_init, fake_create_display, fake_frame, fake_exit, hook), 0);
    // The script of keys belongs to the whole process, so it is dropped before another test runs.
    playback_reset();
    // Frame 2 is the third callback: two callbacks ran before its message.
    EXPECT_EQ(g_key_seen, (std::vector<std::pair<int, u32>>{{2, WM_KEYDOWN << 8 | VK_RETURN},
                                                            {3, WM_KEYUP << 8 | VK_RETURN}}));
}

}  // namespace
