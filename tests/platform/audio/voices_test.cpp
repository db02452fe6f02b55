/*
 * Exercises the voice table directly: starting the sound system, playing, pausing and stopping
 * static voices, volume, unloading, speaker setup and recovery of lost buffers. Most tests load a
 * ramp, issue voice calls and pull frames with host::sound_render, which moves playback on; since
 * the ramp's samples are known by index, the rendered values show where the voice stands. Device
 * faults are armed just before the call meant to meet them. One fixture runs with the system
 * started, the other leaves the start to the test.
 */
#include "host/debug.h"

#include "audio_fixture.h"

namespace {

class VoicesTest : public AudioTest {
protected:
    // Static unless flags say otherwise; the last argument, the stream buffer's milliseconds, is 0
    // because nothing is streamed here.
    i32 load_ramp(i32 voice, u32 n, u32 flags = 0) {
        return load_wav_voice(voice, put("v.wav", tools::pcm16_wav(1, 16000, ramp_samples(n))).c_str(), flags, 0);
    }
    static i32 volume_of(i32 voice) {
        i32 v = 1;
        buffer_of(voice)->get_volume(&v);
        return v;
    }
};

class NotStartedTest : public AudioTest {
protected:
    // Set in the constructor because gtest builds the fixture before it calls SetUp.
    NotStartedTest() { start_ = false; }
};

TEST_F(NotStartedTest, NullWindowOrNoVoicesStartNothing) {
    // Having nothing to start counts as success: init returns 1 yet opens no device, and the voice
    // calls below then return 0.
    EXPECT_EQ(sound_system_init(0, 128, 16000, 1, 16), 1);
    EXPECT_EQ(sound_system_init(1, 0, 16000, 1, 16), 1);
    EXPECT_EQ(sound_get_device(), nullptr);
    auto bytes = tools::pcm16_wav(1, 16000, {1, 2, 3});
    EXPECT_EQ(load_wav_voice(1, put("a.wav", bytes).c_str(), 0, 0), 0);
    EXPECT_EQ(voice_play(1, 0), 0);
    EXPECT_EQ(voice_pause(1), 0);
    EXPECT_EQ(voice_stop(1), 0);
    EXPECT_EQ(voice_set_volume(1, 0), 0);
    EXPECT_EQ(voice_is_playing(1), 0);
    EXPECT_EQ(voice_unload_range(0, 0, 2), 0);
    EXPECT_EQ(sound_set_speaker_config(2), 0);
    sound_system_shutdown();  // harmless when never started
}

TEST_F(NotStartedTest, MissingDeviceRunsSilent) {
    // Must come before init, which is where the device is looked for. Unlike a null window, a
    // missing device makes init return 0.
    host::sound_set_device_traits({.available = false});
    host::DebugCapture cap;
    EXPECT_EQ(sound_system_init(1, 128, 16000, 1, 16), 0);
    EXPECT_EQ(cap.text(), "Not Initialized Sound System!!");
    EXPECT_EQ(g_sound_voices, nullptr);
    EXPECT_EQ(voice_play(1, 0), 0);
}

TEST_F(NotStartedTest, PrimaryFormatFallsBackToWhatTheDeviceHas) {
    host::sound_set_device_traits({.primary_16bit = false, .primary_stereo = false});
    // Asks for 16-bit stereo and gets 8-bit mono at the same rate, so a frame is 1 × 8 / 8 = 1
    // byte and a second is 22,050 bytes.
    ASSERT_EQ(sound_system_init(1, 16, 22050, 2, 16), 1);
    host::WaveFormat f;
    g_sound_primary->get_format(&f);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.bits_per_sample, 8);
    EXPECT_EQ(f.samples_per_sec, 22050u);
    EXPECT_EQ(f.block_align, 1);
    EXPECT_EQ(f.avg_bytes_per_sec, 22050u);
    EXPECT_EQ(g_speaker_config, host::DSSPEAKER_STEREO);
    EXPECT_EQ(sound_system_init(1, 16, 16000, 1, 16), 1);  // already started: nothing to do
    EXPECT_EQ(g_sound_voice_count, 16);
}

