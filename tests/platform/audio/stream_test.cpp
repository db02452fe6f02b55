// Streamed voices through the mixer. Also built into the ThreadSanitizer
// binary (tests/tsan).
#include "platform/audio/stream.h"

#include "audio_fixture.h"

namespace {

// 16 kHz mono 16-bit streams with a 100 ms buffer: 3,200 bytes, two halves
// of 800 frames.
constexpr u32 kMs = 100;
constexpr u32 kHalfFrames = 800;

class StreamTest : public AudioTest {
protected:
    // Loads a ramp of n samples (followed by a LIST chunk that must never
    // play) as streamed voice 0.
    void load_ramp(u32 n) {
        auto bytes = tools::WavBuilder()
                         .fmt(1, 1, 16000, 16)
                         .data(tools::pcm16_bytes(ramp_samples(n)))
                         .chunk("LIST", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})
                         .bytes();
        ASSERT_EQ(load_wav_voice(0, put("music.wav", bytes).c_str(), kLoadStreamed, kMs), 1);
        ASSERT_EQ(g_sound_voices[0].buffer_bytes, 3200u);
    }
};

TEST_F(StreamTest, NonLoopingEndMidHalfGivesSilenceThenStopsAtZero) {
    load_ramp(2000);  // ends 400 frames into the second pass's first half
    ASSERT_EQ(voice_play(0, 0), 1);
    std::vector<i16> out = host::sound_render(4000);
    for (u32 k = 0; k < 2000; ++k) ASSERT_EQ(out[k], ramp(k)) << k;
    for (u32 k = 2000; k < 4000; ++k) ASSERT_EQ(out[k], 0) << k;
    EXPECT_EQ(voice_is_playing(0), 0);
    EXPECT_EQ(position_of(0), 0u);
    // Rewound with its buffer refilled from the data start: plays again.
    ASSERT_EQ(voice_play(0, 0), 1);
    out = host::sound_render(2000);
    for (u32 k = 0; k < 2000; ++k) ASSERT_EQ(out[k], ramp(k)) << k;
}

TEST_F(StreamTest, ShortNonLoopingTrackPlaysOnceFromTheInitialFill) {
    load_ramp(300);
    ASSERT_EQ(voice_play(0, 0), 1);
    std::vector<i16> out = host::sound_render(6000);
    for (u32 k = 0; k < 300; ++k) ASSERT_EQ(out[k], ramp(k));
    for (u32 k = 300; k < 6000; ++k) ASSERT_EQ(out[k], 0) << k;
    EXPECT_EQ(voice_is_playing(0), 0);
}

TEST_F(StreamTest, LoopingContinuesWithoutAGap) {
    load_ramp(2000);
    ASSERT_EQ(voice_play(0, 1), 1);
    std::vector<i16> out = host::sound_render(9000);
    for (u32 k = 0; k < 9000; ++k) ASSERT_EQ(out[k], ramp(k % 2000)) << k;
    EXPECT_EQ(voice_is_playing(0), 1);
}

TEST_F(StreamTest, LoopingClipShorterThanAHalfRepeatsUntilTheHalfIsFull) {
    load_ramp(300);
    ASSERT_EQ(voice_play(0, 1), 1);
    // The initial fill was made before the loop bit was set: data, then
    // silence to the buffer end; from the first refill on the clip repeats.
    std::vector<i16> out = host::sound_render(1600 + 3000);
    for (u32 k = 0; k < 300; ++k) ASSERT_EQ(out[k], ramp(k));
    for (u32 k = 300; k < 1600; ++k) ASSERT_EQ(out[k], 0) << k;
    for (u32 k = 0; k < 3000; ++k) ASSERT_EQ(out[1600 + k], ramp(k % 300)) << k;
}

TEST_F(StreamTest, PauseInTheFirstHalfResumesWhereItStopped) {
    load_ramp(5000);
    ASSERT_EQ(voice_play(0, 0), 1);
    host::sound_render(300);
    ASSERT_EQ(voice_pause(0), 1);
    EXPECT_EQ(voice_pause(0), 1);  // not playing: nothing changes
    std::vector<i16> out = host::sound_render(100);
    for (i16 s : out) ASSERT_EQ(s, 0);
    ASSERT_EQ(voice_play(0, 0), 1);
    out = host::sound_render(2000);
    for (u32 k = 0; k < 2000; ++k) ASSERT_EQ(out[k], ramp(300 + k)) << k;
}

