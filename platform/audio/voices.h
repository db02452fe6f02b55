// The sound system: one sound device and a fixed table of voices, each a
// secondary buffer holding one loaded WAV file, whole (a static voice) or as
// a two-half ring refilled by a reader thread (a streamed voice, stream.h).
// Loading is in wav_load.h.
//
// Voice 0 is the music stream; the sound banks put their samples on voices
// 1 to 126. Every operation runs on the main thread and reports success as 1
// and failure as 0; while the system is not ready (before start-up, after a
// failed start-up or after shutdown) every voice operation returns 0, so the
// game runs silent.
#pragma once
#include <atomic>
#include <cstdio>
#include "host/sound.h"
#include "host/thread.h"
#include "host/types.h"
#include "host/window.h"

// SoundVoice.flags bits.
inline constexpr u32 kVoiceLoaded = 0x80000000;        // holds a buffer
inline constexpr u32 kVoiceStreamed = 0x40000000;      // has a reader thread
inline constexpr u32 kVoiceLoop = 0x08000000;          // last started with loop = 1
inline constexpr u32 kVoiceVolumeLocked = 0x04000000;  // voice_set_volume leaves it alone
inline constexpr u32 kVoiceFromMemory = 0x00000004;    // samples come from an image in memory
inline constexpr u32 kVoiceConverted = 0x00000002;     // 4-bit samples converted to 16-bit PCM
inline constexpr u32 kVoiceEightBit = 0x00000001;      // silence is 0x80

// One voice. A default record is an empty voice. The fields of a streamed
// voice are shared with its reader thread under `lock`; `flags` is atomic
// because unloading clears the loaded bit without the lock.
struct SoundVoice {
    host::SoundBuffer* buffer = nullptr;
    host::Sound3DBuffer* buffer_3d = nullptr;
    host::SoundNotify* notify = nullptr;
    std::FILE* file = nullptr;
    host::Event* half_event = nullptr;  // manual reset: the half notifications
    host::Event* wake_event = nullptr;  // auto reset: the stop notification, and unloading
    host::RecursiveLock* lock = nullptr;
    host::Thread* thread = nullptr;
    u32 buffer_bytes = 0;  // streams: two halves of buffer_bytes / 2
    u32 fill_offset = 0;   // streams: the half the reader fills next
    u32 data_start = 0;    // offset of the first sample byte (file or image)
    u32 data_end = 0;      // offset just past the data chunk: nothing after it is played
    u32 rewinds = 0;       // streams: counts rewinds, so the reader restarts its end count
    const u8* memory_base = nullptr;
    const u8* memory_cursor = nullptr;
    std::atomic<u32> flags{0};
};

// Sound-system state.
extern host::SoundDevice* g_sound_device;
extern host::SoundBuffer* g_sound_primary;
extern host::SoundListener* g_sound_listener;
extern SoundVoice* g_sound_voices;
extern i32 g_sound_voice_count;
extern host::WindowHandle g_sound_window;
extern std::atomic<u32> g_sound_state;  // bit 31: ready
extern u32 g_speaker_config;

inline constexpr u32 kSoundReady = 0x80000000;

// Starts the device with `count` voices and the primary format. Returns 1
// when started, or with nothing to do (null window, no voices, or already
// started); 0 when the device could not be started.
i32 sound_system_init(host::WindowHandle window, i32 count, u32 rate, u16 channels, u16 bits);
void sound_system_shutdown();
host::SoundDevice* sound_get_device();
i32 sound_set_speaker_config(u32 config);

i32 voice_is_playing(i32 voice);
// loop 1 loops; any other value plays once.
i32 voice_play(i32 voice, i32 loop);
i32 voice_pause(i32 voice);
i32 voice_stop(i32 voice);
// Hundredths of a decibel, clamped to −10,000 (silent) .. 0 (full).
i32 voice_set_volume(i32 voice, i32 volume);
// mode 0: voice `first`; 1: first .. last; 2: every voice. Indexes outside
// the table are skipped.
i32 voice_unload_range(i32 first, i32 last, i32 mode);
// Releases everything of one streamed voice and clears its record. Its
// reader thread must have ended.
void voice_destroy(i32 voice);

// Internal to the sound system: the voice when the system is ready and the
// index is inside the table, else null.
SoundVoice* voice_slot(i32 voice);
// Clears a record to an empty voice.
void voice_clear(SoundVoice& v);
// Restores a lost buffer once; true when restored.
bool voice_restore(SoundVoice& v);
