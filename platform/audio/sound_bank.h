// Sound banks: the console's banks of sampled waveforms replaced by one WAV
// file per sample, each loaded as a static voice. This is the layer the
// sound-effect driver talks to: it starts the sound system with 128 voices,
// hands out bank slots, loads samples into free voices (1 to 126; voice 0 is
// the music stream), plays a bank's sample on one of the driver's channels
// with left and right levels, stops and re-levels a channel, closes a bank
// and switches the speakers between mono and stereo.
//
// Levels are the console's 0..127. Only the left level sets a voice's
// volume (the output is mono); the right one only takes part in the
// unchanged test. After sound_bank_shutdown every call is a safe no-op until
// the next sound_bank_init.
#pragma once
#include <vector>
#include "host/types.h"

class MusicSystem;

inline constexpr int kBankSlots = 17;
inline constexpr int kBankChannels = 25;
inline constexpr int kBankVoices = 127;  // voices 0..126 may hold samples
inline constexpr int kLevelVoices = 128;

struct SoundBankSlot {
    u8 in_use = 0;
    i32 sample_count = 0;
    std::vector<i32> voices;  // voice of each sample in load order, −1 = none
};

// One voice's last applied levels; unloads its voice when deleted.
class VoiceLevel {
public:
    explicit VoiceLevel(i32 voice) : voice(voice) {}
    virtual ~VoiceLevel();
    i32 voice;
    i16 last_left = -1;
    i16 last_right = -1;
};

class VoiceLevelTable {
public:
    VoiceLevelTable();
    // Deletes the 128 levels (unloading every voice), then shuts the sound
    // system down.
    virtual ~VoiceLevelTable();
    VoiceLevelTable(const VoiceLevelTable&) = delete;
    VoiceLevelTable& operator=(const VoiceLevelTable&) = delete;

    // 0 done or unchanged, 4 failed.
    i32 set_levels(i32 voice, i32 left, i32 right);
    void forget_levels(i32 voice);
    // 0 done, 7 failed.
    i32 set_speakers(i32 stereo);
    const VoiceLevel& level(i32 voice) const { return *levels_[voice]; }

private:
    VoiceLevel* levels_[kLevelVoices];
};

// The bank slots (the sound-effect driver's own bank table is a different
// record).
extern SoundBankSlot g_bank_slots[kBankSlots];
extern u8 g_bank_voice_used[kBankVoices];
extern u8 g_channel_loop[kBankChannels];
extern i32 g_channel_voice[kBankChannels];
extern i32 g_speaker_mode;  // 0 not set, 1 stereo, 2 mono
extern VoiceLevelTable* g_voice_levels;
extern MusicSystem* g_music_system;

void sound_bank_init(u32 rate, u16 channels, u16 bits);
void sound_bank_shutdown();
// A free slot, marked in use; −1 when every slot is taken.
i16 sound_bank_alloc();
// 0 loaded, −1 failed (bad slot, no free voice, or the file did not load).
i32 sound_bank_load_sample(const char* name, i32 slot);
// Plays sample (from 1) of the slot on the channel. The channel, or −1 when
// nothing could be played or its volume not set. The three program bytes
// are ignored.
i32 sound_bank_play(i32 channel, i32 slot, i32 sample, u8 b1, u8 b2, u8 b3, i32 left, i32 right);
void sound_bank_close(i32 slot);
void sound_channel_set_loop(i32 channel);
i32 sound_channel_stop(i32 channel);
// Console volumes (0..0x3FFF) become levels by a shift of 7. 0 applied or
// unchanged, −1 failed.
i32 sound_channel_set_volume(i32 channel, i32 left, i32 right);
void speaker_set_mono();
void speaker_set_stereo();
