/*
 * Drives the background music commands, the window message hook and the Test.ini reader, and
 * checks what they leave in shared globals. Music requests take two steps: bgm_command_push queues
 * them, and bgm_command_run carries them out, so a push alone changes nothing on voice 0. The
 * window messages act on that same voice when the window is minimised or restored, and on
 * g_pad_keys for key presses. The ini tests need no sound and use a plain temporary folder.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "game/flow/callbacks.h"
#include "game/runtime/music_queue.h"
#include "game/runtime/pads.h"
#include "host/debug.h"
#include "host/ptr32.h"
#include "host/run_options.h"
#include "host/sound.h"
#include "platform/audio/voices.h"
#include "platform/display/screen_notice.h"
#include "tools/wav_writer.h"
#include "game/runtime/music.h"
#include "tests/support/temp_cwd.h"
#include "tests/support/unplayable_wavs.h"

namespace {

// The music queue against the real voices, with a headless sound device
// and a track file in a temporary folder.
class Callbacks : public ::testing::Test {
protected:
    // The queue, volume, loop and minimised flags are globals that outlive a test, so they go back
    // to zero here. The headless option has to be set before sound_system_init opens the device.
    void SetUp() override {
        g_bgm_queue.count = 0;
        g_bgm_volume = 0;
        g_bgm_loop = 0;
        g_bgm_minimised = 0;
        host::reset_sound_test_controls();
        host::RunOptions o = host::run_options();
        o.headless = true;
        host::set_run_options(o);
        ASSERT_EQ(sound_system_init(1, 128, 16000, 1, 16), 1);
        std::filesystem::create_directory(dir.file("bgm"));
        // 16000 samples at 16000 Hz in mono make one second of sound.
        std::vector<i16> samples(16000, 1000);
        ASSERT_TRUE(tools::WavBuilder().fmt(1, 1, 16000, 16).data(tools::pcm16_bytes(samples)).write(dir.file("bgm/no08stage1.wav")));
        // Row 7 is the track that play_track asks for. The table is shared by the whole test
        // program, so TearDown puts the old pointer back.
        saved_ = g_bgm_files[7];
        g_bgm_files[7] = "bgm\\no08stage1.wav";
    }
    void TearDown() override {
        g_bgm_files[7] = saved_;
        sound_system_shutdown();
        host::reset_sound_test_controls();
    }
    // Starting from 1 means a get_volume that wrote nothing could not pass for the negative volume
    // the tests expect.
    static i32 music_volume() {
        i32 v = 1;
        g_sound_voices[0].buffer->get_volume(&v);
        return v;
    }
    // The record's first word holds the track number in its top byte (7 gives 0x07000000), the
    // second the loop flag. The command carries the record's address, so the record is static and
    // outlives this call. A second call before bgm_command_run would overwrite the first one's
    // words.
    void play_track(u32 loop) {
        record_[0] = 7u << 24;
        record_[1] = loop;
        bgm_command_push(kBgmPlay, addr32(record_));
    }
    test_support::TempCwd dir;
    const char* saved_;
    static u32 record_[2];
};
u32 Callbacks::record_[2];

// Sixteen stops fill the queue. Had the play request been kept as well, voice 0 would be playing
// after the run.
TEST_F(Callbacks, SeventeenthRequestDropped) {
    for (int i = 0; i < 16; ++i) bgm_command_push(kBgmStop, 0);
    play_track(1);  // the seventeenth
    EXPECT_EQ(g_bgm_queue.count, 16);
    bgm_command_run();
    EXPECT_EQ(g_bgm_queue.count, 0);
    EXPECT_EQ(voice_is_playing(0), 0);
    bgm_command_push(9, 0);  // unknown commands are skipped
    bgm_command_run();
    EXPECT_EQ(g_bgm_queue.count, 0);
}

// The volume is set before any track plays, so it has to be remembered and applied when the play
// command follows in the same run. The 2500 pushed reads back from the buffer as -2500.
TEST_F(Callbacks, VolumeThenPlayInOneFrame) {
    bgm_command_push(kBgmSetVolume, 2500);
    play_track(1);
    bgm_command_run();
    ASSERT_EQ(voice_is_playing(0), 1);
    EXPECT_EQ(music_volume(), -2500);
    EXPECT_NE(g_sound_voices[0].flags.load() & kVoiceStreamed, 0u);
    EXPECT_NE(g_sound_voices[0].flags.load() & kVoiceLoop, 0u);
    bgm_command_push(kBgmPause, 0);
    bgm_command_run();
    EXPECT_EQ(voice_is_playing(0), 0);
    bgm_command_push(kBgmResume, 0);
    bgm_command_run();
    EXPECT_EQ(voice_is_playing(0), 1);
    // A new track keeps the remembered volume.
    play_track(0);
    bgm_command_run();
    EXPECT_EQ(music_volume(), -2500);
    // The new record asks for no loop, so the flag left by the first track must be gone.
    EXPECT_EQ(g_sound_voices[0].flags.load() & kVoiceLoop, 0u);
    bgm_command_push(kBgmStop, 0);
    bgm_command_run();
    EXPECT_EQ(voice_is_playing(0), 0);
}

// A track whose file cannot play is named once in a run, on standard error
// and on screen, with what is wrong; the game goes on without it. A sound
// file that the sound system cannot play (no device) is no fault of the
// file and says nothing.
TEST_F(Callbacks, AMissingOrDamagedTrackIsNamedOnce) {
    struct Case {
        std::string what;
        std::vector<u8> bytes;  // empty: no file
        std::string fault;      // empty: none
    };
    std::vector<Case> cases = {
        {"missing", {}, "missing or cannot be opened"},
        {"zeroed", std::vector<u8>(4096, 0), "no data chunk"},
        {"4-bit samples", tools::WavBuilder().fmt_ima_adpcm(1, 16000, 256).data(std::vector<u8>(256, 0)).bytes(),
         "4-bit samples cannot be streamed"},
        {"sound, with no sound system", tools::WavBuilder().fmt(1, 1, 16000, 16).data(std::vector<u8>(64, 0)).bytes(),
         ""},
    };
    // Sound the device cannot play is named as damage is.
    for (test_support::UnplayableWav& w : test_support::unplayable_wavs())
        cases.push_back({w.name, std::move(w.bytes), w.fault});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both resets let each case give its notice afresh; otherwise a notice from an earlier
        // case could hold back or mix with this one.
        host::notice_once_reset();
        screen_notice_reset();
        // SetUp or the case before left a playable or damaged file here, and the "missing" case
        // needs none.
        std::filesystem::remove(dir.file("bgm/no08stage1.wav"));
        if (!c.bytes.empty()) {
            std::ofstream(dir.file("bgm/no08stage1.wav"), std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        // The system is not started again inside the loop, so the cases after this one run without
        // it too.
        if (c.fault.empty()) sound_system_shutdown();
        host::DebugCapture told;
        // The second request fails in the same way but must add no second notice.
        for (int i = 0; i < 2; ++i) {
            play_track(1);
            bgm_command_run();
            EXPECT_EQ(voice_is_playing(0), 0);
        }
        if (c.fault.empty()) {
            EXPECT_EQ(told.count("vanterrow: "), 0) << told.text();
            EXPECT_TRUE(screen_notice_lines().empty());
            continue;
        }
        EXPECT_EQ(told.count("vanterrow: "), 1) << told.text();
        // The table row is written with a backslash, while the message gives the path with a
        // forward slash.
        EXPECT_EQ(told.count("vanterrow: music file bgm/no08stage1.wav: " + c.fault +
                             "; the game goes on without that music\n"),
                  1)
            << told.text();
        std::string shown = "NO MUSIC: " + c.fault;
        // The u8 cast keeps toupper defined for characters that would be negative as plain char.
        for (char& ch : shown) ch = char(std::toupper(u8(ch)));
        // Broken into lines that fit, the file's line last.
        std::vector<std::string> lines = screen_notice_lines();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back(), "FILE: BGM/NO08STAGE1.WAV");
        lines.pop_back();
        std::string joined;
        // Joined with nothing in between, so a space at a line break must still be in one of the
        // two lines.
        for (const std::string& l : lines) joined += l;
        EXPECT_EQ(joined, shown);
    }
    screen_notice_reset();
}

TEST_F(Callbacks, MinimiseAndRestore) {
    // Nothing playing: nothing paused, nothing resumed.
    pc_message_hook(0, host::WM_SIZE, host::SIZE_MINIMIZED, 0);
    pc_message_hook(0, host::WM_SIZE, host::SIZE_RESTORED, 0);
    EXPECT_EQ(voice_is_playing(0), 0);
    play_track(1);
    bgm_command_run();
    pc_message_hook(0, host::WM_SIZE, host::SIZE_MINIMIZED, 0);
    EXPECT_EQ(voice_is_playing(0), 0);
    pc_message_hook(0, host::WM_SIZE, host::SIZE_RESTORED, 0);
    EXPECT_EQ(voice_is_playing(0), 1);
    pc_message_hook(0, host::WM_SIZE, host::SIZE_RESTORED, 0);  // once only
    EXPECT_EQ(voice_is_playing(0), 1);
}

// Enter holds 0x0800 and Shift 0x0100, together 0x0900; releasing Enter leaves 0x0100. Escape adds
// no bit. The fixture does not clear g_pad_keys, so the test does so at both ends.
TEST_F(Callbacks, EnterAndShiftHoldStartAndSelect) {
    g_pad_keys = 0;
    EXPECT_EQ(pc_message_hook(0, host::WM_KEYDOWN, host::VK_RETURN, 0), 0u);
    pc_message_hook(0, host::WM_KEYDOWN, host::VK_SHIFT, 0);
    EXPECT_EQ(g_pad_keys, 0x0900);
    // Focus changes do not touch it: only the key-up clears.
    pc_message_hook(0, host::WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(g_pad_keys, 0x0900);
    pc_message_hook(0, host::WM_KEYUP, host::VK_RETURN, 0);
    EXPECT_EQ(g_pad_keys, 0x0100);
    pc_message_hook(0, host::WM_KEYDOWN, host::VK_ESCAPE, 0);
    EXPECT_EQ(g_pad_keys, 0x0100);
    g_pad_keys = 0;
}

// A missing file or a missing Full key falls back to full screen, but a key that is present and
// empty counts as off.
TEST(TestIni, FileCases) {
    test_support::TempCwd dir;
    EXPECT_EQ(read_test_ini_full_screen(), 1);  // no file: the default "true"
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
        // The temporary stream truncates the last case's text and closes at the end of this
        // statement, so the file is complete before it is read.
        std::ofstream(dir.file("Test.ini")) << c.text;
        EXPECT_EQ(read_test_ini_full_screen(), c.full) << c.text;
    }
}

// The value counts as on when it contains "true" in any letter case, wherever it stands: "untrue"
// passes, while "tru e" and "1" do not.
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
