// The music command queue: every music request of the game reaches the
// streamed voice 0 through it. The frame callback drains it once a frame.
#pragma once
#include "host/types.h"

// A music request: the command and its argument at the same index.
// Commands: 0 set volume (attenuation 0..10000), 1 play (the address of a
// stream record {u32 track word: track in the top byte, u32 loop flag}),
// 2 stop, 3 pause, 4 resume.
inline constexpr u32 kBgmQueueSize = 16;
struct BgmCommandQueue {
    u32 command[kBgmQueueSize];
    u32 argument[kBgmQueueSize];
    i32 count;
};
extern BgmCommandQueue g_bgm_queue;
extern i32 g_bgm_volume;        // hundredths of a decibel, 0 = full
extern u32 g_bgm_loop;          // the loop word of the last track started
extern u8 g_bgm_minimised;      // minimising paused the music

inline constexpr u32 kBgmSetVolume = 0, kBgmPlay = 1, kBgmStop = 2, kBgmPause = 3, kBgmResume = 4;

void bgm_command_push(u32 command, u32 argument);
// Runs the queued commands. A track whose file is missing, damaged or of a
// format the sound device cannot play plays nothing: it is named once in a
// run, on standard error and held on screen (tell_player,
// platform/display/screen_notice.h), and the game goes on without it.
void bgm_command_run();
// Minimising pauses the music and scales the held sound-effect voices to
// silence; restoring resumes what minimising paused.
void bgm_minimise();
void bgm_restore();
