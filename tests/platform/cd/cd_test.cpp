// CD command emulation and the CD-audio thread on a scripted drive. Also
// built into the ThreadSanitizer binary (tests/tsan).
#include <gtest/gtest.h>

#include <cstdio>
#include "host/cdaudio.h"
#include "host/clock.h"
#include "host/debug.h"
#include "host/run_options.h"
#include "platform/cd/cd_audio.h"
#include "platform/cd/cd_command.h"

namespace {

using host::CdTime;

// Each test runs the real audio thread against a scripted drive and mixer, with time moved only by
// the fake clock. Commands are posted to the thread, so a test must settle before it looks at what
// the drive or mixer was told.
class CdTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The shutdown comes first because it writes the start-up volume back to the mixers and
        // closes the drive, which needs both scripts still in place.
        cd_shutdown();
        host::cd_drive_remove();
        host::mixer_install({});
    }
    // A drive of eight 10-second tracks, started as the game starts it.
    void start_drive(const std::vector<host::MixerScript>& mixers = {}) {
        // Drive and mixers go in before cd_init: the init starts no thread when it finds no disc,
        // and it is then that the mixer controls are collected. Each track lasts 10,000 ms.
        host::cd_drive_insert({.disc = true, .tracks = std::vector<CdTime>(8, CdTime{0, 10, 0})});
        host::mixer_install(mixers);
        cd_init();
        settle();
        ASSERT_EQ(cd_audio_ready(), 1);
    }
    // A failed ASSERT returns from this helper only, so the test that called it carries on after a
    // timeout of 5,000 ms.
    static void settle() { ASSERT_TRUE(host::message_queue_wait_idle(g_cd_audio.thread_id, 5000)); }
    // Lets `ms` of host time pass and the thread catch up.
    void pass(u32 ms) {
        clock_.advance_ms(ms);
        settle();
    }
    host::FakeClock clock_{1000};
};

TEST_F(CdTest, NoDriveByDefault) {
    // The platform's own string, and with a window one plain line for the
    // person playing, once in the run.
    const host::RunOptions saved = host::run_options();
    // The window notice is given once in a run, so an earlier test may have used it up; the second
    // case below would then miss its line.
    host::notice_once_reset();
    constexpr const char* kOpenFailed = "ＣＤオーディオデバイスのオープンに失敗\n";
    const std::string told =
        "vanterrow: no CD audio device; the game goes on without CD audio (its music plays from the bgm folder)\n" +
        std::string(kOpenFailed);
    struct Case {
        bool headless;
        std::string text;
    };
    // The order matters. The headless case prints only the platform's string and must leave the
    // notice unused, the first windowed case prints both, and the second windowed case finds the
    // notice already given.
    for (const Case& c : {Case{true, kOpenFailed}, Case{false, told}, Case{false, kOpenFailed}}) {
        host::RunOptions o = saved;
        o.headless = c.headless;
        host::set_run_options(o);
        host::DebugCapture cap;
        EXPECT_EQ(cd_init(), 1);
        EXPECT_EQ(cap.text(), c.text) << c.headless;
    }
    host::set_run_options(saved);
    EXPECT_EQ(g_cd_audio.thread, nullptr);
    EXPECT_EQ(cd_play_status(), 1);
    EXPECT_EQ(cd_audio_ready(), 0);
    EXPECT_EQ(cd_audio_play(3, 3, 1), 0);
    // Byte 3 is the track and byte 4 the repeat flag. The command answers 1 even though the direct
    // play above, with the same values, is refused with 0.
    u8 block[8] = {0, 0, 0, 3, 1, 0, 0, 0};
    EXPECT_EQ(cd_command(3, block, nullptr), 1);
    EXPECT_EQ(cd_command(14, nullptr, nullptr), 1);

    host::CdDriveScript empty;
    empty.disc = false;
    host::cd_drive_insert(empty);
    cd_init();
    EXPECT_EQ(g_cd_audio.thread, nullptr);  // no disc: no thread either
    EXPECT_EQ(host::cd_drive_open_count(), 0);
}

TEST_F(CdTest, CommandTable) {
    u8 result[8] = {};
    u8 block[8] = {};
    EXPECT_EQ(cd_command(1, nullptr, nullptr), 0);
    // 0x101 & 0xFF is 1, the same command as the line above. The answer differs because a result
    // buffer is given this time.
    EXPECT_EQ(cd_command(0x101, nullptr, result), 1);  // only the low 8 bits count
    EXPECT_EQ(result[0], 0x80);
    for (u32 c : {8u, 9u, 11u, 12u, 13u, 14u, 21u}) EXPECT_EQ(cd_command(c, nullptr, nullptr), 1) << c;
    EXPECT_EQ(cd_command(21, block, nullptr), 1);
    EXPECT_EQ(cd_command(2, block, nullptr), 0);  // no image holds any position
    EXPECT_EQ(cd_command(2, nullptr, nullptr), 0);
    EXPECT_EQ(cd_read_sectors(1, result, 0), 0);
    // The buffer still holds 0x80 from command 1; clearing it shows that the 2 below is written by
    // cd_read_sync.
    result[0] = 0;
    EXPECT_EQ(cd_read_sync(0, result), 2);
    EXPECT_EQ(result[0], 2);
    EXPECT_EQ(cd_read_sync(0, nullptr), 2);
}

