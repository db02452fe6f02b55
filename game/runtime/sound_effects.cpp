/*
 * Turns requests for a bank and program number into playback on 24 channels, and keeps the banks'
 * samples loaded. A play request looks the program up, takes its fixed channel or one from a
 * shared pool, computes left and right levels, records them and hands the sample to the sound-bank
 * layer. The recorded levels are what pausing scales and resuming restores. se_system_init has to
 * run before the first bank load, because it marks the bank handles as empty. The sound test at
 * the end addresses all programs by one running number and swaps banks as it goes.
 */
#include "game/runtime/sound_effects.h"

#include <algorithm>
#include <cstdio>

#include "game/runtime/music_queue.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/records.h"
#include "platform/audio/sound_bank.h"
#include "platform/audio/wav_load.h"
#include "platform/cd/cd_audio.h"

i16 g_se_bank_handles[kSoundBankCount];
u16 g_se_bank_count = 0;
u16 g_se_master_volume = 4096;
u16 g_bgm_music_volume = 0;
SoundChannelLevels g_se_channel_levels[kSoundChannelCount];
SoundVoiceCacheEntry g_se_voice_cache[kVoiceCacheSize];
u16 g_se_voice_cache_cursor = 0;
u16 g_se_round_robin = 6;
i32 g_sound_test_bank = -1;
Ptr32<u32> g_sound_test_header;

namespace {

constexpr u16 kFirstRoundRobin = 6;
constexpr u16 kLastRoundRobin = 19;
constexpr u16 kLastChannel = 23;
constexpr u8 kLoopingChannels[] = {20, 21, 22, 23, 3, 5};
constexpr i32 kFullVolume = 4096;

}  // namespace

// Scales each side by the master volume and then, unless volume is negative, by volume / 4096.
// Level 127 at master 3072 gives 12287, and volume 2048 halves that to 6143.
SoundChannelLevels se_program_levels(const SoundProgram& p, i32 volume) {
    auto side = [&](i32 level) {
        i32 v = level * 16383 / 127 * g_se_master_volume / 4096;
        if (volume >= 0) v = v * volume / 4096;
        return v;
    };
    i32 left = side(p.left), right = side(p.right);
    if (g_settings.flags & kSettingsMono) left = right = (left + right) / 2;
    return {i16(left), i16(right)};
}

namespace {

// The sound-bank layer's level for a side: 16383 plays at 119.
i32 platform_level(i32 level) {
    // Level 12287 becomes 95 - 8 = 87; levels below 1152 come out as 0.
    const i32 v = level / 128 - 8;
    return v > 0 ? v : 0;
}

void play(i32 bank, i32 program, i32 volume) {
    i16 handle = -1;
    const SoundProgram* p = se_lookup(bank, program, &handle);
    if (!p) return;
    // A channel number above 23 marks a program without a channel of its own, which shares
    // channels 6 to 19.
    const u16 channel = p->channel <= kLastChannel ? p->channel : se_voice_alloc(bank, program);
    const SoundChannelLevels levels = se_program_levels(*p, volume);
    g_se_channel_levels[channel] = levels;
    sound_bank_play(channel, handle, p->sample, p->reserved0, p->note, p->reserved1,
                    platform_level(levels.left), platform_level(levels.right));
}

bool sounds_allowed() { return g_phase < 0 || g_se_in_attract; }

// Claims a slot and loads the bank's samples 0 .. m - 1 (m = the largest
// sample number of its programs), stopping at the first that fails; a
// file that is missing, damaged or of a format the sound device cannot play
// is named on the error frame (once for the bank: sound_file_error). A bank
// that is loaded already is left as it is: claiming a second slot would
// orphan the first handle, whose voices no close could reach any more, and
// reload every sample. A full slot table refuses the load.
void load_bank(i32 bank) {
    if (u32(bank) >= kSoundBankCount || g_se_bank_handles[bank] >= 0) return;
    const i16 slot = sound_bank_alloc();
    if (slot < 0) return;
    // The handle is stored before the samples load, so after a failed sample the bank still counts
    // as loaded, with the samples read so far.
    g_se_bank_handles[bank] = slot;
    ++g_se_bank_count;
    const i32 samples = i32(se_bank_sample_count(bank));
    for (i32 k = 0; k < samples; ++k) {
        std::string name = se_sample_file(bank, k);
        if (sound_bank_load_sample(name.c_str(), slot) != 0) {
            // A sound system that is down or out of voices is no fault of the file.
            if (!wav_file_sound(name.c_str())) {
                std::replace(name.begin(), name.end(), '\\', '/');  // shown as the loader shows paths
                sound_file_error(g_sound_banks[bank].file_id, kWavLoadFailedMessage, name.c_str());
            }
            break;
        }
    }
}

// Leaves g_se_bank_count alone; close_banks_except recounts afterwards.
void close_bank(i32 bank) {
    if (g_se_bank_handles[bank] < 0) return;
    sound_bank_close(g_se_bank_handles[bank]);
    g_se_bank_handles[bank] = -1;
}

// Closes every bank but the kept ones and counts the loaded banks.
template <class Keep>
void close_banks_except(Keep keep) {
    u16 count = 0;
    for (i32 bank = 0; bank < i32(kSoundBankCount); ++bank) {
        if (!keep(bank)) close_bank(bank);
        if (g_se_bank_handles[bank] >= 0) ++count;
    }
    g_se_bank_count = count;
}

}  // namespace

