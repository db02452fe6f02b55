// The sound-effect driver against the sound-bank layer: what each channel
// last started (g_channel_voice) and the levels each voice was given.
#include <algorithm>
#include <array>
#include <set>

#include "data_fixture.h"
#include "game/runtime/heap.h"
#include "game/runtime/resource_sets.h"
#include "host/debug.h"
#include "tests/support/unplayable_wavs.h"

namespace {

class SoundEffects : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        for (i32 bank : {0, 1, 2, 3}) put_bank_samples(bank);
        se_bank0_load();
        se_bank_load_common();
        for (i32& v : g_channel_voice) v = -1;
    }
    static i32 channel_level(i32 channel) {
        const i32 voice = g_channel_voice[channel];
        return voice < 0 ? -1 : g_voice_levels->level(voice).last_left;
    }
};

// Bank 1: program 0 allocates (65/65), program 2 has channel 2, program 34
// is 127/127, program 55 loops on channel 20.
constexpr i32 kAllocated = 0, kFixed = 2, kLoud = 34, kLooping = 55;

// A sample the sound device cannot play is named as a damaged one is, and
// ends its bank's load there.
TEST_F(SoundEffects, ASampleTheDeviceCannotPlayIsNamed) {
    for (const test_support::UnplayableWav& w : test_support::unplayable_wavs()) {
        SCOPED_TRACE(w.name);
        put_bank_samples(4);
        put("vab/wav/01_selct_0002.wav", w.bytes);
        se_banks_close_keep0();
        data_file_errors_forget();
        host::notice_once_reset();
        debug_.clear();
        se_bank_load_samples(4);
        EXPECT_EQ(slot_samples(4), 2);
        EXPECT_EQ(debug_.count("WAV LOAD FAILED FILE: ./VAB/WAV/01_SELCT_0002.WAV\n"), 1) << debug_.text();
    }
}

TEST_F(SoundEffects, LevelsScaleByMasterAndVolume) {
    struct Case {
        i32 master_option, volume;  // volume -1: se_play_raw
        i16 level;
        i32 platform;
    } cases[] = {
        {100, -1, 16383, 119},  // 127 at full master: 16383, 16383 / 128 - 8
        {75, -1, 12287, 87},    // master 3072
        {100, 2048, 8191, 55},
        {100, 9999, 16383, 119},  // the volume is clamped to 4096
        {0, -1, 0, 0},
    };
    g_phase = -1;
    for (const Case& c : cases) {
        se_set_master_volume(c.master_option);
        se_voice_cache_reset();
        if (c.volume < 0)
            se_play_raw(1, kLoud);
        else
            se_play_volume(1, kLoud, c.volume);
        const i32 channel = g_se_voice_cache[0].channel;
        EXPECT_EQ(g_se_channel_levels[channel].left, c.level) << c.master_option << " " << c.volume;
        EXPECT_EQ(g_se_channel_levels[channel].right, c.level);
        EXPECT_EQ(channel_level(channel), c.platform);
    }
    EXPECT_EQ(g_se_master_volume, 0);
    se_set_master_volume(250);  // a damaged setting
    EXPECT_EQ(g_se_master_volume, 4096);
}

TEST_F(SoundEffects, MonoAveragesBothSides) {
    const SoundProgram uneven = {1, 0, 60, 0, 100, 20, 255};
    se_set_master_volume(100);
    SoundChannelLevels stereo = se_program_levels(uneven, -1);
    EXPECT_EQ(stereo.left, 100 * 16383 / 127);
    EXPECT_EQ(stereo.right, 20 * 16383 / 127);
    g_settings.flags = 0x04;
    SoundChannelLevels mono = se_program_levels(uneven, -1);
    EXPECT_EQ(mono.left, (stereo.left + stereo.right) / 2);
    EXPECT_EQ(mono.right, mono.left);
}

TEST_F(SoundEffects, TheSameProgramTwiceInAFrameTakesOneChannel) {
    se_play_raw(1, kAllocated);
    const i32 voice = g_channel_voice[6];
    ASSERT_GE(voice, 0);
    se_play_raw(1, kAllocated);
    EXPECT_EQ(g_se_round_robin, 7);
    EXPECT_EQ(g_channel_voice[7], -1);
    // After the cache reset of the next even frame a new channel is taken.
    se_voice_cache_reset();
    se_play_raw(1, kAllocated);
    EXPECT_EQ(g_channel_voice[7], voice);
    EXPECT_EQ(g_se_round_robin, 8);
}

TEST_F(SoundEffects, ChannelsGoRoundFrom6To19AndTheCacheHoldsFour) {
    for (u16 i = 0; i < 14; ++i) EXPECT_EQ(se_voice_alloc(1, i), 6 + i);
    EXPECT_EQ(se_voice_alloc(1, 14), 6);  // after 19 back to 6
    // Four entries: programs 11..14 are remembered, 10 is not.
    EXPECT_EQ(se_voice_alloc(1, 11), 17);
    EXPECT_EQ(se_voice_alloc(1, 10), 7);
}