TEST_F(CdTest, PlayCommandsRewriteTheRepeatWord) {
    start_drive();
    u8 once[8] = {0, 0, 0, 3, 0, 0, 0, 0};
    EXPECT_EQ(cd_command(3, once, nullptr), 1);
    // The block keeps its 0 while the player counts one play, because a repeat below 1 is raised
    // to 1 on the player's side.
    EXPECT_EQ(once[4], 0);
    settle();
    EXPECT_EQ(host::cd_drive_plays(), std::vector<u32>{1});
    EXPECT_EQ(g_cd_audio.repeat_count, 1);
    u8 looped[8] = {0, 0, 0, 4, 1, 0, 0, 0};
    EXPECT_EQ(cd_command(27, looped, nullptr), 1);
    // A set repeat flag is replaced by 15 in the caller's own block, so the block has to be
    // writable. 15 is the count that plays without end.
    EXPECT_EQ(looped[4], 15);
    settle();
    EXPECT_EQ(host::cd_drive_plays(), (std::vector<u32>{1, 2}));
    EXPECT_EQ(g_cd_audio.repeat_count, 15);
    EXPECT_EQ(cd_play_status(), 0);  // no status poll has run yet
}

TEST_F(CdTest, RangesPlayTheRightNumberOfTimes) {
    struct Case {
        i32 first, last, repeat;
        std::vector<u32> plays;  // device tracks after eight track lengths
    } cases[] = {
        {3, 5, 1, {1, 2, 3}},
        {3, 3, 2, {1, 1}},
        {3, 4, 0, {1, 2}},  // a repeat below 1 counts as 1
        {3, 3, 20, {1, 1, 1, 1, 1, 1, 1, 1, 1}},  // 15: without end
    };
    start_drive();
    for (const Case& c : cases) {
        // The drive's play list grows over the whole test, so each case drops the entries made
        // before it.
        const std::size_t before = host::cd_drive_plays().size();
        ASSERT_EQ(cd_audio_play(c.first, c.last, c.repeat), 1);
        settle();
        // Each step is 1 ms longer than a track, so it crosses one track end. For 3..3 x2 the
        // first step starts the second play, the second step ends it and six more must add
        // nothing. For the endless case, one play and eight ends give nine entries.
        for (int i = 0; i < 8; ++i) pass(10001);
        std::vector<u32> plays = host::cd_drive_plays();
        plays.erase(plays.begin(), plays.begin() + long(before));
        EXPECT_EQ(plays, c.plays) << c.first << ".." << c.last << " x" << c.repeat;
        cd_audio_stop();
        settle();
    }
}

TEST_F(CdTest, TracksAreHandedToTheDeviceTwoLower) {
    start_drive();
    // Track 1 is the exception to the lowering: it plays device track 1, while 7 becomes 7 - 2 =
    // 5.
    cd_audio_play(1, 1, 1);
    settle();
    cd_audio_play(7, 7, 1);
    settle();
    EXPECT_EQ(host::cd_drive_plays(), (std::vector<u32>{1, 5}));
    cd_audio_play(2, 2, 1);  // device track 0: no such track, the device fails
    settle();
    EXPECT_EQ(cd_audio_ready(), 0);
    // The failure sticks: even a track that played before is refused until the device is closed
    // and opened again.
    EXPECT_EQ(cd_audio_play(7, 7, 1), 0);
    cd_audio_close();
    cd_audio_open();  // a new open clears the failure
    settle();
    EXPECT_EQ(cd_audio_ready(), 1);
}

TEST_F(CdTest, APauseMovesTheEndOfTrackCheck) {
    start_drive();
    cd_audio_play(3, 4, 1);
    settle();
    // 4,000 ms are played before the pause, so on resuming the end of the track must lie 6,000 ms
    // ahead, whatever time the pause took.
    pass(4000);
    cd_audio_pause();
    settle();
    pass(10000);  // the timer fires while paused and is ignored
    EXPECT_EQ(host::cd_drive_plays(), std::vector<u32>{1});
    cd_audio_resume();
    settle();
    pass(5999);  // 9,999 ms played
    EXPECT_EQ(host::cd_drive_plays(), std::vector<u32>{1});
    // This brings the time played to 10,001 ms, just past the end, and the second track of the
    // range starts.
    pass(2);
    EXPECT_EQ(host::cd_drive_plays(), (std::vector<u32>{1, 2}));
}