TEST_F(VoicesTest, StaticPlayRestartsAndLoopTwoPlaysOnce) {
    ASSERT_EQ(load_ramp(1, 100), 1);
    // Only a loop argument of 1 sets the loop bit here; 2 is not treated as true.
    ASSERT_EQ(voice_play(1, 2), 1);
    EXPECT_EQ(g_sound_voices[1].flags.load() & kVoiceLoop, 0u);
    std::vector<i16> out = host::sound_render(150);
    for (u32 k = 0; k < 100; ++k) ASSERT_EQ(out[k], ramp(k));
    for (u32 k = 100; k < 150; ++k) ASSERT_EQ(out[k], 0);
    EXPECT_EQ(voice_is_playing(1), 0);

    ASSERT_EQ(voice_play(1, 1), 1);  // loops
    out = host::sound_render(250);
    // Frame 249 of a 100-frame loop is 249 - 200 = 49.
    EXPECT_EQ(out[249], ramp(49));
    // Without the restart the next frame would be ramp(50). A streamed voice differs: playing it
    // again while it runs changes nothing.
    ASSERT_EQ(voice_play(1, 1), 1);  // playing: restarts from the beginning
    out = host::sound_render(3);
    EXPECT_EQ(out[0], ramp(0));
}

TEST_F(VoicesTest, StaticPauseKeepsThePositionAndStopRewinds) {
    ASSERT_EQ(load_ramp(1, 100), 1);
    voice_play(1, 0);
    host::sound_render(40);
    ASSERT_EQ(voice_pause(1), 1);
    // 40 frames of 2 bytes each. The silent frame rendered while paused does not move the
    // position, so play goes on at frame 40.
    EXPECT_EQ(position_of(1), 80u);
    EXPECT_EQ(host::sound_render(1)[0], 0);
    voice_play(1, 0);
    EXPECT_EQ(host::sound_render(1)[0], ramp(40));
    ASSERT_EQ(voice_stop(1), 1);
    EXPECT_EQ(position_of(1), 0u);
    EXPECT_EQ(voice_is_playing(1), 0);
}

TEST_F(VoicesTest, VolumeIsClampedAndLockedVoicesRefuse) {
    ASSERT_EQ(load_ramp(1, 10), 1);
    // Volumes are held to -10000..0, and a value outside is applied at the nearer end, not
    // refused.
    struct Case {
        i32 in, applied;
    } cases[] = {{500, 0}, {-20000, -10000}, {-2920, -2920}, {0, 0}, {-10000, -10000}};
    for (const Case& c : cases) {
        EXPECT_EQ(voice_set_volume(1, c.in), 1);
        EXPECT_EQ(volume_of(1), c.applied) << c.in;
    }
    ASSERT_EQ(load_ramp(2, 10, kLoadVolumeLocked), 1);
    // A locked voice reports 0 and keeps its volume of 0.
    EXPECT_EQ(voice_set_volume(2, -500), 0);
    EXPECT_EQ(volume_of(2), 0);
    EXPECT_EQ(voice_set_volume(3, 0), 0);    // empty
    EXPECT_EQ(voice_set_volume(128, 0), 0);  // outside the table
    EXPECT_EQ(voice_set_volume(-1, 0), 0);
}

TEST_F(VoicesTest, VolumeScalesTheMix) {
    // Constant samples keep the expected value the same wherever the loop stands.
    ASSERT_EQ(load_wav_voice(1, put("c.wav", tools::pcm16_wav(1, 16000, std::vector<i16>(50, 10000))).c_str(), 0, 0), 1);
    voice_play(1, 1);
    voice_set_volume(1, -600);  // −6 dB: about half
    // Volume is in hundredths of a decibel: 10000 × 10^(-600/2000) is about 5012, with 1 allowed
    // for rounding.
    EXPECT_NEAR(host::sound_render(1)[0], 5012, 1);
    voice_set_volume(1, -10000);
    EXPECT_EQ(host::sound_render(1)[0], 0);
}

