// CD audio: one worker thread owns the "cdaudio" device and takes requests
// as posted thread messages, so the game's thread never waits for the
// drive. It plays a range of tracks with a repeat count, detects the end of
// a track with a timer set to the track's length (pauses move it), and
// reports whether the device plays. It also sets the mixers' CD volume as a
// fraction of the start-up volume and restores that volume at shutdown.
//
// The thread starts only when the device opens and reports a disc; without
// a drive every call below is harmless and cd_audio_status reports 1.
#pragma once
#include <atomic>
#include <vector>
#include "host/thread.h"
#include "host/types.h"

// Thread messages.
inline constexpr u32 kCdMsgQuit = 18;
inline constexpr u32 kCdMsgTimer = 275;
inline constexpr u32 kCdMsgOpen = 1124;
inline constexpr u32 kCdMsgClose = 1125;
inline constexpr u32 kCdMsgPlay = 1126;
inline constexpr u32 kCdMsgStop = 1128;
inline constexpr u32 kCdMsgPause = 1129;
inline constexpr u32 kCdMsgResume = 1130;
inline constexpr u32 kCdMsgPoll = 1131;
inline constexpr u32 kCdMsgVolume = 1132;
inline constexpr u32 kCdMsgRestore = 1133;

struct CdMixerControl {
    u32 mixer = 0;
    u32 control = 0;
    u32 saved = 0;  // the value found at start-up
};

// The CD-audio state. The game thread reads only the atomic flags; the
// device, the timer and the playing fields belong to the thread. The range
// of a play request travels inside its message.
struct CdAudioState {
    host::Thread* thread = nullptr;
    host::ThreadId thread_id = 0;
    host::Event* ready_event = nullptr;
    host::Event* status_event = nullptr;
    u16 device = 0xFFFF;
    std::atomic<u8> opened{0};
    std::atomic<u8> failed{0};
    std::atomic<u8> playing{0};
    u8 paused = 0;
    std::atomic<u8> status_valid{0};
    i32 first_track = 0;
    i32 last_track = 0;
    i32 current_track = 0;
    i32 repeats_done = 0;
    i32 repeat_count = 0;  // 1..15; 15 repeats without end
    i32 mci_track = 0;
    u32 track_length_ms = 0;
    u32 play_start_tick = 0;
    u32 pause_tick = 0;
    u32 paused_total_ms = 0;
    u32 timer = 0;
    u32 last_volume = 0xFFFFFFFF;  // game side: the last volume posted
    std::vector<CdMixerControl> mixer_controls;  // at most 64
};
extern CdAudioState g_cd_audio;

// The console's common sound-attribute record.
struct SoundAttributes {
    u32 mask = 0;  // bit 6: left CD volume set, bit 7: right
    i16 master_left = 0, master_right = 0;
    i16 master_mode_left = 0, master_mode_right = 0;
    i16 current_master_left = 0, current_master_right = 0;
    i16 cd_left = 0, cd_right = 0;
};

void cd_audio_thread_start();
void cd_audio_thread_stop();
// Posting operations: one message when the thread runs, else nothing.
void cd_audio_open();
void cd_audio_close();
// Plays first..last, the range `repeat` times (1..15, 15 without end).
// 0 when the device is not ready.
i32 cd_audio_play(i32 first, i32 last, i32 repeat);
void cd_audio_stop();
void cd_audio_pause();
void cd_audio_resume();
void cd_audio_set_volume(const SoundAttributes& attributes);
void cd_audio_post_restore();
// 1 when the thread is not running; otherwise whether the device plays (0
// until a status poll has run).
i32 cd_audio_status();
i32 cd_audio_ready();
