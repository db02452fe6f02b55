/*
 * Drives the window layer through its message queue, frame counter, idle hook and frame dump,
 * mostly on a scripted backend, then checks the message box answers and the stop signals. The
 * window tests share a recording window procedure, which appends each message it is handed to a
 * global list and passes it on to the default handling. Run options and the backend choice are
 * process-wide, so the fixture sets both before a test and puts them back afterwards. The signal
 * test runs its statements in a child process, since they are meant to end it.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <vector>
#include "host/input.h"
#include "host/msgbox.h"
#include "host/png.h"
#include "host/run_options.h"
#include "host/window.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace host;

std::vector<WindowMessage> g_seen;

// Records before the default handling runs, so a message caused by another is listed after its
// cause: WM_CLOSE first, then the WM_DESTROY it leads to. The quit code 7 is there for the queue
// test to read back from wparam once the loop ends.
i64 recording_proc(WindowHandle w, u32 message, u32 wparam, i64 lparam) {
    g_seen.push_back({w, message, wparam, lparam});
    if (message == WM_DESTROY) window_post_quit(7);
    return window_default_proc(w, message, wparam, lparam);
}

// Each test starts with a fresh scripted window and no frame limit.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = run_options();
        // Headless, a frame limit of 0, which means none, and an empty dump path, so no copy of a
        // frame is kept.
        set_run_options(RunOptions{true, 0, ""});
        window_use_scripted_backend(true);
        g_seen.clear();
    }
    void TearDown() override {
        window_use_scripted_backend(false);
        set_run_options(saved_);
    }
    RunOptions saved_;
};

TEST_F(WindowTest, QueuePrimitivesPeekGetDispatchAndQuit) {
    WindowHandle w = window_create("t", 320, 240, recording_proc);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(window_create("second", 320, 240, recording_proc), 0u) << "one main window only";
    WindowMessage m;
    EXPECT_FALSE(window_peek_message(&m));
    window_post_message(w, WM_KEYDOWN, VK_RETURN, 1);
    window_post_message(w, WM_CLOSE, 0, 0);
    ASSERT_TRUE(window_peek_message(&m));
    ASSERT_TRUE(window_peek_message(&m)) << "peek leaves the message queued";
    EXPECT_EQ(m.message, WM_KEYDOWN);
    ASSERT_TRUE(window_get_message(&m));
    window_dispatch(m);
    ASSERT_TRUE(window_get_message(&m));
    EXPECT_EQ(m.message, WM_CLOSE);
    window_dispatch(m);  // the default handling destroys the window
    EXPECT_EQ(window_main(), 0u);
    // Two messages were dispatched but three were seen: WM_DESTROY went straight to the procedure
    // while WM_CLOSE was being handled, without a turn in the queue.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].wparam, VK_RETURN);
    EXPECT_EQ(g_seen[2].message, WM_DESTROY);
    EXPECT_FALSE(window_get_message(&m)) << "WM_QUIT ends the loop";
    EXPECT_EQ(m.wparam, 7u);
}

TEST_F(WindowTest, FrameLimitCountsPresentsAndEmptyTurnsAndClosesOnce) {
    set_run_options(RunOptions{true, 4, ""});
    WindowHandle w = window_create("t", 320, 240, recording_proc);
    u16 pixel = 0x7C00;
    // The arguments are pixels, width, height and pitch in bytes: a row of one 16-bit pixel takes
    // 2.
    window_present(&pixel, 1, 1, 2);
    window_frame_turn();  // the turn presented: not counted again
    window_frame_turn();  // nothing presented: counted
    EXPECT_EQ(window_frames_presented(), 2u);
    std::vector<u16> kept;
    int kept_w = 0, kept_h = 0;
    EXPECT_FALSE(window_last_frame(kept, kept_w, kept_h)) << "no dump asked for: no copy of the frame kept";
    WindowMessage m;
    EXPECT_FALSE(window_peek_message(&m));
    // A present without pixels counts as well. The count goes from 2 to 4 here and reaches the
    // limit; the turn that follows adds nothing, and the last present makes 5, past the limit,
    // without a second WM_CLOSE.
    window_present(nullptr, 0, 0, 0);
    window_present(nullptr, 0, 0, 0);
    window_frame_turn();
    window_present(nullptr, 0, 0, 0);
    EXPECT_EQ(window_frames_presented(), 5u);
    ASSERT_TRUE(window_get_message(&m));
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.message, WM_CLOSE);
    EXPECT_FALSE(window_peek_message(&m)) << "WM_CLOSE is posted once";
}

TEST_F(WindowTest, HeadlessSynthesisesActivationAndDumpsTheLastFrame) {
    testing_support::TempDir dir;
    set_run_options(RunOptions{true, 0, dir.file("last.png")});
    // Leaves the scripted backend, so that the activation read below comes from the headless
    // window and not from a message this test posted.
    window_use_scripted_backend(false);
    WindowHandle w = window_create("t", 320, 240, recording_proc);
    window_show(w);
    WindowMessage m;
    ASSERT_TRUE(window_get_message(&m));
    EXPECT_EQ(m.message, WM_ACTIVATEAPP);
    EXPECT_EQ(m.wparam, 1u);
    // Two frames; the second (2 × 2, pitch wider than the row) is dumped.
    u16 first[1] = {0};
    // A pitch of 6 bytes is three 16-bit pixels, of which a width of 2 uses two, so the third
    // value of each row is padding. The rows are red, green and blue, white in 5-5-5 bits. If the
    // pitch were ignored, the second row would start with the white padding instead of blue.
    u16 second[6] = {0x7C00, 0x03E0, 0xFFFF, 0x001F, 0x7FFF, 0xFFFF};
    window_present(first, 1, 1, 2);
    window_present(second, 2, 2, 6);
    window_write_dump();
    int width = 0, height = 0;
    std::vector<u8> rgb;
    ASSERT_TRUE(png_read_rgb(dir.file("last.png"), width, height, rgb));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(rgb, (std::vector<u8>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    window_destroy(w);
}

TEST_F(WindowTest, ScriptedWaitRunsTheIdleHook) {
    WindowHandle w = window_create("t", 320, 240, recording_proc);
    int idle = 0;
    window_set_idle_hook([&] {
        if (++idle == 2) window_post_message(w, WM_ACTIVATEAPP, 1, 0);
    });
    // The first wait runs the hook once and returns although nothing was posted; only the second
    // run of the hook queues a message.
    window_wait_message();
    WindowMessage m;
    EXPECT_FALSE(window_peek_message(&m));
    window_wait_message();
    EXPECT_TRUE(window_peek_message(&m));
    window_wait_message();  // a message is queued: returns without the hook
    EXPECT_EQ(idle, 2);
}

TEST(MessageBox, ResponderSeesTheCaptionAsGivenAndDefaultAnswersFirstButton) {
    std::string caption_seen = "unset";
    // The low four bits of the flags hold the button set; the mask drops the icon bits, which
    // would otherwise make the comparison with MB_YESNO fail.
    set_message_box_responder([&](const std::string&, const std::string& caption, u32 flags) {
        caption_seen = caption;
        return (flags & 0xF) == MB_YESNO ? IDNO : IDOK;
    });
    EXPECT_EQ(message_box("text", "", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    EXPECT_EQ(caption_seen, "");
    // With the responder gone, the headless answer depends on the buttons alone: IDYES for
    // MB_YESNO, IDOK for MB_OK.
    set_message_box_responder(nullptr);
    RunOptions saved = run_options();
    set_run_options(RunOptions{true, 0, ""});
    EXPECT_EQ(message_box("Use this device?", "Attention", MB_YESNO), IDYES);
    EXPECT_EQ(message_box("No device.", "", MB_OK), IDOK);
    set_run_options(saved);
}

// A stop signal asks the window to close; the first gives every stop
// signal its default action back, and SDL started after it (here by the
// joysticks) takes none of them over, so a second one ends the process.
TEST(StopSignalsDeathTest, SecondSignalEndsTheProcessAfterSdlStarts) {
    // The block runs in a child, so its options and signals do not touch the other tests. If the
    // second signal were swallowed, _Exit(0) would end the child normally and the check for
    // SIGTERM would fail.
    EXPECT_EXIT(
        {
            window_catch_stop_signals();
            ::raise(SIGTERM);
            RunOptions live;
            live.headless = false;
            set_run_options(live);
            input_create();
            ::raise(SIGTERM);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "")
        << "the second stop signal did not end the process";
}

}  // namespace