TEST_F(StreamTest, PauseInTheSecondHalfResumesAtTheBufferStartWithTheSecondHalfRefilled) {
    load_ramp(5000);
    ASSERT_EQ(voice_play(0, 0), 1);
    host::sound_render(1000);  // frames 0..999; the first half now holds 1600..2399
    ASSERT_EQ(voice_pause(0), 1);
    EXPECT_EQ(position_of(0), 0u);
    ASSERT_EQ(voice_play(0, 0), 1);
    std::vector<i16> out = host::sound_render(2400);
    for (u32 k = 0; k < 2400; ++k) ASSERT_EQ(out[k], ramp(1600 + k)) << k;
}

TEST_F(StreamTest, PlayingStreamPlayIsANoOpAndStopRewinds) {
    load_ramp(5000);
    ASSERT_EQ(voice_play(0, 0), 1);
    host::sound_render(1000);
    EXPECT_EQ(voice_play(0, 1), 1);  // already playing: nothing changes, not even the loop bit
    EXPECT_EQ(g_sound_voices[0].flags.load() & kVoiceLoop, 0u);
    std::vector<i16> out = host::sound_render(10);
    EXPECT_EQ(out[0], ramp(1000));
    ASSERT_EQ(voice_stop(0), 1);
    EXPECT_EQ(voice_is_playing(0), 0);
    EXPECT_EQ(position_of(0), 0u);
    ASSERT_EQ(voice_play(0, 0), 1);
    out = host::sound_render(3000);
    for (u32 k = 0; k < 3000; ++k) ASSERT_EQ(out[k], ramp(k)) << k;
}

TEST_F(StreamTest, StopAfterTheDataEndedStartsTheDataOver) {
    load_ramp(2000);
    ASSERT_EQ(voice_play(0, 0), 1);
    host::sound_render(1700);  // the data has ended in the half now playing
    ASSERT_EQ(voice_stop(0), 1);
    ASSERT_EQ(voice_play(0, 0), 1);
    std::vector<i16> out = host::sound_render(2000);
    for (u32 k = 0; k < 2000; ++k) ASSERT_EQ(out[k], ramp(k)) << k;
}

TEST_F(StreamTest, UnloadingReturnsOnlyAfterTheThreadEnded) {
    load_ramp(5000);
    ASSERT_EQ(voice_play(0, 1), 1);
    host::sound_render(1000);  // a refill ran: the reader is up
    EXPECT_EQ(stream_reader_threads_running(), 1);
    ASSERT_EQ(voice_unload_range(0, 0, 0), 1);
    EXPECT_EQ(stream_reader_threads_running(), 0);
    EXPECT_EQ(g_sound_voices[0].buffer, nullptr);
    EXPECT_EQ(voice_play(0, 1), 0);

    // Paused, then unloaded: the thread ends without a refill.
    load_ramp(5000);
    ASSERT_EQ(voice_play(0, 0), 1);
    host::sound_render(100);
    ASSERT_EQ(voice_pause(0), 1);
    ASSERT_EQ(voice_unload_range(0, 0, 0), 1);
    EXPECT_EQ(stream_reader_threads_running(), 0);
}

TEST_F(StreamTest, ShutdownEndsEveryReader) {
    load_ramp(5000);
    auto bytes = tools::pcm16_wav(1, 16000, ramp_samples(4000));
    ASSERT_EQ(load_wav_voice(5, put("b.wav", bytes).c_str(), kLoadStreamed, kMs), 1);
    voice_play(0, 1);
    voice_play(5, 1);
    host::sound_render(2000);
    EXPECT_EQ(stream_reader_threads_running(), 2);
    sound_system_shutdown();
    EXPECT_EQ(stream_reader_threads_running(), 0);
}

TEST_F(StreamTest, DeviceFailureInTheReaderMarksTheVoiceNotLoaded) {
    load_ramp(5000);
    ASSERT_EQ(voice_play(0, 1), 1);
    host::sound_fail_next(host::SoundCall::get_position, host::DSERR_GENERIC);
    host::sound_render(kHalfFrames + 1);  // the first refill fails
    EXPECT_EQ(stream_reader_threads_running(), 0);
    EXPECT_EQ(voice_is_playing(0), 0);
    EXPECT_EQ(voice_play(0, 1), 0);
    EXPECT_EQ(voice_unload_range(0, 0, 0), 1);  // still releases everything
    EXPECT_EQ(g_sound_voices[0].buffer, nullptr);
}

}  // namespace