TEST_F(VoicesTest, UnloadModes) {
    for (i32 v = 1; v <= 4; ++v) ASSERT_EQ(load_ramp(v, 10), 1);
    // 3 is not a known mode, so the call returns 0 and all four voices stay loaded.
    EXPECT_EQ(voice_unload_range(1, 4, 3), 0);
    for (i32 v = 1; v <= 4; ++v) EXPECT_NE(buffer_of(v), nullptr);
    EXPECT_EQ(voice_unload_range(2, 99, 0), 1);  // mode 0: only the first
    EXPECT_EQ(buffer_of(2), nullptr);
    EXPECT_NE(buffer_of(3), nullptr);
    EXPECT_EQ(voice_unload_range(3, 500, 1), 1);  // a range past the table stops at its end
    EXPECT_EQ(buffer_of(3), nullptr);
    EXPECT_EQ(buffer_of(4), nullptr);
    // A range wholly outside the table still returns 1 but unloads nothing; voice 1 is checked
    // afterwards.
    EXPECT_EQ(voice_unload_range(-5, -1, 1), 1);
    EXPECT_EQ(voice_unload_range(200, 0, 0), 1);
    EXPECT_NE(buffer_of(1), nullptr);
    // Mode 2 ignores the range: voice 1 goes although the arguments name only voice 0.
    EXPECT_EQ(voice_unload_range(0, 0, 2), 1);
    EXPECT_EQ(buffer_of(1), nullptr);
    EXPECT_EQ(load_ramp(1, 10), 1);  // an unloaded voice takes a new file
}

TEST_F(VoicesTest, IsPlayingChecksItsIndex) {
    EXPECT_EQ(voice_is_playing(-1), 0);
    EXPECT_EQ(voice_is_playing(128), 0);
    EXPECT_EQ(voice_is_playing(5), 0);
}

TEST_F(VoicesTest, SpeakerConfigFailureReappliesStereo) {
    EXPECT_EQ(sound_set_speaker_config(host::DSSPEAKER_MONO), 1);
    // The failure is used up by the mono request, so the stereo call that follows gets through.
    // The failed request is not logged, which leaves one mono and one stereo entry.
    host::sound_fail_next(host::SoundCall::set_speaker_config, host::DSERR_GENERIC);
    EXPECT_EQ(sound_set_speaker_config(host::DSSPEAKER_MONO), 0);
    EXPECT_EQ(host::sound_speaker_log(), (std::vector<u32>{host::DSSPEAKER_MONO, host::DSSPEAKER_STEREO}));
}

TEST_F(VoicesTest, LostBufferIsRestoredOnceOrTheVoiceDropped) {
    ASSERT_EQ(load_ramp(1, 100), 1);
    buffer_of(1)->test_mark_lost();
    EXPECT_EQ(voice_play(1, 0), 1);  // restored, then played
    EXPECT_EQ(voice_is_playing(1), 1);

    buffer_of(1)->test_mark_lost();
    // When the restore fails too, the voice is emptied: the call returns 0, the buffer is gone and
    // the flags are cleared.
    host::sound_fail_next(host::SoundCall::restore, host::DSERR_BUFFERLOST);
    EXPECT_EQ(voice_stop(1), 0);
    EXPECT_EQ(buffer_of(1), nullptr);
    EXPECT_EQ(g_sound_voices[1].flags.load(), 0u);

    // A stream whose restore fails is unloaded with its reader ended first.
    ASSERT_EQ(load_wav_voice(0, put("s.wav", tools::pcm16_wav(1, 16000, ramp_samples(5000))).c_str(), kLoadStreamed, 100), 1);
    ASSERT_EQ(voice_play(0, 1), 1);
    // The 100 ms buffer has halves of 800 frames, so 1,000 frames cross into the second half and a
    // refill has run. The reader is therefore up when the buffer is lost.
    host::sound_render(1000);
    buffer_of(0)->test_mark_lost();
    host::sound_fail_next(host::SoundCall::restore, host::DSERR_BUFFERLOST);
    EXPECT_EQ(voice_pause(0), 0);
    EXPECT_EQ(buffer_of(0), nullptr);
}

}  // namespace
