/*
 * Runs playback frame by frame against a scripted window and checks what goes in (held keys and
 * their messages) and what comes out (recordings, picture hashes, numbered dumps and cost lines).
 * The run options steer it: a test fills in options_, hands them over with set_run_options and
 * only then calls playback_open, which reads them. A frame lies between frame_begin, which feeds
 * in the input, and frame_end, which moves the frame number on; pictures reach playback through
 * window_present. Output files are mostly read after playback_close. Options, window backend and
 * playback are shared by the whole process, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>
#include "host/debug.h"
#include "host/input.h"
#include "host/key_script.h"
#include "host/playback.h"
#include "host/run_options.h"
#include "host/window.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace host;

i64 quiet_proc(WindowHandle w, u32 message, u32 wparam, i64 lparam) {
    return window_default_proc(w, message, wparam, lparam);
}

// A headless run with a scripted window; options() as the environment would
// give them, in a temporary folder.
class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before anything is changed, so that TearDown can give later tests the options they
        // would have had.
        saved_ = run_options();
        options_.headless = true;
        options_.start_dir = dir_.path();
        set_run_options(options_);
        window_use_scripted_backend(true);
        window_create("t", 320, 240, quiet_proc);
    }
    void TearDown() override {
        playback_reset();
        window_use_scripted_backend(false);
        set_run_options(saved_);
    }
    // A failed ASSERT in a helper returns from the helper only; the calling test would run on,
    // though marked as failed.
    void open_with(const std::string& script) {
        dir_.write("keys.txt", script);
        options_.keys_path = dir_.file("keys.txt");
        set_run_options(options_);
        ASSERT_TRUE(playback_open());
    }
    // The keyboard state the game's reads get now.
    std::vector<u8> keys_down() {
        InputDevice* kb = input_create_keyboard();
        kb->acquire();
        u8 state[kKeyboardStateSize] = {};
        kb->get_keyboard_state(state);
        kb->release();
        std::vector<u8> down;
        // Bit 0x80 marks a key as held. The codes are gathered in ascending order, so the expected
        // lists have to be in that order too.
        for (int code = 0; code < kKeyboardStateSize; ++code)
            if (state[code] & 0x80) down.push_back(u8(code));
        return down;
    }
    std::vector<WindowMessage> take_messages() {
        std::vector<WindowMessage> out;
        WindowMessage m;
        // Peeking first keeps window_get_message from being called on an empty queue.
        while (window_peek_message(&m)) {
            window_get_message(&m);
            out.push_back(m);
        }
        return out;
    }
    testing_support::TempDir dir_;
    RunOptions options_, saved_;
};

TEST_F(PlaybackTest, ScriptHoldsKeysFromTheirFrameAndPostsTheirMessagesFirst) {
    open_with("2 Return Z\n4 Z\n5 -\n");
    struct Frame {
        bool posts;
        std::vector<u8> down;
        std::vector<u32> messages;  // message << 16 | wparam
    };
    const Frame frames[] = {
        {false, {}, {}},
        {false, {}, {}},
        {true, {scan::Return, scan::Z}, {WM_KEYDOWN << 16 | VK_RETURN, WM_KEYDOWN << 16 | 'Z'}},
        {false, {scan::Return, scan::Z}, {}},
        {true, {scan::Z}, {WM_KEYUP << 16 | VK_RETURN}},
        {true, {}, {WM_KEYUP << 16 | 'Z'}},
        {false, {}, {}},
    };
    for (u32 n = 0; n < std::size(frames); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(frame_number(), n);
        EXPECT_EQ(frame_begin(), frames[n].posts);
        EXPECT_FALSE(frame_begin()) << "a frame takes its input once";
        EXPECT_EQ(keys_down(), frames[n].down);
        std::vector<u32> seen;
        for (const WindowMessage& m : take_messages()) {
            seen.push_back(m.message << 16 | m.wparam);
            // As the window gives them: a first press, and a release.
            EXPECT_EQ(m.lparam, m.message == WM_KEYDOWN ? 1 : (1 | i64(1) << 30 | i64(1) << 31));
        }
        EXPECT_EQ(seen, frames[n].messages);
        frame_end();
    }
}

TEST_F(PlaybackTest, RecordingOfAPlayedScriptReadsBackAsItsSteps) {
    const char* script = "3 Return Up\n+2 Up\n+1 -\n20 0x64\n";
    options_.record_path = dir_.file("rec.txt");
    open_with(script);
    // 25 frames go past the script's last step at frame 20, so that step is played and recorded as
    // well.
    for (int n = 0; n < 25; ++n) {
        frame_begin();
        frame_end();
    }
    playback_close();
    KeyScript played, recorded;
    std::string error;
    // Script and recording are compared as parsed steps, since the same steps can be written in
    // different ways.
    ASSERT_TRUE(key_script_parse(script, played, error));
    const std::string text = dir_.read("rec.txt");
    EXPECT_EQ(text.rfind("# ", 0), 0u) << "it opens with a comment line";
    ASSERT_TRUE(key_script_parse(text, recorded, error)) << error << "\n" << text;
    ASSERT_EQ(recorded.size(), played.size()) << text;
    for (std::size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(recorded[i].frame, played[i].frame);
        EXPECT_EQ(recorded[i].keys, played[i].keys);
    }
}

TEST_F(PlaybackTest, PicturesOfFramesGetHashLinesAndNumberedDumps) {
    options_.hashes_path = dir_.file("hashes.txt");
    options_.dump_path = dir_.file("shot.png");
    options_.dump_every = 2;
    options_.dump_frames = {{3, 3}};
    set_run_options(options_);
    ASSERT_TRUE(playback_open());
    // 2 x 2 pixels, rows 6 bytes apart: the padding is not part of the hash.
    u16 picture[6] = {0x7C00, 0x03E0, 0xFFFF, 0x001F, 0x7FFF, 0xABCD};
    EXPECT_EQ(picture_hash(picture, 2, 2, 6), 0x9F1547345BC56FDDull);
    EXPECT_EQ(picture_hash(picture, 0, 0, 6), 0xCBF29CE484222325ull) << "no pixels: the offset basis";
    window_present(picture, 2, 2, 6);  // the start-up's pictures precede the frames
    for (int n = 0; n < 4; ++n) {
        frame_begin();
        window_present(picture, 2, 2, 6);
        frame_end();
        // Changed only after frame_end, so the line of frame 0 carries the hash checked above.
        picture[0] = u16(picture[0] + 1);
    }
    playback_close();
    const std::string hashes = dir_.read("hashes.txt");
    EXPECT_EQ(hashes.rfind("0 9f1547345bc56fdd\n1 ", 0), 0u) << hashes;
    // Five pictures were presented but only four within frames; the one before the first
    // frame_begin gets no line.
    EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), 4);
    EXPECT_TRUE(dir_.exists("shot_000000.png"));
    EXPECT_FALSE(dir_.exists("shot_000001.png"));
    EXPECT_TRUE(dir_.exists("shot_000002.png"));
    EXPECT_TRUE(dir_.exists("shot_000003.png")) << "named in the list";
    EXPECT_FALSE(dir_.exists("shot.png")) << "the last frame is written at exit only";
}

// Each frame's cost line names the frame and, once the game gives a source,
// what it showed; the time spent busy in a frame is counted in it and in the
// process's clock.
TEST_F(PlaybackTest, FrameCostLinesCountEachFrameAndNameItsScreen) {
    options_.frame_costs_path = dir_.file("costs.txt");
    set_run_options(options_);
    ASSERT_TRUE(playback_open());
    frame_begin();
    frame_end();
    // Set between the two frames, so frame 0 has no source and its line shows a dash in place of a
    // name.
    set_frame_screen_source([](char* out, u32 size) { std::snprintf(out, size, "stage-%d", 7); });
    frame_begin();
    // volatile keeps the compiler from removing the loop, which would leave frame 1 with no work
    // to measure.
    volatile u64 spin = 0;
    for (u32 i = 0; i < 3'000'000; ++i) spin = spin + i;
    frame_end();
    set_frame_screen_source(nullptr);
    playback_close();
    std::istringstream lines(dir_.read("costs.txt"));
    unsigned frame[2] = {};
    long long ns[2] = {};
    std::string screen[2];
    long long process[2] = {}, wall[2] = {};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(lines >> frame[i] >> ns[i] >> screen[i] >> process[i] >> wall[i]) << dir_.read("costs.txt");
    EXPECT_EQ(frame[0], 0u);
    EXPECT_EQ(screen[0], "-");
    EXPECT_EQ(frame[1], 1u);
    EXPECT_EQ(screen[1], "stage-7");
    EXPECT_GE(ns[0], 0);
    EXPECT_GT(ns[1], ns[0]) << "the busy frame costs more";
    // The fourth column is a running total, so the difference between two lines covers at least
    // the busy time of the later frame.
    EXPECT_GE(process[1] - process[0], ns[1]) << "the process's clock counts the busy frame";
    EXPECT_GT(wall[1], wall[0]);
}

TEST_F(PlaybackTest, NumberedDumpsWithoutADumpNameGoWhereTheRunStarted) {
    options_.dump_every = 5;
    set_run_options(options_);
    ASSERT_TRUE(playback_open());
    u16 pixel = 0;
    frame_begin();
    window_present(&pixel, 1, 1, 2);
    frame_end();
    EXPECT_TRUE(dir_.exists("frame_000000.png"));
}

TEST(FrameList, NamesFramesAndRangesAndLeavesOutWhatIsNeither) {
    struct Case {
        const char* text;
        std::vector<std::pair<u32, u32>> ranges;
    };
    // Each part between commas stands alone: a reversed range, a word, an open range or two
    // numbers with a space drops out, and the valid 8 after them still counts. 9999999999 does not
    // fit into a u32 and drops out too.
    const Case cases[] = {
        {"16883-16903,60720", {{16883, 16903}, {60720, 60720}}},
        {"0", {{0, 0}}},
        {"", {}},
        {"5-3,x,7-,-7,1 2,8", {{8, 8}}},
        {"9999999999,4", {{4, 4}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<u32, u32>> got;
        for (const RunOptions::FrameRange& r : parse_frame_list(c.text)) got.emplace_back(r.first, r.last);
        EXPECT_EQ(got, c.ranges) << c.text;
    }
    RunOptions o;
    o.dump_frames = parse_frame_list("10-12");
    EXPECT_FALSE(dumps_frame(o, 9));
    EXPECT_TRUE(dumps_frame(o, 10));
    EXPECT_TRUE(dumps_frame(o, 12));
    EXPECT_FALSE(dumps_frame(o, 13));
}

TEST_F(PlaybackTest, DamagedOrMissingScriptIsRefusedWithAClearMessage) {
    DebugCapture capture;
    dir_.write("keys.txt", "10 Return\n+5 Jump\n");
    options_.keys_path = dir_.file("keys.txt");
    set_run_options(options_);
    EXPECT_FALSE(playback_open());
    EXPECT_TRUE(capture.contains("keys.txt, line 2: unknown key \"Jump\"")) << capture.text();
    options_.keys_path = dir_.file("missing.txt");
    set_run_options(options_);
    EXPECT_FALSE(playback_open());
    EXPECT_TRUE(capture.contains("cannot read the key script")) << capture.text();
}

TEST_F(PlaybackTest, UnwritableOutputIsToldOnceAndTheRunGoesOn) {
    DebugCapture capture;
    options_.hashes_path = dir_.file("no/such/folder/h.txt");
    set_run_options(options_);
    // Opening succeeds although the folder does not exist: an output that cannot be written does
    // not stop a run, whereas a bad key script does.
    ASSERT_TRUE(playback_open());
    u16 pixel = 0;
    for (int n = 0; n < 3; ++n) {
        frame_begin();
        window_present(&pixel, 1, 1, 2);
        frame_end();
    }
    EXPECT_EQ(capture.count("cannot write the frame hashes"), 1) << capture.text();
    EXPECT_EQ(frame_number(), 3u);
}

}  // namespace
