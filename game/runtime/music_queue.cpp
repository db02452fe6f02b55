// The music command queue: every music request of the game reaches the
// streamed voice 0 through it, once a frame.
#include "game/runtime/music_queue.h"

#include <algorithm>
#include <string>
#include "game/runtime/music.h"
#include "game/runtime/sound_effects.h"
#include "host/debug.h"
#include "platform/audio/voices.h"
#include "platform/audio/wav_load.h"
#include "platform/display/screen_notice.h"

BgmCommandQueue g_bgm_queue;
i32 g_bgm_volume = 0;
u32 g_bgm_loop = 0;
u8 g_bgm_minimised = 0;

namespace {

constexpr i32 kMusicVoice = 0;
constexpr u32 kStreamBufferMs = 2000;

// A track whose file is missing, damaged or unplayable: one line for the
// person running the program and the same held on screen, once in a run for
// each file; the game goes on without that music. A load that failed on a sound file is
// the sound system's (no device), and says nothing here.
void music_file_fault(const char* name) {
    const std::string why = wav_file_fault(name, true);
    if (why.empty()) return;
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    tell_player("music file " + path + ": " + why + "; the game goes on without that music",
                "NO MUSIC: " + upper_case(why), "FILE: " + upper_case(path));
}

}  // namespace

void bgm_command_push(u32 command, u32 argument) {
    if (g_bgm_queue.count >= i32(kBgmQueueSize)) return;
    g_bgm_queue.command[g_bgm_queue.count] = command;
    g_bgm_queue.argument[g_bgm_queue.count] = argument;
    ++g_bgm_queue.count;
}

void bgm_command_run() {
    for (i32 i = 0; i < g_bgm_queue.count; ++i) {
        u32 arg = g_bgm_queue.argument[i];
        switch (g_bgm_queue.command[i]) {
        case kBgmSetVolume:
            g_bgm_volume = -i32(arg);
            voice_set_volume(kMusicVoice, g_bgm_volume);
            break;
        case kBgmPlay: {
            const u32* record = from32<const u32>(arg);
            if (!record) break;
            voice_stop(kMusicVoice);
            voice_unload_range(kMusicVoice, kMusicVoice, 0);
            u32 track = record[0] >> 24;
            const char* name = track < kBgmTrackCount ? g_bgm_files[track] : nullptr;
            if (!load_wav_voice(kMusicVoice, name, kLoadStreamed, kStreamBufferMs) && name) music_file_fault(name);
            voice_set_volume(kMusicVoice, g_bgm_volume);
            g_bgm_loop = record[1];
            voice_play(kMusicVoice, g_bgm_loop != 0 ? 1 : 0);
            break;
        }
        case kBgmStop:
            voice_stop(kMusicVoice);
            break;
        case kBgmPause:
            voice_pause(kMusicVoice);
            break;
        case kBgmResume:
            voice_play(kMusicVoice, i32(g_bgm_loop));
            break;
        default:
            break;
        }
    }
    g_bgm_queue.count = 0;
}

void bgm_minimise() {
    if (voice_is_playing(kMusicVoice)) {
        voice_pause(kMusicVoice);
        se_pause_voices(0);
        g_bgm_minimised = 1;
    } else {
        g_bgm_minimised = 0;
    }
}

void bgm_restore() {
    if (!g_bgm_minimised) return;
    voice_play(kMusicVoice, i32(g_bgm_loop));
    se_resume_voices();
    g_bgm_minimised = 0;
}