TEST_F(CdTest, ResumeWithoutAPauseKeepsTheTrackEnd) {
    start_drive();
    cd_audio_play(3, 4, 1);
    settle();
    pass(2000);
    cd_command(3, nullptr, nullptr);  // play with no block: resume
    settle();
    // 2,000 + 8,001 ms is just past the 10,000 ms track. A resume that moved the end without a
    // pause would leave the second track unstarted here.
    pass(8001);
    EXPECT_EQ(host::cd_drive_plays(), (std::vector<u32>{1, 2}));
}

TEST_F(CdTest, VolumeIsPostedAsAFractionOfTheStartUpValue) {
    using host::MixerLineScript;
    const u32 kWave = 0x1008;
    std::vector<host::MixerScript> mixers(2);
    // The first line of mixer 0 and the first control of mixer 1 are of other types and must be
    // passed over. The two controls expected are the ones starting at 40000 and 8000.
    mixers[0].destinations = {{MixerLineScript{kWave, true, {{}}}, MixerLineScript{.controls = {{.value = 40000}}}}};
    mixers[1].destinations = {{}, {MixerLineScript{.controls = {{.type = 1}, {.value = 8000}}}}};
    start_drive(mixers);
    ASSERT_EQ(g_cd_audio.mixer_controls.size(), 2u);

    SoundAttributes a;
    a.mask = 0x80;
    // 0x4000 is half of 0x8000, so 40000 becomes 20000 and 8000 becomes 4000: each control is
    // scaled from its own start-up value.
    a.cd_right = 0x4000;
    cd_audio_set_volume(a);
    settle();
    EXPECT_EQ(g_cd_audio.last_volume, 50000u);
    EXPECT_EQ(host::mixer_value(0, 0, 1, 0), 20000u);
    EXPECT_EQ(host::mixer_value(1, 1, 0, 1), 4000u);

    u32 h;
    host::mixer_open(0, &h);
    // The control is changed behind the player's back. If the repeated volume were posted, this 1
    // would be overwritten with 20000.
    host::mixer_set_value(h, g_cd_audio.mixer_controls[0].control, 1);
    cd_audio_set_volume(a);  // the same volume: nothing is posted
    settle();
    EXPECT_EQ(host::mixer_value(0, 0, 1, 0), 1u);

    // A negative volume is clamped to 0 before it is scaled.
    a.cd_right = -5;
    cd_audio_set_volume(a);
    settle();
    EXPECT_EQ(g_cd_audio.last_volume, 0u);
    EXPECT_EQ(host::mixer_value(1, 1, 0, 1), 0u);
    a.mask = 0x3F;  // neither CD bit: ignored
    a.cd_right = 0x7FFF;
    cd_audio_set_volume(a);
    EXPECT_EQ(g_cd_audio.last_volume, 0u);

    cd_shutdown();  // restores the start-up volume
    EXPECT_EQ(host::mixer_value(0, 0, 1, 0), 40000u);
    EXPECT_EQ(host::mixer_value(1, 1, 0, 1), 8000u);
    EXPECT_EQ(host::cd_drive_open_count(), 0);
}

TEST_F(CdTest, ACdLineWithoutControlsEndsTheSearch) {
    std::vector<host::MixerScript> mixers(2);
    // This line matches but has no controls. The search stops at it, so the usable control of the
    // second mixer is not taken.
    mixers[0].destinations = {{host::MixerLineScript{}}};
    mixers[1].destinations = {{host::MixerLineScript{.controls = {{.value = 5}}}}};
    start_drive(mixers);
    EXPECT_TRUE(g_cd_audio.mixer_controls.empty());
}

TEST_F(CdTest, SetLocationAndSectorReadsUseTheImageTable) {
    char path[] = "/tmp/vt_cd_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::FILE* f = fdopen(fd, "w+b");
    for (int i = 0; i < 2 * 2048; ++i) std::fputc(i < 2048 ? 'a' : 'b', f);
    // The image covers sectors 100 and 101. The table takes over the FILE, which cd_shutdown
    // closes, so the test itself only removes the path.
    g_disc_images.push_back({f, 100, 2 * 2048});
    // Sector 101 lies (101 - 100) * 2048 = 2048 bytes into the image, where the 'b' bytes begin.
    u8 pos[4] = {101, 0, 0, 0};
    EXPECT_EQ(cd_command(2, pos, nullptr), 1);
    std::vector<u8> buf(2048);
    EXPECT_EQ(cd_read_sectors(1, buf.data(), 0), 1);
    EXPECT_EQ(buf[0], 'b');
    EXPECT_EQ(std::ftell(f), 2048);  // the position stays at the set location
    // 102 is the first sector past the end of the image, so no image holds it.
    pos[0] = 102;
    EXPECT_EQ(cd_command(2, pos, nullptr), 0);
    cd_shutdown();  // closes the image
    EXPECT_TRUE(g_disc_images.empty());
    std::remove(path);
}

}  // namespace
