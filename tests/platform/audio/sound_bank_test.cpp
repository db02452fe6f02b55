/*
 * Drives the sound bank end to end on the host sound device: a slot is allocated, loaded samples
 * take voices from 1 up, and a channel then plays a sample by its number within the slot. The
 * checks read the shared tables (slots, voice use, channel to voice) as well as the return values,
 * since a call can report success and still leave a table wrong. SetUp initialises the bank for
 * each test, which lets the tests write voice numbers as constants. Levels, speaker mode and
 * shutdown are checked through the same globals.
 */
#include "platform/audio/sound_bank.h"

#include "host/debug.h"
#include "platform/audio/music_system.h"

#include "audio_fixture.h"

namespace {

class SoundBankTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // Same format as the sample made next: 16,000 Hz, one channel, 16 bits.
        sound_bank_init(16000, 1, 16);
        sample_ = put("s.wav", tools::pcm16_wav(1, 16000, ramp_samples(64)));
    }
    void TearDown() override {
        // The shutdown test has already done this by the time TearDown runs, so a repeated call
        // must be accepted.
        sound_bank_shutdown();
        AudioTest::TearDown();
    }
    static i32 volume_of(i32 voice) {
        // Starts at 1, above the volume ceiling of 0, so a read that fails cannot pass for full
        // volume.
        i32 v = 1;
        g_sound_voices[voice].buffer->get_volume(&v);
        return v;
    }
    // A slot with n samples loaded.
    i16 bank_with(int n) {
        i16 slot = sound_bank_alloc();
        // EXPECT, not ASSERT: a gtest ASSERT leaves the function with a plain return, which does
        // not compile where an i16 is returned.
        for (int i = 0; i < n; ++i) EXPECT_EQ(sound_bank_load_sample(sample_.c_str(), slot), 0);
        return slot;
    }
    std::string sample_;
};