TEST_F(SoundEffects, EffectsAreSilentOutsideAGame) {
    struct Case {
        i16 phase;
        u8 attract;
        bool raw, heard;
    } cases[] = {{0, 0, false, false}, {1, 0, false, false}, {0, 0, true, true}, {1, 1, false, true}, {-1, 0, false, true}};
    for (const Case& c : cases) {
        sound_channel_stop(6);
        g_channel_voice[6] = -1;
        se_voice_cache_reset();
        g_se_round_robin = 6;
        g_phase = c.phase;
        g_se_in_attract = c.attract;
        if (c.raw)
            se_play_raw(1, kAllocated);
        else
            se_play(1, kAllocated);
        EXPECT_EQ(g_channel_voice[6] >= 0, c.heard) << c.phase << " " << int(c.attract) << " " << c.raw;
    }
}

TEST_F(SoundEffects, FixedChannelsStopAndTakeNewVolumes) {
    g_phase = -1;
    se_play(1, kFixed);
    const i32 voice = g_channel_voice[2];
    ASSERT_GE(voice, 0);
    EXPECT_EQ(voice_is_playing(voice), 1);
    se_set_volume(1, kFixed, 2048);  // 45 / 127 of full, halved
    EXPECT_EQ(g_se_channel_levels[2].left, 45 * 16383 / 127 * 3072 / 4096 * 2048 / 4096);
    EXPECT_EQ(channel_level(2), g_se_channel_levels[2].left >> 7);
    EXPECT_EQ(voice_is_playing(voice), 1);
    se_stop(1, kAllocated);  // allocated: nothing
    EXPECT_EQ(voice_is_playing(voice), 1);
    se_stop(1, kFixed);
    EXPECT_EQ(voice_is_playing(voice), 0);
    EXPECT_EQ(se_lookup(1, 64, nullptr), nullptr);
    EXPECT_EQ(se_lookup(24, 0, nullptr), nullptr);
    EXPECT_EQ(se_lookup(5, 0, nullptr), nullptr);  // not loaded
}

TEST_F(SoundEffects, PauseScalesTheLoopingChannelsAndResumeRestores) {
    se_set_master_volume(100);
    se_play_raw(1, kLooping);  // 90/90 on channel 20
    const i32 voice = g_channel_voice[20];
    ASSERT_GE(voice, 0);
    EXPECT_EQ(g_sound_voices[voice].flags.load() & kVoiceLoop, kVoiceLoop);
    const i16 level = g_se_channel_levels[20].left;
    se_pause_voices(1024);
    EXPECT_EQ(channel_level(20), (level / 4) >> 7);
    se_pause_voices(0);
    EXPECT_EQ(channel_level(20), 0);
    se_resume_voices();
    EXPECT_EQ(channel_level(20), level >> 7);
}

TEST_F(SoundEffects, BanksLoadTheirSamplesAndCloseByGroup) {
    EXPECT_EQ(slot_samples(1), 48);
    EXPECT_EQ(g_se_bank_count, 4);
    // A missing sample file ends that bank's load.
    put_bank_samples(10, 5);
    put_words("vab/10_boss1.vab", {0x10, 0});
    u32* header = se_bank_load(10);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header[0], 0x10u);
    mem_free(header);
    EXPECT_EQ(slot_samples(10), 5);
    EXPECT_EQ(debug_.count("WAV LOAD FAILED FILE: ./VAB/WAV/10_BOSS1_0005.WAV\n"), 1) << debug_.text();
    // A damaged one too, named once for its bank.
    put_bank_samples(4);
    put("vab/wav/01_selct_0002.wav", std::vector<u8>(64, 0));
    se_bank_load_samples(4);
    EXPECT_EQ(slot_samples(4), 2);
    se_banks_close_keep0();
    se_bank_load_samples(4);
    EXPECT_EQ(debug_.count("WAV LOAD FAILED FILE: ./VAB/WAV/01_SELCT_0002.WAV\n"), 1) << debug_.text();
    // Sound files that are whole but find no free voice: no fault of theirs.
    put_bank_samples(4);
    se_banks_close_keep0();
    debug_.clear();
    const auto voices = std::to_array(g_bank_voice_used);
    std::fill(std::begin(g_bank_voice_used), std::end(g_bank_voice_used), 1);
    data_file_errors_forget();
    host::notice_once_reset();  // told anew, as in a run of its own
    se_bank_load_samples(4);
    std::copy(voices.begin(), voices.end(), g_bank_voice_used);
    EXPECT_EQ(slot_samples(4), 0);
    EXPECT_EQ(debug_.count("WAV LOAD FAILED"), 0) << debug_.text();
    se_bank_load_common();
    se_banks_close_keep_0_4();
    se_bank_load_samples(4);
    se_banks_close_keep_0_4();
    EXPECT_EQ(g_se_bank_count, 2);
    EXPECT_EQ(g_se_bank_handles[1], -1);
    EXPECT_EQ(g_se_bank_handles[10], -1);
    se_bank_load_common();
    se_banks_close_keep_common();
    EXPECT_EQ(g_se_bank_count, 4);
    EXPECT_EQ(g_se_bank_handles[4], -1);
    se_banks_close_keep0();
    EXPECT_EQ(g_se_bank_count, 1);
    EXPECT_GE(g_se_bank_handles[0], 0);
    // A missing header file: its message, and no block.
    EXPECT_EQ(se_bank_load(11), nullptr);
    EXPECT_EQ(debug_.count("PC-FILE OPEN ERROR ./VAB/11_R2_GE.VAB"), 1);
}

