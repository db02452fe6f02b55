/*
 * Holds the state of the music stream between the game's requests and the command queue. bgm_play
 * and bgm_restore fill g_bgm_pending_row and g_bgm_record and mark a start; cd_stream_step then
 * pushes the play command and moves on one state per call. Fades run in that same step, scaling
 * the volume setting by g_bgm_level, and a finished fade-out ends in bgm_stop. The queue reads
 * g_bgm_record through its address, so the record has to stay valid until the queue is drained.
 */
#include "game/runtime/music.h"

#include "game/runtime/music_queue.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/records.h"
#include "platform/cd/cd_command.h"
#include "platform/vblank.h"

const char* g_bgm_files[kBgmTrackCount] = {
    "bgm\\no01atract.wav",
    "bgm\\no02wait.wav",
    "bgm\\no03select.wav",
    "bgm\\no04continue.wav",
    "bgm\\no05gameover.wav",
    "bgm\\no06bgm1_1a.wav",
    "bgm\\no07bgm1_1b.wav",
    "bgm\\no08bgm1_2a.wav",
    "bgm\\no09bgm1_2b.wav",
    "bgm\\no10bgm1_3a.wav",
    "bgm\\no11bgm1_3b.wav",
    "bgm\\no12bgm2_1a.wav",
    "bgm\\no13bgm2_1b.wav",
    "bgm\\no14bgm2_2a.wav",
    "bgm\\no15bgm2_2b.wav",
    "bgm\\no16bgm2_3a.wav",
    "bgm\\no17bgm2_3b.wav",
    "bgm\\no18bgm3_1a.wav",
    "bgm\\no19bgm3_1b.wav",
    "bgm\\no20bgm3_2a.wav",
    "bgm\\no21bgm3_2b.wav",
    "bgm\\no22bgm3_3a.wav",
    "bgm\\no23bgm3_3b.wav",
    "bgm\\no24bgm4_1a.wav",
    "bgm\\no25bgm4_1b.wav",
    "bgm\\no26bgm4_2a.wav",
    "bgm\\no27bgm4_2b.wav",
    "bgm\\no28bgm4_3a.wav",
    "bgm\\no29bgm4_3b.wav",
    "bgm\\no30boss_a1.wav",
    "bgm\\no31boss_a2.wav",
    "bgm\\no32boss_b.wav",
    "bgm\\no33end_a1.wav",
    "bgm\\no34end_a2.wav",
    "bgm\\no35end_b.wav",
    "bgm\\no36bgm1_ho.wav",
    "bgm\\no37bgm2_ho.wav",
    "bgm\\no38bgm3_ho.wav",
    "bgm\\no39bgm4_ho.wav",
    "bgm\\no40bgm5_ho.wav",
    "bgm\\no41bgm5_1a.wav",
    "bgm\\no42bgm5_1b.wav",
    "bgm\\no43bgm5_2a.wav",
    "bgm\\no44bgm5_2b.wav",
    "bgm\\no45bgm5_3a.wav",
    "bgm\\no46bgm5_3b.wav",
    "bgm\\no47bgm5_4a.wav",
    "bgm\\no48bgm5_4b.wav",
    "bgm\\no49bgm5_5a.wav",
    "bgm\\no50bgm5_5b.wav",
    "bgm\\no51boss_c1.wav",
    "bgm\\no52boss_c2.wav",
    "bgm\\no53online.wav",
};