// The largest sample number serves as the count: 5 means files 0 to 4. The bank number is not
// checked, so callers pass a valid one.
u32 se_bank_sample_count(i32 bank) {
    const SoundBankEntry& entry = g_sound_banks[bank];
    u32 samples = 0;
    for (i32 i = 0; i < entry.program_count; ++i) samples = std::max<u32>(samples, entry.programs[i].sample);
    return samples;
}

std::string se_sample_file(i32 bank, i32 k) {
    char name[96];
    std::snprintf(name, sizeof name, "%s\\%s_%04d.wav", ".", g_sound_bank_names[bank], k);
    return name;
}

std::vector<std::string> se_sample_files() {
    std::vector<std::string> files;
    for (i32 bank = 0; bank < i32(kSoundBankCount); ++bank) {
        const i32 samples = i32(se_bank_sample_count(bank));
        for (i32 k = 0; k < samples; ++k) files.push_back(se_sample_file(bank, k));
    }
    return files;
}

// Returns null for a bank out of range or not loaded and for an unknown program; handle is then
// left untouched. The unsigned cast also rejects negative banks before the table is indexed.
const SoundProgram* se_lookup(i32 bank, i32 program, i16* handle) {
    if (u32(bank) >= kSoundBankCount) return nullptr;
    const SoundBankEntry& entry = g_sound_banks[bank];
    if (g_se_bank_handles[bank] < 0 || program < 0 || program >= entry.program_count) return nullptr;
    if (handle) *handle = g_se_bank_handles[bank];
    return &entry.programs[program];
}

SoundRequestHook g_se_request_hook = nullptr;

void se_play(i32 bank, i32 program) {
    // The hook runs before the phase check, so it also sees requests that stay silent.
    if (g_se_request_hook) g_se_request_hook(bank, program, SoundRequest::kPlay);
    if (sounds_allowed()) play(bank, program, -1);
}

void se_play_volume(i32 bank, i32 program, i32 volume) {
    if (g_se_request_hook) g_se_request_hook(bank, program, SoundRequest::kPlay);
    if (sounds_allowed()) play(bank, program, std::clamp(volume, 0, kFullVolume));
}

void se_play_raw(i32 bank, i32 program) { play(bank, program, -1); }

void se_stop(i32 bank, i32 program) {
    if (g_se_request_hook) g_se_request_hook(bank, program, SoundRequest::kStop);
    const SoundProgram* p = se_lookup(bank, program, nullptr);
    // Only programs with a fixed channel can be stopped; for pooled ones this does nothing.
    if (p && p->channel <= kLastChannel) sound_channel_stop(p->channel);
}

SoundVolumeHook g_se_volume_hook = nullptr;

void se_set_volume(i32 bank, i32 program, i32 volume) {
    if (g_se_volume_hook) g_se_volume_hook(bank, program, volume);
    const SoundProgram* p = se_lookup(bank, program, nullptr);
    if (!p || p->channel > kLastChannel) return;
    // These levels go to the channel on the 0..16383 scale; only play converts them with
    // platform_level.
    const SoundChannelLevels levels = se_program_levels(*p, std::clamp(volume, 0, kFullVolume));
    g_se_channel_levels[p->channel] = levels;
    sound_channel_set_volume(p->channel, levels.left, levels.right);
}

// Gives a repeated effect the channel it had before while its key is cached; program 2 of bank 4
// has key 0x0204. A miss overwrites the oldest entry and takes the next channel, going from 19
// back to 6. A hit does not renew an entry's age.
u16 se_voice_alloc(i32 bank, i32 program) {
    const u16 key = u16((program << 8) | bank);
    for (const SoundVoiceCacheEntry& e : g_se_voice_cache)
        if (e.key == key) return e.channel;
    const u16 channel = g_se_round_robin;
    g_se_voice_cache[g_se_voice_cache_cursor] = {key, channel};
    g_se_voice_cache_cursor = u16((g_se_voice_cache_cursor + 1) % kVoiceCacheSize);
    g_se_round_robin = channel >= kLastRoundRobin ? kFirstRoundRobin : u16(channel + 1);
    return channel;
}

void se_voice_cache_reset() {
    // Zeroed entries would match program 0 of bank 0 and send it to channel 0, hence the 0xFFFF
    // key.
    for (SoundVoiceCacheEntry& e : g_se_voice_cache) e = {0xFFFF, kFirstRoundRobin};
    g_se_voice_cache_cursor = 0;
}

void se_stop_all() {
    for (i32 c = 0; c <= kLastChannel; ++c) sound_channel_stop(c);
}

void se_stop_voices_1_23() {
    for (i32 c = 1; c <= kLastChannel; ++c) sound_channel_stop(c);
}