// Start-up reads the sample files ahead of the banks' loads: its list names
// every file a load opens, spelt as the load spells it, each once, in bank
// order.
TEST_F(SoundEffects, TheStartUpListNamesEachSampleFileOnceInBankOrder) {
    const std::vector<std::string> files = se_sample_files();
    std::size_t total = 0;
    for (i32 bank = 0; bank < i32(kSoundBankCount); ++bank) total += se_bank_sample_count(bank);
    EXPECT_EQ(files.size(), total);
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), files.size());
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front(), se_sample_file(0, 0));
    const i32 last = i32(kSoundBankCount) - 1;
    EXPECT_EQ(files.back(), se_sample_file(last, i32(se_bank_sample_count(last)) - 1));
    EXPECT_EQ(se_sample_file(10, 5), ".\\" + std::string(g_sound_bank_names[10]) + "_0005.wav");
}

TEST_F(SoundEffects, AFullSlotTableRefusesTheLoad) {
    for (i32 bank = 4; bank < 17; ++bank) se_bank_load_samples(bank);  // slots for banks 0..16
    EXPECT_EQ(g_se_bank_count, 17);
    se_bank_load_samples(17);
    EXPECT_EQ(g_se_bank_handles[17], -1);
    EXPECT_EQ(g_se_bank_count, 17);
}

TEST_F(SoundEffects, SetBanksKeepTheirHeaderAndLoadSamples) {
    put_bank_samples(5);
    put_words("vab/02_selvo.vab", {0x10, 3, 1, 2, 3, 0xEE, 0xEE});
    put_words("prg/prg1.bin", {0xB0});
    const u16 set[] = {kSetBank | 5, kSetWhole | 37, 0};
    resource_set_load(set);
    EXPECT_EQ(slot_samples(5), 7);
    EXPECT_EQ(g_resource_files[244].data.get(), resource_area_start());
    EXPECT_EQ(g_resource_files[37].data.get(), resource_area_start() + 5);  // 8 + 4 x 3 bytes kept
    // A header whose count runs past its file keeps the file only.
    put_words("vab/02_selvo.vab", {0x10, 1000, 1});
    resource_set_load(set);
    EXPECT_EQ(g_resource_files[37].data.get(), resource_area_start() + 3);
}

TEST_F(SoundEffects, TheSoundTestWalksTheBanksInOrder) {
    put_bank_samples(5);
    put_words("vab/02_selvo.vab", {0x10, 0});
    // n = 1 is bank 0 program 0; bank 0 has 2 programs, bank 1 64, bank 2 6,
    // bank 3 16, bank 4 9: n = 98 is bank 5 program 0.
    sound_test_play(3);
    EXPECT_EQ(g_sound_test_bank, 1);
    EXPECT_GE(g_channel_voice[6], 0);
    sound_test_play(98);
    EXPECT_EQ(g_sound_test_bank, 5);
    EXPECT_GE(g_se_bank_handles[5], 0);
    EXPECT_EQ(g_se_bank_handles[1], -1);
    EXPECT_TRUE(g_sound_test_header);
    EXPECT_EQ(g_sound_test_header.get()[1], 0u);
    sound_test_play(3);
    EXPECT_FALSE(g_sound_test_header);
    EXPECT_EQ(g_se_bank_handles[5], -1);
    sound_test_release();
    EXPECT_EQ(g_se_bank_handles[1], -1);
    sound_test_play(10000);  // past the last bank: nothing
    EXPECT_EQ(g_sound_test_bank, -1);
}

TEST(MusicVolume, AttenuationByOptionValue) {
    struct Case {
        i32 option;
        u32 attenuation;
    } cases[] = {{0, 10000}, {1, 3000}, {2, 2960}, {74, 80}, {75, 40}, {76, 0}, {100, 0}, {200, 0}};
    for (const Case& c : cases) {
        const u32 level = u32(std::min(c.option, 100) * 32767 / 100);
        EXPECT_EQ(bgm_attenuation(level), c.attenuation) << c.option;
    }
}

}  // namespace
