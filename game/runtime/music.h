// Streamed music: 53 WAV files played as a stream on the music voice, chosen
// by track number (53 means stop). The game asks for music with bgm_play,
// bgm_stop and bgm_fade; cd_stream_step, the first thing of every game
// frame, turns a request into a play command of the music queue (which
// opens g_bgm_files[track] on the voice) and runs the volume fades. This
// file never touches the voice itself.
//
// Stream states: 0 idle; 6 start requested; 14 play command queued; 15
// waiting for the play status; 12 playing. A play moves 0 -> 6 -> 14 -> 15
// -> 12 over successive frames; states from 6 on count as music active.
#pragma once
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr u32 kBgmTrackCount = 53;
inline constexpr i32 kBgmTrackStop = 53;

// The track files by track number (tests may point a row at a fixture).
extern const char* g_bgm_files[kBgmTrackCount];

// One row per track; byte 7 is the loop flag.
struct BgmTrackRow {
    u8 reserved0[7];
    u8 loop;
    u8 reserved1[8];
};
static_assert(sizeof(BgmTrackRow) == 16);
extern const BgmTrackRow g_bgm_tracks[kBgmTrackCount];

// The record handed to the queue's play command.
struct BgmStreamRecord {
    u32 track_word;  // track number in the top byte, low 24 bits 0
    u32 loop;
};
static_assert(sizeof(BgmStreamRecord) == 8);

inline constexpr u8 kStreamIdle = 0, kStreamStart = 6, kStreamQueued = 14, kStreamWaiting = 15,
                    kStreamPlaying = 12;
inline constexpr u8 kFadeNone = 0, kFadeRequested = 1, kFadeRunning = 2, kFadeEnded = 3;

extern u8 g_stream_state;
extern BgmStreamRecord g_bgm_record;
// Non-null while a track has been chosen (cleared by bgm_stop and by the
// flow at each stage start).
extern Ptr32<const BgmTrackRow> g_bgm_pending_row;
extern u16 g_bgm_level;  // 0..4096 over the music volume setting
extern u8 g_bgm_fade_state;
extern u8 g_bgm_fade_in;
extern i16 g_bgm_fade_left;
extern i16 g_bgm_fade_total;

void bgm_system_init();
void bgm_level_reset();
// 1 accepted, 0 refused (a start in progress, or the mute failed).
u32 bgm_play(i32 track);
u32 bgm_stop();
// Over `frames` frames (0 acts as 1); a fade-out stops the music at its end.
void bgm_fade(i32 frames, i32 fade_in);
// Music only while a game is in play (g_phase negative); the fade-out runs
// over n x 3 frames. Stage scripts and bosses call them too.
void bgm_play_in_game(i32 track);
void bgm_fade_in_game(i32 n);
// 1 while a fade is requested or running.
u32 bgm_fading();
// Three words: pending row, track word, loop flag. 1 accepted, 0 while a
// start is in progress.
u32 bgm_save(u32* buffer);
u32 bgm_restore(const u32* buffer);
void cd_stream_step();