TEST_F(SoundBankTest, LevelsClampSkipRepeatsAndOnlyTheLeftCounts) {
    i16 slot = bank_with(1);
    const i32 voice = g_bank_slots[slot].voices[0];
    // 200 is cut to 127 and -5 raised to 0 before the pair is remembered.
    EXPECT_EQ(g_voice_levels->set_levels(voice, 200, -5), 0);
    EXPECT_EQ(g_voice_levels->level(voice).last_left, 127);
    EXPECT_EQ(g_voice_levels->level(voice).last_right, 0);
    EXPECT_EQ(volume_of(voice), 0);
    // Goes around the level table and leaves -5000 as a marker: if the repeated set_levels reached
    // the voice, the volume would go back to 0.
    voice_set_volume(voice, -5000);
    EXPECT_EQ(g_voice_levels->set_levels(voice, 200, -5), 0);  // unchanged: the voice is not touched
    EXPECT_EQ(volume_of(voice), -5000);
    // With the remembered pair dropped, the same levels count as new and reach the voice again.
    g_voice_levels->forget_levels(voice);
    EXPECT_EQ(g_voice_levels->set_levels(voice, 200, -5), 0);
    EXPECT_EQ(volume_of(voice), 0);

    // Left 0 is silence. The other points fit -3000 + 80 × left, capped at 0: 1 gives -2920, 37
    // gives -40, and 38 would give 40, so it becomes 0.
    struct Case {
        i32 left, right, volume;
    } cases[] = {{0, 127, -10000}, {1, 0, -2920}, {37, 37, -40}, {38, 0, 0}, {127, 127, 0}, {64, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(g_voice_levels->set_levels(voice, c.left, c.right), 0);
        EXPECT_EQ(volume_of(voice), c.volume) << c.left;
    }
    EXPECT_EQ(g_voice_levels->set_levels(-1, 10, 10), 0);   // no voice
    EXPECT_EQ(g_voice_levels->set_levels(90, 10, 10), 4);   // an empty voice
}

TEST_F(SoundBankTest, ConsoleVolumeWordsBecomeLevels) {
    i16 slot = bank_with(1);
    ASSERT_EQ(sound_bank_play(7, slot, 1, 0, 0, 0, 10, 10), 7);
    const i32 voice = g_channel_voice[7];
    // The level is the word divided by 128: 0x2000 gives 64, and 0x007F falls short of one step
    // and gives 0. The top bit does not count, so 0x8000 gives 0, not 256 cut to 127.
    struct Case {
        i32 left, right;
        i16 level_left, level_right;
    } cases[] = {{0x3FFF, 0x2000, 127, 64}, {0x0080, 0x007F, 1, 0}, {0x8000, 0x7FFF, 0, 127}};
    for (const Case& c : cases) {
        EXPECT_EQ(sound_channel_set_volume(7, c.left, c.right), 0);
        EXPECT_EQ(g_voice_levels->level(voice).last_left, c.level_left) << c.left;
        EXPECT_EQ(g_voice_levels->level(voice).last_right, c.level_right) << c.left;
    }
    EXPECT_EQ(sound_channel_set_volume(25, 0x3FFF, 0x3FFF), -1);
}

TEST_F(SoundBankTest, ABankOf48SamplesUsesAndFrees48Voices) {
    i16 slot = bank_with(48);
    EXPECT_EQ(g_bank_slots[slot].sample_count, 48);
    ASSERT_EQ(g_bank_slots[slot].voices.size(), 48u);
    for (int i = 0; i < 48; ++i) {
        // Voices are handed out in order from 1, so entry i holds voice i + 1.
        EXPECT_EQ(g_bank_slots[slot].voices[i], i + 1);
        EXPECT_EQ(g_bank_voice_used[i + 1], 1);
    }
    sound_bank_close(slot);
    EXPECT_EQ(g_bank_slots[slot].in_use, 0);
    EXPECT_EQ(g_bank_slots[slot].sample_count, 0);
    for (int v = 0; v < kBankVoices; ++v) EXPECT_EQ(g_bank_voice_used[v], 0);
    for (int v = 1; v <= 48; ++v) EXPECT_EQ(g_sound_voices[v].buffer, nullptr);
    EXPECT_EQ(sound_bank_alloc(), slot);  // reused once closed
}

TEST_F(SoundBankTest, PlayLoopsOnLoopChannelsAndRefusesBadSamples) {
    i16 slot = bank_with(2);
    // Looping belongs to the channel, not the sample: channel 3 loops its voice, while channel 6,
    // never set, plays its voice once.
    sound_channel_set_loop(3);
    EXPECT_EQ(sound_bank_play(3, slot, 2, 0, 0, 0, 100, 100), 3);
    EXPECT_EQ(g_channel_voice[3], 2);
    EXPECT_NE(g_sound_voices[2].flags.load() & kVoiceLoop, 0u);
    EXPECT_EQ(voice_is_playing(2), 1);
    EXPECT_EQ(sound_bank_play(6, slot, 1, 0, 0, 0, 100, 100), 6);
    EXPECT_EQ(g_sound_voices[1].flags.load() & kVoiceLoop, 0u);
    EXPECT_EQ(sound_channel_stop(3), 0);
    EXPECT_EQ(voice_is_playing(2), 0);

    // Samples count from 1, so with two loaded both 0 and 3 are out of range. A refused play
    // leaves the channel without a voice.
    for (i32 sample : {0, 3, -1}) EXPECT_EQ(sound_bank_play(8, slot, sample, 0, 0, 0, 100, 100), -1) << sample;
    EXPECT_EQ(g_channel_voice[8], -1);
    EXPECT_EQ(sound_bank_play(25, slot, 1, 0, 0, 0, 100, 100), -1);
}

TEST_F(SoundBankTest, SlotsRunOutAndInvalidSlotsAreIgnored) {
    for (int i = 0; i < kBankSlots; ++i) EXPECT_EQ(sound_bank_alloc(), i);
    EXPECT_EQ(sound_bank_alloc(), -1);
    EXPECT_EQ(sound_bank_load_sample(sample_.c_str(), -1), -1);
    EXPECT_EQ(sound_bank_load_sample(sample_.c_str(), kBankSlots), -1);
    EXPECT_EQ(sound_bank_play(0, -1, 1, 0, 0, 0, 100, 100), -1);
    // Indexes just outside either end of the slot table must change nothing.
    sound_bank_close(-1);
    sound_bank_close(kBankSlots);
    for (int v = 0; v < kBankVoices; ++v) EXPECT_EQ(g_bank_voice_used[v], 0);
    sound_bank_close(4);
    EXPECT_EQ(sound_bank_load_sample(sample_.c_str(), 4), -1);  // a free slot takes no samples
}

TEST_F(SoundBankTest, SamplesNeverTakeTheMusicVoice) {
    // The stream takes voice 0 before the bank fills up, so a sample straying onto it would show
    // in the flags checked below.
    ASSERT_EQ(load_wav_voice(0, put("m.wav", tools::pcm16_wav(1, 16000, ramp_samples(8000))).c_str(), kLoadStreamed, 100), 1);
    i16 slot = bank_with(126);
    EXPECT_EQ(g_bank_slots[slot].sample_count, 126);
    EXPECT_EQ(sound_bank_load_sample(sample_.c_str(), slot), -1);
    EXPECT_EQ(g_bank_slots[slot].sample_count, 126);
    EXPECT_NE(g_sound_voices[0].flags.load() & kVoiceStreamed, 0u);
    EXPECT_EQ(sound_bank_load_sample((dir_ + "/missing.wav").c_str(), sound_bank_alloc()), -1);
}

TEST_F(SoundBankTest, SpeakerSwitchesOnlyWhenTheModeChanges) {
    speaker_set_stereo();
    speaker_set_stereo();
    EXPECT_EQ(host::sound_speaker_log(), std::vector<u32>{host::DSSPEAKER_STEREO});
    EXPECT_EQ(g_speaker_mode, 1);
    host::DebugCapture cap;
    // Only one call fails. The mode must stay 1 after it, or the second speaker_set_mono would be
    // skipped as a repeat and never reach the device.
    host::sound_fail_next(host::SoundCall::set_speaker_config, host::DSERR_GENERIC);
    speaker_set_mono();
    EXPECT_TRUE(cap.contains("■モノラル設定に失敗\n"));
    EXPECT_EQ(g_speaker_mode, 1);
    speaker_set_mono();
    EXPECT_EQ(g_speaker_mode, 2);
}

TEST_F(SoundBankTest, EveryCallIsANoOpAfterShutdown) {
    i16 slot = bank_with(3);
    sound_bank_play(2, slot, 1, 0, 0, 0, 100, 100);
    sound_bank_shutdown();
    EXPECT_EQ(g_voice_levels, nullptr);
    EXPECT_EQ(g_music_system, nullptr);
    EXPECT_EQ(g_sound_state.load(), 0u);  // the sound system went down with the level table
    EXPECT_EQ(sound_bank_alloc(), -1);
    EXPECT_EQ(sound_bank_load_sample(sample_.c_str(), slot), -1);
    EXPECT_EQ(sound_bank_play(2, slot, 1, 0, 0, 0, 100, 100), -1);
    // Closing and stopping stay quiet with the tables gone: stop still returns 0, where alloc,
    // load, play and set_volume return -1.
    sound_bank_close(slot);
    EXPECT_EQ(sound_channel_stop(2), 0);
    EXPECT_EQ(sound_channel_set_volume(2, 100, 100), -1);
    speaker_set_mono();
    sound_bank_shutdown();  // twice is harmless
}

TEST_F(SoundBankTest, InitBuildsTheMusicSystemOnTheSoundDevice) {
    ASSERT_NE(g_music_system, nullptr);
    EXPECT_EQ(g_music_system->device, sound_get_device());
    EXPECT_NE(g_music_system->port, nullptr);
    EXPECT_NE(g_music_system->performances[2].performance, nullptr);
}

}  // namespace
