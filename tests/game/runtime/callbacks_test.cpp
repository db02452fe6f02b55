/*
 * Checks the music command queue, the window-message hook and the Test.ini reader without real
 * sound. Fakes of the sound services append one line of text per call to a shared list, and the
 * queue and minimise tests compare that list, order included, with the calls they expect. The
 * fixture clears the list and the music globals before each of its tests. The ini tests need no
 * fixture, as they only look at return values.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>
#include "game/runtime/callbacks.h"
#include "host/ptr32.h"
#include "pending/platform.h"
#include "pending/runtime.h"
#include "tests/support/temp_cwd.h"

// Recording fakes of the sound services (the placeholders are weak).
namespace {
std::vector<std::string> g_calls;
bool g_music_playing = false;
void note(const std::string& s) { g_calls.push_back(s); }
}  // namespace

// Answers from the flag and records nothing, so a query of the playing state never shows up in an
// expected list.
u32 voice_is_playing(u32) { return g_music_playing ? 1 : 0; }
u32 voice_play(u32 v, u32 loop) { note("play " + std::to_string(v) + " loop " + std::to_string(loop)); return 1; }
u32 voice_pause(u32 v) { note("pause " + std::to_string(v)); return 1; }
u32 voice_stop(u32 v) { note("stop " + std::to_string(v)); return 1; }
u32 voice_set_volume(u32 v, i32 vol) { note("volume " + std::to_string(v) + " " + std::to_string(vol)); return 1; }
u32 voice_unload_range(u32 a, u32 b, u32 m) {
    note("unload " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(m));
    return 1;
}
// A null name is recorded as "?", since appending a null pointer to a std::string is undefined.
u32 load_wav_voice(u32 v, const char* name, u32 flags, u32 ms) {
    note("load " + std::to_string(v) + " " + (name ? name : "?") + " " + std::to_string(flags) + " " +
         std::to_string(ms));
    return 1;
}
void se_pause_voices(i32 scale) { note("se pause " + std::to_string(scale)); }
void se_resume_voices() { note("se resume"); }

namespace {

using V = std::vector<std::string>;

class Callbacks : public ::testing::Test {
protected:
    void SetUp() override {
        g_calls.clear();
        g_bgm_queue.count = 0;
        g_bgm_volume = 0;
        g_bgm_loop = 0;
        g_bgm_minimised = 0;
        g_music_playing = false;
        // The file table is global, so entry 7 is put back in TearDown.
        saved_ = g_bgm_files[7];
        g_bgm_files[7] = "bgm\\no08stage1.wav";
    }
    void TearDown() override { g_bgm_files[7] = saved_; }
    const char* saved_;
};

TEST_F(Callbacks, SeventeenthRequestDropped) {
    for (int i = 0; i < 17; ++i) bgm_command_push(kBgmPause, 0);
    EXPECT_EQ(g_bgm_queue.count, 16);
    bgm_command_run();
    EXPECT_EQ(g_calls.size(), 16u);
    EXPECT_EQ(g_bgm_queue.count, 0);
    g_calls.clear();
    bgm_command_run();  // an empty queue runs nothing
    bgm_command_push(9, 0);  // unknown commands are skipped
    bgm_command_run();
    EXPECT_EQ(g_calls, V{});
}

TEST_F(Callbacks, VolumeThenPlayInOneFrame) {
    // The top byte of the first word is 7, the table entry that SetUp filled.
    static u32 record[2] = {7u << 24, 1};
    bgm_command_push(kBgmSetVolume, 2500);
    bgm_command_push(kBgmPlay, addr32(record));
    bgm_command_run();
    // The pushed 2500 reaches the voice as -2500, and the play command sends it again between the
    // load and the start.
    EXPECT_EQ(g_calls, (V{"volume 0 -2500", "stop 0", "unload 0 0 0", "load 0 bgm\\no08stage1.wav 1 2000",
                          "volume 0 -2500", "play 0 loop 1"}));
    g_calls.clear();
    bgm_command_push(kBgmPause, 0);
    bgm_command_push(kBgmResume, 0);
    bgm_command_push(kBgmStop, 0);
    bgm_command_run();
    // Resume is a play call; its loop 1 is left from the earlier play, as SetUp had zeroed
    // g_bgm_loop.
    EXPECT_EQ(g_calls, (V{"pause 0", "play 0 loop 1", "stop 0"}));
}

TEST_F(Callbacks, MinimiseAndRestore) {
    // Nothing playing: nothing paused, nothing resumed.
    pc_message_hook(0, host::WM_SIZE, host::SIZE_MINIMIZED, 0);
    pc_message_hook(0, host::WM_SIZE, host::SIZE_RESTORED, 0);
    EXPECT_EQ(g_calls, V{});
    g_music_playing = true;
    g_bgm_loop = 1;
    pc_message_hook(0, host::WM_SIZE, host::SIZE_MINIMIZED, 0);
    pc_message_hook(0, host::WM_SIZE, host::SIZE_RESTORED, 0);
    // The flag still says playing here, so the repeat must be stopped by the hook's own state.
    pc_message_hook(0, host::WM_SIZE, host::SIZE_RESTORED, 0);  // once only
    EXPECT_EQ(g_calls, (V{"pause 0", "se pause 0", "play 0 loop 1", "se resume"}));
}

TEST_F(Callbacks, EnterAndShiftHoldStartAndSelect) {
    g_pad_keys = 0;
    EXPECT_EQ(pc_message_hook(0, host::WM_KEYDOWN, host::VK_RETURN, 0), 0u);
    pc_message_hook(0, host::WM_KEYDOWN, host::VK_SHIFT, 0);
    // Return holds 0x0800 and Shift 0x0100; releasing Return below leaves 0x0100.
    EXPECT_EQ(g_pad_keys, 0x0900);
    // Focus changes do not touch it: only the key-up clears.
    pc_message_hook(0, host::WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(g_pad_keys, 0x0900);
    pc_message_hook(0, host::WM_KEYUP, host::VK_RETURN, 0);
    EXPECT_EQ(g_pad_keys, 0x0100);
    pc_message_hook(0, host::WM_KEYDOWN, host::VK_ESCAPE, 0);
    EXPECT_EQ(g_pad_keys, 0x0100);
    // The fixture does not reset the key mask, so the test clears it itself.
    g_pad_keys = 0;
}

TEST(TestIni, FileCases) {
    test_support::TempCwd dir;
    EXPECT_EQ(read_test_ini_full_screen(), 1);  // no file: the default "true"
    // An empty value counts as false, but a missing section gives the default, 1.
    struct Case {
        const char* text;
        u8 full;
    } cases[] = {
        {"[Window]\nFull=TRUE\n", 1},
        {"[Window]\nFull=not true at all\n", 1},
        {"[Window]\nFull=\n", 0},
        {"[Window]\nFull=false\n", 0},
        {"[Other]\nFull=false\n", 1},
    };
    for (const Case& c : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the read.
        std::ofstream(dir.file("Test.ini")) << c.text;
        EXPECT_EQ(read_test_ini_full_screen(), c.full) << c.text;
    }
}

// The value is full when it contains "true" anywhere, in either case: "untrue" passes, "1" and
// "tru e" do not.
TEST(TestIni, FullValues) {
    struct Case {
        const char* value;
        bool full;
    } cases[] = {
        {"true", true},    {"TRUE", true},  {"TrUe", true}, {"it is true!", true},
        {"untrue", true},  {"", false},     {"false", false}, {"1", false}, {"tru e", false},
    };
    for (const Case& c : cases) EXPECT_EQ(full_screen_value(c.value), c.full) << c.value;
}

}  // namespace