// Scales the recorded levels without changing them, so repeated calls do not compound and
// se_resume_voices can restore the originals.
void se_pause_voices(i32 scale) {
    scale = std::clamp(scale, 0, kFullVolume);
    for (u8 c : kLoopingChannels) {
        const SoundChannelLevels& l = g_se_channel_levels[c];
        sound_channel_set_volume(c, l.left * scale / 4096, l.right * scale / 4096);
    }
}

void se_resume_voices() {
    for (u8 c : kLoopingChannels) sound_channel_set_volume(c, g_se_channel_levels[c].left, g_se_channel_levels[c].right);
}

// A setting of 75 gives 3072. Channels already sounding keep their levels until they are next
// computed.
void se_set_master_volume(i32 v) { g_se_master_volume = u16(std::clamp(v, 0, 100) * 4096 / 100); }

// Maps a level of 0..32767 to an attenuation, where 0 is loudest. Setting 50 arrives as 16383,
// which truncates to 49 percent and gives (75 - 49) * 40 = 1040. The smallest nonzero levels give
// 3000, while level 0 jumps to 10000.
u32 bgm_attenuation(u32 level) {
    if (level == 0) return 10000;
    return u32(std::clamp((75 - i32(level * 100 / 32767)) * 40, 0, 10000));
}

void bgm_set_volume(i32 v) {
    g_bgm_music_volume = u16(std::clamp(v, 0, 100) * 32767 / 100);
    bgm_command_push(kBgmSetVolume, bgm_attenuation(g_bgm_music_volume));
}

void sound_set_mono(i32 flag) {
    if (flag)
        speaker_set_mono();
    else
        speaker_set_stereo();
}

void se_system_init() {
    sound_bank_init(16000, 1, 16);
    for (u8 c : kLoopingChannels) sound_channel_set_loop(c);
    // Handle 0 counts as a loaded bank, so the zero-initialised table has to become -1 or
    // load_bank would skip every bank.
    for (i16& h : g_se_bank_handles) h = -1;
    g_se_bank_count = 0;
    for (SoundChannelLevels& l : g_se_channel_levels) l = {0, 0};
    se_voice_cache_reset();
    g_se_round_robin = kFirstRoundRobin;
    // The console's mixing record at full master volume; it leaves the CD
    // volume alone.
    SoundAttributes attributes;
    attributes.mask = 0x3;
    attributes.master_left = attributes.master_right = 0x3FFF;
    cd_audio_set_volume(attributes);
    se_set_master_volume(g_settings.se_volume);
    bgm_set_volume(g_settings.bgm_volume);
    sound_set_mono(0);
}

void se_bank0_load() { load_bank(0); }

void se_bank_load_common() {
    for (i32 bank = 1; bank <= 3; ++bank) load_bank(bank);
}

u32* se_bank_load(i32 bank) {
    if (u32(bank) >= kSoundBankCount) return nullptr;
    // The header file is loaded on each call, even if the bank's samples are already present; the
    // sound test frees its header with mem_free.
    u32* header = resource_load(g_sound_banks[bank].file_id);
    load_bank(bank);
    return header;
}

void se_bank_load_samples(i32 bank) { load_bank(bank); }

void se_banks_close_keep0() {
    close_banks_except([](i32 bank) { return bank == 0; });
}

void se_banks_close_keep_common() {
    close_banks_except([](i32 bank) { return bank <= 3; });
}

void se_banks_close_keep_0_4() {
    close_banks_except([](i32 bank) { return bank == 0 || bank == 4; });
}

void sound_shutdown() { sound_bank_shutdown(); }

// Numbers start at 1 and run on through the banks. If bank 0 had 10 programs, n = 12 would be
// program 1 of bank 1.
void sound_test_play(i32 n) {
    if (n < 1) return;
    i32 program = n - 1;
    i32 bank = 0;
    while (bank < i32(kSoundBankCount) && program >= g_sound_banks[bank].program_count)
        program -= g_sound_banks[bank++].program_count;
    if (bank >= i32(kSoundBankCount)) return;
    if (bank != g_sound_test_bank) {
        // Release comes first because it closes the previous bank and resets g_sound_test_bank,
        // which is set again after the load.
        sound_test_release();
        // Banks 1 to 3 load as a group without a header. Banks 0 and 4 survive the release, so
        // they are expected to be loaded already.
        if (bank >= 1 && bank <= 3)
            se_bank_load_common();
        else if (bank != 0 && bank != 4)
            g_sound_test_header = se_bank_load(bank);
        g_sound_test_bank = bank;
    }
    se_play_raw(bank, program);
}

void sound_test_reset() {
    se_stop_all();
    se_banks_close_keep_0_4();
    // Makes the next sound_test_play go through the load path again.
    g_sound_test_bank = -1;
}

void sound_test_stop() { se_stop_all(); }

void sound_test_release() {
    se_stop_all();
    se_banks_close_keep_0_4();
    if (g_sound_test_header) mem_free(g_sound_test_header.get());
    // Clearing the pointer keeps a second release from freeing the header twice.
    g_sound_test_header = nullptr;
    // The bank is closed now: the next play loads it again.
    g_sound_test_bank = -1;
}
