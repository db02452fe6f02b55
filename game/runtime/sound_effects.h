// The sound-effect driver: the game plays an effect by (bank, program). The
// driver maps the pair to a sample of a loaded sound bank and to one of 24
// channels, scales the program's levels by the master volume (folded to mono
// when the option asks for it) and hands the result to the sound-bank layer,
// which plays one WAV file per sample. It also loads and closes banks, sets
// the master and music volumes and serves the option mode's sound test.
//
// Channels: 6..19 are handed out round-robin to programs without a fixed
// channel; 3, 5 and 20..23 loop and are the ones paused and resumed; the
// others serve only as fixed channels of programs. A four-entry cache makes
// the same program within the cache's life (two frames: the game frame
// resets it on every second frame) take the same channel, so it cuts itself
// off instead of stacking.
#pragma once
#include <string>
#include <vector>
#include "host/ptr32.h"
#include "host/types.h"

// What the error frame says of a bank's sample that cannot be loaded
// (missing, damaged or of a format the sound device cannot play), naming it.
inline constexpr const char* kWavLoadFailedMessage = "WAV LOAD FAILED";

inline constexpr u32 kSoundBankCount = 24;
inline constexpr u32 kSoundChannelCount = 24;
inline constexpr u8 kAllocateChannel = 255;

struct SoundProgram {
    u8 sample;     // 1-based: sample k is file index k - 1
    u8 reserved0;
    u8 note;       // 60 for most; the platform layer ignores it
    u8 reserved1;
    u8 left;       // 0..127
    u8 right;      // 0..127
    u8 channel;    // fixed channel 0..23, or kAllocateChannel
};
static_assert(sizeof(SoundProgram) == 7);

struct SoundBankEntry {
    i16 file_id;        // the bank's header file (239..262)
    i16 program_count;
    Ptr32<const SoundProgram> programs;
};
static_assert(sizeof(SoundBankEntry) == 8);

extern const SoundBankEntry g_sound_banks[kSoundBankCount];
// Base names of the sample files ("vab\wav\00_coin"), by bank.
extern const char* const g_sound_bank_names[kSoundBankCount];

// Bank-slot handles of the sound-bank layer (-1 = not loaded) and the count
// of loaded banks.
extern i16 g_se_bank_handles[kSoundBankCount];
extern u16 g_se_bank_count;
extern u16 g_se_master_volume;  // 0..4096
extern u16 g_bgm_music_volume;  // 0..32767

struct SoundChannelLevels {
    i16 left, right;  // 0..16383
};
// The levels each channel was last played at (used to pause and resume).
extern SoundChannelLevels g_se_channel_levels[kSoundChannelCount];

struct SoundVoiceCacheEntry {
    u16 key;      // program << 8 | bank; 0xFFFF = empty
    u16 channel;
};
inline constexpr u32 kVoiceCacheSize = 4;
extern SoundVoiceCacheEntry g_se_voice_cache[kVoiceCacheSize];
extern u16 g_se_voice_cache_cursor;
extern u16 g_se_round_robin;  // next channel for programs without a fixed one

// What the game asks for, for tests to watch: when set, se_play,
// se_play_volume and se_stop report each request to it first, whether or
// not it sounds.
enum class SoundRequest : u8 { kPlay, kStop };
using SoundRequestHook = void (*)(i32 bank, i32 program, SoundRequest request);
extern SoundRequestHook g_se_request_hook;

// Plays unless a game is not in play (g_phase >= 0) and the flow's
// sound-in-attract flag is clear.
void se_play(i32 bank, i32 program);
// The same silence rule; the level is further scaled by volume (0..4096).
void se_play_volume(i32 bank, i32 program, i32 volume);
// Plays without the silence rule (start-up and the sound test).
void se_play_raw(i32 bank, i32 program);
// Stops the program's fixed channel; nothing for allocated channels.
void se_stop(i32 bank, i32 program);
// For a program with a fixed channel: new levels as se_play_volume would
// play them, applied without restarting the sound.
void se_set_volume(i32 bank, i32 program, i32 volume);
// For tests to watch the volumes asked for: when set, se_set_volume reports
// each request to it first.
using SoundVolumeHook = void (*)(i32 bank, i32 program, i32 volume);
extern SoundVolumeHook g_se_volume_hook;
// The levels (0..16383) a program plays at: program level x 16383 / 127 x
// master / 4096, then x volume / 4096 when volume >= 0, each step
// truncated; both sides averaged with the mono option.
SoundChannelLevels se_program_levels(const SoundProgram& p, i32 volume);
// The program record and the bank's handle; null when bank >= 24, program
// >= the bank's count or the bank is not loaded.
const SoundProgram* se_lookup(i32 bank, i32 program, i16* handle);
// The samples a bank's programs name (its largest sample number); bank < 24.
u32 se_bank_sample_count(i32 bank);
// The file of a bank's sample k (0-based), as the bank's load opens it:
// ".\<bank name>_<k, 4 digits>.wav".
std::string se_sample_file(i32 bank, i32 k);
// Every sample file of every bank, in bank order.
std::vector<std::string> se_sample_files();
u16 se_voice_alloc(i32 bank, i32 program);
void se_voice_cache_reset();
void se_stop_all();
void se_stop_voices_1_23();
// Sets each looping channel to its stored levels x scale / 4096.
void se_pause_voices(i32 scale);
void se_resume_voices();
// 0..100.
void se_set_master_volume(i32 v);
// 0..100; queues the music attenuation for the music voice.
void bgm_set_volume(i32 v);
// Hundredths of a decibel of attenuation for a music level 0..32767.
u32 bgm_attenuation(u32 level);
void sound_set_mono(i32 flag);

void se_system_init();
void se_bank0_load();
void se_bank_load_common();
// Loads the bank's header file as a block and its samples; returns the
// block (null when the header could not be read; the samples are loaded
// all the same).
u32* se_bank_load(i32 bank);
// Samples of a bank whose header is already in the resource area.
void se_bank_load_samples(i32 bank);
void se_banks_close_keep0();
void se_banks_close_keep_common();
void se_banks_close_keep_0_4();
void sound_shutdown();

// The option mode's sound test: n >= 1 counts the programs of all banks
// from bank 0.
void sound_test_play(i32 n);
void sound_test_reset();
void sound_test_stop();
void sound_test_release();
extern i32 g_sound_test_bank;
extern Ptr32<u32> g_sound_test_header;
