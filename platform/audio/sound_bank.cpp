/*
 * Keeps sound samples in bank slots and plays them on numbered channels. After sound_bank_init, a
 * caller allocates a slot, loads samples into it, each taking a free voice, and plays them by slot
 * and sample number; closing the slot gives its voices back. g_bank_voice_used is shared by all
 * slots, and g_channel_voice remembers the voice last played on a channel so that stop and volume
 * calls can find it. g_voice_levels doubles as the sign that the layer is running.
 */
#include "platform/audio/sound_bank.h"

#include <algorithm>
#include "host/debug.h"
#include "host/sound.h"
#include "host/window.h"
#include "platform/audio/music_system.h"
#include "platform/audio/voices.h"
#include "platform/audio/wav_load.h"

SoundBankSlot g_bank_slots[kBankSlots];
u8 g_bank_voice_used[kBankVoices];
u8 g_channel_loop[kBankChannels];
i32 g_channel_voice[kBankChannels];
i32 g_speaker_mode = 0;
VoiceLevelTable* g_voice_levels = nullptr;
MusicSystem* g_music_system = nullptr;

namespace {

bool layer_ready() { return g_voice_levels != nullptr; }

// Gives null for a slot that is out of range or not allocated, and for every slot while the layer
// is down, so callers need one test.
SoundBankSlot* slot_at(i32 slot) {
    if (!layer_ready() || slot < 0 || slot >= kBankSlots || !g_bank_slots[slot].in_use) return nullptr;
    return &g_bank_slots[slot];
}

bool valid_channel(i32 channel) { return channel >= 0 && channel < kBankChannels; }

// Switches the device's speakers once per change of mode; a failure is only
// reported.
void speaker_set(i32 mode, i32 speakers, const char* failure) {
    // The mode is stored only on success, so a failed switch is tried again at the next call.
    if (!layer_ready() || g_speaker_mode == mode) return;
    if (g_voice_levels->set_speakers(speakers) == 0)
        g_speaker_mode = mode;
    else
        host::debug_string(failure);
}

// A channel voice of −1 means that nothing has been played on the channel. Loop flags are not
// touched here.
void clear_slots() {
    for (SoundBankSlot& s : g_bank_slots) s = SoundBankSlot{};
    std::fill(std::begin(g_channel_voice), std::end(g_channel_voice), -1);
    std::fill(std::begin(g_bank_voice_used), std::end(g_bank_voice_used), 0);
}

}  // namespace

VoiceLevel::~VoiceLevel() { voice_unload_range(voice, 0, 0); }

VoiceLevelTable::VoiceLevelTable() {
    for (i32 i = 0; i < kLevelVoices; ++i) levels_[i] = new VoiceLevel(i);
}

VoiceLevelTable::~VoiceLevelTable() {
    for (VoiceLevel*& l : levels_) {
        delete l;
        l = nullptr;
    }
    // Comes after the loop because each VoiceLevel unloads its voice when deleted, which needs the
    // sound system still up.
    sound_system_shutdown();
}

i32 VoiceLevelTable::set_levels(i32 voice, i32 left, i32 right) {
    // A negative voice counts as success, so setting the volume of a channel that has played
    // nothing returns 0.
    if (voice < 0) return 0;
    if (voice >= kLevelVoices) return 4;
    left = std::clamp(left, 0, 127);
    right = std::clamp(right, 0, 127);
    VoiceLevel& l = *levels_[voice];
    // Repeated levels skip the device call. The stored −1 of forget_levels can match no clamped
    // level, so the next call goes through.
    if (left == l.last_left && right == l.last_right) return 0;
    l.last_left = i16(left);
    l.last_right = i16(right);
    // QUIRK: only the left level sets the volume; the output is mono. Levels
    // 38..127 all give full volume, level 1 gives −2,920.
    const i32 volume = left == 0 ? host::DSBVOLUME_MIN : left * 80 - 3000;
    return voice_set_volume(voice, volume) == 1 ? 0 : 4;
}

void VoiceLevelTable::forget_levels(i32 voice) {
    if (voice < 0 || voice >= kLevelVoices) return;
    levels_[voice]->last_left = -1;
    levels_[voice]->last_right = -1;
}

i32 VoiceLevelTable::set_speakers(i32 stereo) {
    return sound_set_speaker_config(stereo ? host::DSSPEAKER_STEREO : host::DSSPEAKER_MONO) == 1 ? 0 : 7;
}