// Indexed by the same track number as g_bgm_files, so both tables must keep the same order;
// bgm_play copies the loop flag from here into the record.
const BgmTrackRow g_bgm_tracks[kBgmTrackCount] = {
    {{}, 0, {}},  // 0
    {{}, 0, {}},  // 1
    {{}, 1, {}},  // 2
    {{}, 1, {}},  // 3
    {{}, 0, {}},  // 4
    {{}, 1, {}},  // 5
    {{}, 0, {}},  // 6
    {{}, 0, {}},  // 7
    {{}, 1, {}},  // 8
    {{}, 0, {}},  // 9
    {{}, 1, {}},  // 10
    {{}, 0, {}},  // 11
    {{}, 0, {}},  // 12
    {{}, 1, {}},  // 13
    {{}, 1, {}},  // 14
    {{}, 0, {}},  // 15
    {{}, 1, {}},  // 16
    {{}, 0, {}},  // 17
    {{}, 1, {}},  // 18
    {{}, 1, {}},  // 19
    {{}, 0, {}},  // 20
    {{}, 1, {}},  // 21
    {{}, 1, {}},  // 22
    {{}, 0, {}},  // 23
    {{}, 1, {}},  // 24
    {{}, 0, {}},  // 25
    {{}, 1, {}},  // 26
    {{}, 1, {}},  // 27
    {{}, 0, {}},  // 28
    {{}, 1, {}},  // 29
    {{}, 1, {}},  // 30
    {{}, 0, {}},  // 31
    {{}, 1, {}},  // 32
    {{}, 0, {}},  // 33
    {{}, 1, {}},  // 34
    {{}, 1, {}},  // 35
    {{}, 0, {}},  // 36
    {{}, 1, {}},  // 37
    {{}, 1, {}},  // 38
    {{}, 0, {}},  // 39
    {{}, 1, {}},  // 40
    {{}, 0, {}},  // 41
    {{}, 1, {}},  // 42
    {{}, 1, {}},  // 43
    {{}, 0, {}},  // 44
    {{}, 1, {}},  // 45
    {{}, 1, {}},  // 46
    {{}, 0, {}},  // 47
    {{}, 1, {}},  // 48
    {{}, 1, {}},  // 49
    {{}, 1, {}},  // 50
    {{}, 0, {}},  // 51
    {{}, 1, {}},  // 52
};

u8 g_stream_state = kStreamIdle;
BgmStreamRecord g_bgm_record;
Ptr32<const BgmTrackRow> g_bgm_pending_row;
u16 g_bgm_level = 4096;
u8 g_bgm_fade_state = kFadeNone;
u8 g_bgm_fade_in = 0;
i16 g_bgm_fade_left = 0;
// Divisor of the fade level, so it must not be 0; bgm_fade keeps it at 1 or more.
i16 g_bgm_fade_total = 1;

namespace {

constexpr u32 kCdMute = 11;
constexpr u32 kCdMode = 14;

// Relies on kStreamStart (6) being the lowest of the non-idle state values; a new active state
// needs a number above it.
bool music_active() { return g_stream_state >= kStreamStart; }
bool start_in_progress() { return g_stream_state >= 1 && g_stream_state <= 5; }

// Steps 1 and 2 of a play: an active stream is muted and dropped; a start
// in progress refuses. False when refused.
bool take_stream() {
    if (music_active()) {
        // A failed mute leaves the state as it was, so the caller can simply ask again. No stop is
        // queued here because the play command stops the voice itself.
        if (!cd_command(kCdMute, nullptr, nullptr)) return false;
        g_stream_state = kStreamIdle;
    }
    return !start_in_progress();
}

// Runs one step of the fade: requested, running, ended, none. The level comes from the frames left
// before they are counted down, so a 4-frame fade-out gives 4096, 3072, 2048, 1024, 0 over five
// steps, and the mute and stop follow in the step after.
void step_fade() {
    if (g_bgm_fade_state == kFadeRequested) {
        if (!music_active()) {
            g_bgm_fade_state = kFadeNone;
            return;
        }
        // The request is held until the play command has been pushed and a further step has
        // passed, so a fade asked for together with a play starts with the new track.
        if (g_stream_state != kStreamPlaying && g_stream_state != kStreamWaiting) return;
        g_bgm_fade_state = kFadeRunning;
    }
    if (g_bgm_fade_state == kFadeRunning) {
        if (!music_active()) {
            // The music ended in mid-fade: full level is put back so that the lowered volume does
            // not carry over.
            g_bgm_level = 4096;
            bgm_set_volume(g_settings.bgm_volume);
            g_bgm_fade_state = kFadeNone;
            return;
        }
        u32 level = u32(u16(g_bgm_fade_left)) * 4096 / u32(u16(g_bgm_fade_total));
        if (g_bgm_fade_in) level = 4096 - level;
        g_bgm_level = u16(level);
        // The level scales the player's setting and does not replace it: a setting of 80 at level
        // 2048 gives 40.
        bgm_set_volume(i32(g_settings.bgm_volume * level / 4096));
        if (g_bgm_fade_left > 0)
            --g_bgm_fade_left;
        else
            g_bgm_fade_state = kFadeEnded;
        return;
    }
    if (g_bgm_fade_state == kFadeEnded) {
        if (g_bgm_fade_in) {
            g_bgm_fade_state = kFadeNone;
        } else if (cd_command(kCdMute, nullptr, nullptr)) {
            bgm_stop();
            g_bgm_fade_state = kFadeNone;
        }
    }
}

}  // namespace

