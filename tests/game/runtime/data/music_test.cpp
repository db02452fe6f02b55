// The music state machine against the music command queue: each frame's
// step is taken, then the queued commands are read and dropped.
#include "data_fixture.h"
#include "game/flow/callbacks.h"
#include "game/runtime/music_queue.h"
#include "game/runtime/music.h"

namespace {

struct Command {
    u32 command, argument;
    bool operator==(const Command& o) const { return command == o.command && argument == o.argument; }
};
std::ostream& operator<<(std::ostream& os, const Command& c) { return os << "{" << c.command << ", " << c.argument << "}"; }

class Music : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        g_stream_state = kStreamIdle;
        g_bgm_pending_row = nullptr;
        g_pause_request = 0;
        bgm_level_reset();
        g_bgm_queue.count = 0;
    }
    void TearDown() override {
        g_bgm_queue.count = 0;
        g_pause_request = 0;
        DataTest::TearDown();
    }
    // The commands queued since the last call.
    static std::vector<Command> queued() {
        std::vector<Command> out;
        for (i32 i = 0; i < g_bgm_queue.count; ++i) out.push_back({g_bgm_queue.command[i], g_bgm_queue.argument[i]});
        g_bgm_queue.count = 0;
        return out;
    }
    static std::vector<Command> step() {
        cd_stream_step();
        return queued();
    }
    static Command play_command() { return {kBgmPlay, addr32(&g_bgm_record)}; }
    // Plays a track and steps until it plays.
    static void playing(i32 track) {
        ASSERT_EQ(bgm_play(track), 1u);
        for (int i = 0; i < 3; ++i) step();
        ASSERT_EQ(g_stream_state, kStreamPlaying);
        queued();
    }
};

TEST_F(Music, PlayStepsThroughItsStatesOnSuccessiveFrames) {
    EXPECT_EQ(bgm_play(5), 1u);
    EXPECT_EQ(g_stream_state, kStreamStart);
    EXPECT_EQ(queued(), (std::vector<Command>{{kBgmSetVolume, 40}}));  // the level reset
    EXPECT_EQ(step(), std::vector<Command>{play_command()});
    EXPECT_EQ(g_stream_state, kStreamQueued);
    EXPECT_EQ(g_bgm_record.track_word, 5u << 24);
    EXPECT_EQ(g_bgm_record.loop, 1u);
    EXPECT_EQ(g_bgm_files[g_bgm_record.track_word >> 24], std::string("bgm\\no06bgm1_1a.wav"));
    EXPECT_TRUE(step().empty());
    EXPECT_EQ(g_stream_state, kStreamWaiting);
    step();  // no CD thread: the play status reports playing
    EXPECT_EQ(g_stream_state, kStreamPlaying);
    EXPECT_TRUE(step().empty());
    EXPECT_EQ(g_stream_state, kStreamPlaying);
}

TEST_F(Music, TracksLoopByTheirFlag) {
    struct Case {
        i32 track;
        u32 loop;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 0}, {50, 1}, {51, 0}, {52, 1}};
    for (const Case& c : cases) {
        bgm_play(c.track);
        EXPECT_EQ(g_bgm_record.loop, c.loop) << c.track;
    }
    EXPECT_EQ(g_bgm_files[52], std::string("bgm\\no53online.wav"));
    EXPECT_EQ(bgm_play(54), 0u);
}

TEST_F(Music, TwoPlaysInOneFrameTheSecondWins) {
    EXPECT_EQ(bgm_play(0), 1u);
    EXPECT_EQ(bgm_play(3), 1u);
    queued();
    EXPECT_EQ(step(), std::vector<Command>{play_command()});
    EXPECT_EQ(g_bgm_record.track_word, 3u << 24);
    EXPECT_EQ(g_bgm_record.loop, 1u);
}

TEST_F(Music, Track53Stops) {
    playing(8);
    EXPECT_EQ(bgm_play(kBgmTrackStop), 1u);
    EXPECT_EQ(queued(), (std::vector<Command>{{kBgmStop, 0}}));
    EXPECT_EQ(g_stream_state, kStreamIdle);
    EXPECT_FALSE(g_bgm_pending_row);
    // Stopping when nothing plays queues nothing.
    EXPECT_EQ(bgm_stop(), 1u);
    EXPECT_TRUE(queued().empty());
}

// A fade-out over n frames writes n + 1 volumes, from the full setting down
// to silence, then stops the music.
TEST_F(Music, AFadeOutWritesItsVolumesThenStops) {
    playing(8);
    bgm_fade(30, 0);
    EXPECT_EQ(bgm_fading(), 1u);
    std::vector<u32> attenuations;
    for (int frame = 0; frame < 31; ++frame) {
        const std::vector<Command> c = step();
        ASSERT_EQ(c.size(), 1u) << frame;
        EXPECT_EQ(c[0].command, kBgmSetVolume);
        attenuations.push_back(c[0].argument);
    }
    // 75 x 4096 x k / 30 / 4096 as an option value, then its attenuation.
    EXPECT_EQ(attenuations.front(), 40u);
    EXPECT_EQ(attenuations[15], bgm_attenuation(u32(75 * 15 / 30 * 32767 / 100)));
    EXPECT_EQ(attenuations.back(), 10000u);
    EXPECT_EQ(step(), (std::vector<Command>{{kBgmStop, 0}}));
    EXPECT_EQ(g_stream_state, kStreamIdle);
    EXPECT_EQ(bgm_fading(), 0u);
    EXPECT_TRUE(step().empty());
}

TEST_F(Music, FadesFreezeWhilePausedAndZeroFramesActsAsOne) {
    playing(8);
    bgm_fade(0, 1);
    g_pause_request = 1;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(step().empty());
    g_pause_request = 0;
    // A fade-in of one frame: silence, then full, then done.
    EXPECT_EQ(step(), (std::vector<Command>{{kBgmSetVolume, 10000}}));
    EXPECT_EQ(step(), (std::vector<Command>{{kBgmSetVolume, 40}}));
    EXPECT_EQ(bgm_fading(), 0u);
    EXPECT_TRUE(step().empty());
    EXPECT_EQ(g_stream_state, kStreamPlaying);
    // A fade asked for with no music ends at once.
    bgm_stop();
    queued();
    bgm_fade(10, 0);
    EXPECT_TRUE(step().empty());
    EXPECT_EQ(g_bgm_fade_state, kFadeNone);
}

TEST_F(Music, SaveAndRestoreResumeTheSavedTrack) {
    playing(8);
    u32 saved[3] = {};
    EXPECT_EQ(bgm_save(saved), 1u);
    playing(3);
    bgm_fade(4, 0);
    step();  // the level falls
    queued();
    EXPECT_EQ(bgm_restore(saved), 1u);
    EXPECT_EQ(g_stream_state, kStreamStart);
    EXPECT_TRUE(queued().empty());  // the level is not reset
    step();
    EXPECT_EQ(g_bgm_record.track_word, 8u << 24);
    EXPECT_EQ(g_bgm_pending_row.get(), &g_bgm_tracks[8]);
}

}  // namespace