// The order matters: the sound system comes first because MusicSystem is given its device, and the
// level table comes after both because its existence opens the bank calls. The result of the music
// set-up is ignored, so samples work without it.
void sound_bank_init(u32 rate, u16 channels, u16 bits) {
    std::fill(std::begin(g_channel_loop), std::end(g_channel_loop), 0);
    const host::WindowHandle window = host::window_main();
    sound_system_init(window, 128, rate, channels, bits);
    if (!g_music_system) g_music_system = new MusicSystem(window, sound_get_device());
    g_music_system->setup();
    if (!g_voice_levels) g_voice_levels = new VoiceLevelTable;
    clear_slots();
}

void sound_bank_shutdown() {
    // The music system goes first, since it uses the device that the level table's destructor
    // shuts down.
    delete g_music_system;
    g_music_system = nullptr;
    VoiceLevelTable* levels = g_voice_levels;
    g_voice_levels = nullptr;  // from here on every bank call is a no-op
    delete levels;
    clear_slots();
    g_speaker_mode = 0;  // the next device starts in its own configuration
}

// Reserves the lowest free slot, or returns −1 when none is left; the slot stays reserved until it
// is closed.
i16 sound_bank_alloc() {
    if (!layer_ready()) return -1;
    for (i16 i = 0; i < kBankSlots; ++i) {
        if (!g_bank_slots[i].in_use) {
            g_bank_slots[i].in_use = 1;
            return i;
        }
    }
    return -1;
}

i32 sound_bank_load_sample(const char* name, i32 slot) {
    SoundBankSlot* s = slot_at(slot);
    if (!s) return -1;
    // Voices 1..126 only: voice 0 belongs to the music stream.
    i32 voice = -1;
    for (i32 v = 1; v < kBankVoices; ++v) {
        if (!g_bank_voice_used[v]) {
            voice = v;
            break;
        }
    }
    if (voice < 0) return -1;
    if (!load_wav_voice(voice, name, 0, 0)) return -1;
    // Marked only after a successful load, so a failed one leaves the voice free. The sample's
    // number is its place in load order, starting at 1.
    g_bank_voice_used[voice] = 1;
    s->voices.push_back(voice);
    ++s->sample_count;
    return 0;
}

// The three unnamed arguments are ignored. Sample numbers start at 1, so sample 1 is voices[0].
// Returns the channel, or −1 on failure.
i32 sound_bank_play(i32 channel, i32 slot, i32 sample, u8, u8, u8, i32 left, i32 right) {
    SoundBankSlot* s = slot_at(slot);
    if (!s || !valid_channel(channel) || sample < 1 || sample > s->sample_count) return -1;
    const i32 voice = s->voices[std::size_t(sample - 1)];
    if (g_voice_levels->set_levels(voice, left, right) != 0) return -1;
    // The loop flag is read at this moment, so sound_channel_set_loop has to be called before
    // playing; the flag then stays set for later sounds on the channel.
    voice_play(voice, g_channel_loop[channel] ? 1 : 0);
    g_channel_voice[channel] = voice;
    return channel;
}

void sound_bank_close(i32 slot) {
    SoundBankSlot* s = slot_at(slot);
    if (!s) return;
    for (i32& voice : s->voices) {
        if (voice < 0) continue;
        voice_unload_range(voice, 0, 0);
        // The voice may be handed to another sample, whose first levels must reach the device even
        // if they equal the old ones.
        g_voice_levels->forget_levels(voice);
        if (voice < kBankVoices) g_bank_voice_used[voice] = 0;
        voice = -1;
    }
    *s = SoundBankSlot{};
}

void sound_channel_set_loop(i32 channel) {
    if (valid_channel(channel)) g_channel_loop[channel] = 1;
}

i32 sound_channel_stop(i32 channel) {
    if (layer_ready() && valid_channel(channel) && g_channel_voice[channel] >= 0) voice_stop(g_channel_voice[channel]);
    return 0;
}

i32 sound_channel_set_volume(i32 channel, i32 left, i32 right) {
    if (!layer_ready() || !valid_channel(channel)) return -1;
    // Scales 16-bit levels down to the 0..127 range: 12800 gives 100 and 16256 gives 127. Larger
    // ones, up to 255 for 32767, and negative ones are clamped in set_levels.
    const i32 l = i16(left) >> 7, r = i16(right) >> 7;
    return g_voice_levels->set_levels(g_channel_voice[channel], l, r) == 0 ? 0 : -1;
}

// Mode 2 is mono and 1 is stereo; g_speaker_mode starts at 0, which matches neither, so the first
// request reaches the device.
void speaker_set_mono() { speaker_set(2, 0, "■モノラル設定に失敗\n"); }

void speaker_set_stereo() { speaker_set(1, 1, "■ステレオ設定に失敗\n"); }