void bgm_system_init() {
    g_stream_state = kStreamIdle;
    bgm_level_reset();
    g_bgm_pending_row = nullptr;
    cd_init();
    u8 mode[4] = {200, 0, 0, 0};
    // Blocks until the command is accepted; there is no limit on the tries.
    while (!cd_command(kCdMode, mode, nullptr)) {
    }
    wait_vblank(3);
}

void bgm_level_reset() {
    g_bgm_level = 4096;
    bgm_set_volume(g_settings.bgm_volume);
    g_bgm_fade_state = kFadeNone;
}

u32 bgm_play(i32 track) {
    if (track == kBgmTrackStop) return bgm_stop();
    // The unsigned cast turns negative numbers into large ones, so this one test rejects both ends
    // of the range.
    if (u32(track) >= kBgmTrackCount) return 0;
    // Comes before the record is written, so a refused request leaves the earlier choice intact.
    if (!take_stream()) return 0;
    g_bgm_pending_row = &g_bgm_tracks[track];
    // Track 5 becomes 0x05000000; the queue shifts it back down by 24 to index g_bgm_files.
    g_bgm_record.track_word = u32(track) << 24;
    g_bgm_record.loop = g_bgm_tracks[track].loop;
    g_stream_state = kStreamStart;
    // Cancels any earlier fade and restores the level, which a finished fade-out leaves at 0.
    bgm_level_reset();
    return 1;
}

u32 bgm_stop() {
    if (music_active()) {
        bgm_command_push(kBgmStop, 0);
        g_stream_state = kStreamIdle;
    }
    // Cleared even when idle, so bgm_save afterwards records that no track is chosen.
    g_bgm_pending_row = nullptr;
    return 1;
}

void bgm_fade(i32 frames, i32 fade_in) {
    // QUIRK: the level divides by the total; a fade of 0 frames acts as 1.
    if (frames < 1) frames = 1;
    // The counters are 16-bit signed; a larger count would turn negative when narrowed.
    if (frames > 0x7FFF) frames = 0x7FFF;
    g_bgm_fade_total = i16(frames);
    g_bgm_fade_left = i16(frames);
    g_bgm_fade_in = fade_in ? 1 : 0;
    g_bgm_fade_state = kFadeRequested;
}

void bgm_play_in_game(i32 track) {
    if (g_phase < 0) bgm_play(track);
}

// n = 20 gives a fade-out of 60 frames.
void bgm_fade_in_game(i32 n) {
    if (g_phase < 0) bgm_fade(n * 3, 0);
}

// kFadeEnded is not counted, so this can return 0 one step before the faded-out music is stopped.
u32 bgm_fading() { return g_bgm_fade_state == kFadeRequested || g_bgm_fade_state == kFadeRunning; }

u32 bgm_save(u32* buffer) {
    if (start_in_progress()) return 0;
    buffer[0] = g_bgm_pending_row.addr;
    buffer[1] = g_bgm_record.track_word;
    buffer[2] = g_bgm_record.loop;
    return 1;
}

u32 bgm_restore(const u32* buffer) {
    if (!take_stream()) return 0;
    g_bgm_pending_row = Ptr32<const BgmTrackRow>::from_word(buffer[0]);
    g_bgm_record.track_word = buffer[1];
    g_bgm_record.loop = buffer[2];
    // A saved null row is accepted too: the next step finds no row and goes back to idle without a
    // play command.
    g_stream_state = kStreamStart;
    return 1;
}

void cd_stream_step() {
    switch (g_stream_state) {
    case kStreamStart:
        if (g_bgm_pending_row) {
            bgm_command_push(kBgmPlay, addr32(&g_bgm_record));
            g_stream_state = kStreamQueued;
        } else {
            g_stream_state = kStreamIdle;
        }
        break;
    // Gives the queue a step to run the play command before its status is asked for.
    case kStreamQueued:
        g_stream_state = kStreamWaiting;
        break;
    case kStreamWaiting:
        if (cd_play_status()) g_stream_state = kStreamPlaying;
        break;
    default:
        break;
    }
    // A pause request freezes the fade where it stands, while a start in the switch above still
    // goes on.
    if (!g_pause_request) step_fade();
}
