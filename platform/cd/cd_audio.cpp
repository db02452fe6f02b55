/*
 * Plays ranges of CD tracks on a worker thread that handles posted messages one at a time. The
 * game's requests go through post() to the loop in cd_audio_thread, which hands them to the on_
 * functions; these drive the device and leave the outcome in the atomic flags that ready() and
 * cd_audio_status() read. A play request stores its range, on_play starts one track and sets a
 * timer for its length, and on_timer posts the next track until the range and its repeats are used
 * up. cd_audio_thread_start must come first, since the requests do nothing without a thread.
 */
#include "platform/cd/cd_audio.h"

#include <algorithm>
#include "host/cdaudio.h"
#include "host/clock.h"
#include "host/debug.h"

CdAudioState g_cd_audio;

namespace {

constexpr const char* kOpenFailed = "ＣＤオーディオデバイスのオープンに失敗\n";
constexpr const char* kSetupFailed = "ＣＤオーディオデバイスの設定に失敗\n";
constexpr const char* kStatusFailed = "ＣＤオーディオデバイスの状態取得に失敗\n";
constexpr const char* kCloseFailed = "ＣＤオーディオデバイスのクローズに失敗\n";
constexpr std::size_t kMaxMixerControls = 64;

// A play message from the game carries its range; the thread's own posts
// for the next track carry none.
constexpr i64 kRangeFlag = i64(1) << 40;
// The last track sits in bits 0-15 and the repeat count in bits 16-31, so last 5 with repeat 3
// gives 0x10000030005. The flag at bit 40 lies above both and keeps a packed range distinct from
// an lparam of 0.
i64 pack_range(i32 last, i32 repeat) { return kRangeFlag | i64(u16(last)) | i64(u16(repeat)) << 16; }

CdAudioState& cd = g_cd_audio;

// A failure sticks: only on_open clears `failed`, and it returns early while `opened` is set.
// After a device error, play, pause and stop are therefore ignored until a close and then an open
// have been handled.
bool ready() { return cd.opened.load() && !cd.failed.load(); }

void post(u32 message, u32 wparam = 0, i64 lparam = 0) {
    if (cd.thread) host::message_post(cd.thread_id, message, wparam, lparam);
}

// ---- Thread side ---------------------------------------------------------

void kill_timer() {
    if (cd.timer) host::timer_kill(cd.timer);
    cd.timer = 0;
}

// Refreshes `playing` from the device itself. status_valid is set even when the device is not
// ready, because "not playing" is then a valid answer too.
void on_poll() {
    if (!ready()) {
        cd.playing = 0;
    } else {
        u32 mode = 0;
        if (host::cd_device_mode(cd.device, &mode) != 0)
            cd.failed = 1;
        else
            cd.playing = mode == host::MCI_MODE_PLAY ? 1 : 0;
    }
    host::event_set(cd.status_event);
    cd.status_valid = 1;
}

void on_stop() {
    if (!ready() || !cd.playing.load()) return;
    if (host::cd_device_stop(cd.device) != 0) {
        cd.failed = 1;
        return;
    }
    cd.playing = 0;
    // A timer left running would make on_timer take the stopped track for a finished one and start
    // the next.
    kill_timer();
}

void on_open() {
    if (cd.opened.load()) return;
    cd.failed = 0;
    u16 id;
    if (host::cd_device_open(&id) != 0) {
        host::debug_string(kOpenFailed);
        cd.failed = 1;
        return;
    }
    cd.device = id;
    cd.opened = 1;
    cd.playing = 0;
    cd.paused = 0;
    if (host::cd_device_set_tmsf(cd.device) != 0) {
        host::debug_string(kSetupFailed);
        // The device did open, so it still has to be closed. Posting the close lets this handler
        // finish first; meanwhile `failed` keeps ready() false, and on_close needs only `opened`
        // to do its work.
        host::message_post(host::current_thread_id(), kCdMsgClose);
        cd.failed = 1;
    }
}

void on_close() {
    if (!cd.opened.load()) return;
    // on_stop acts only when `playing` is set, so the flag is brought up to date before it is
    // asked. `opened` is cleared only when the close succeeds, which lets a later close try again.
    on_poll();
    on_stop();
    if (host::cd_device_close(cd.device) == 0) cd.opened = 0;
}

// Length of mci_track into track_length_ms (frames ignored).
bool query_length(host::CdTime* len) {
    if (host::cd_device_track_length(cd.device, u32(cd.mci_track), len) != 0) {
        cd.failed = 1;
        return false;
    }
    // A length of 3:20 becomes 200,000 ms. on_play and on_resume both need this value for their
    // timers.
    cd.track_length_ms = (u32(len->minutes) * 60 + len->seconds) * 1000;
    return true;
}

void on_play(i32 track) {
    if (!ready()) return;
    // Stops a track that is still playing, along with its timer, before the new length overwrites
    // track_length_ms.
    on_stop();
    // QUIRK: requested track 2 is handed to the device as track 0, which no
    // disc has; the game never asks for CD tracks.
    cd.mci_track = track > 1 ? track - 2 : track;
    host::CdTime len;
    if (!query_length(&len)) return;
    if (host::cd_device_play(cd.device, u32(cd.mci_track), len) != 0) {
        cd.failed = 1;
        return;
    }
    cd.playing = 1;
    cd.paused = 0;
    cd.play_start_tick = host::tick_count();
    kill_timer();
    cd.timer = host::timer_set(cd.track_length_ms);
    cd.paused_total_ms = 0;
}

void on_pause() {
    if (!ready()) return;
    if (host::cd_device_pause(cd.device) != 0) {
        cd.failed = 1;
        return;
    }
    cd.paused = 1;
    // The timer keeps running during a pause. on_timer ignores it while `paused` is set, and
    // on_resume replaces it using this tick.
    cd.pause_tick = host::tick_count();
}

void on_resume() {
    host::CdTime len;
    if (!query_length(&len)) return;
    host::cd_device_resume(cd.device);  // the result is ignored
    cd.playing = 1;
    const u32 now = host::tick_count();
    // Only time spent paused counts: a resume without a pause would
    // otherwise add the whole time since start-up.
    if (cd.paused) cd.paused_total_ms += now - cd.pause_tick;
    cd.paused = 0;
    kill_timer();
    // Time left is the track's end, moved back by the pauses, minus now. Started at tick 1,000
    // with 180,000 ms, paused at 61,000 and resumed at 71,000: 10,000 + 1,000 + 180,000 - 71,000 =
    // 120,000. The sum is 64-bit so that an overdue track gives a negative number, which the clamp
    // turns into 1 ms, rather than a huge unsigned delay.
    const i64 remaining = i64(cd.paused_total_ms) + cd.play_start_tick + cd.track_length_ms - now;
    cd.timer = host::timer_set(u32(std::clamp<i64>(remaining, 1, 0x7FFFFFFF)));
}

void on_timer() {
    if (cd.paused) return;
    host::event_reset(cd.status_event);
    on_poll();
    // Unsigned subtraction gives the right span even when the tick counter wraps between start and
    // now.
    const u32 elapsed = host::tick_count() - cd.paused_total_ms - cd.play_start_tick;
    // The track counts as running only while the device says so and its length has not passed; if
    // either fails, the range moves on.
    if (cd.playing.load() && elapsed <= cd.track_length_ms) return;
    if (cd.current_track < cd.last_track) {
        ++cd.current_track;
        // Posted without the range flag, so the loop leaves the stored range and repeats_done
        // alone and just starts this track.
        post(kCdMsgPlay, u32(cd.current_track));
        return;
    }
    // repeats_done counts finished passes before the current one. With repeat_count 3 the range
    // restarts at 0 and 1 and ends at 2, making three passes; with 1 it ends after the first.
    if (cd.repeat_count != 15 && cd.repeats_done >= cd.repeat_count - 1) return;  // the range is finished
    ++cd.repeats_done;
    cd.current_track = cd.first_track;
    post(kCdMsgPlay, u32(cd.current_track));
}

// Sets every recorded control to `value` (times its saved value over
// 100,000 when scaled).
void set_mixers(u32 volume, bool restore) {
    for (const CdMixerControl& c : cd.mixer_controls) {
        u32 handle;
        if (host::mixer_open(c.mixer, &handle) != 0) continue;
        u32 v = c.saved;
        // With volume 50,000 and a saved value of 40,000 the control gets about 20,000. The upper
        // limit keeps rounding from lifting it above the saved value.
        if (!restore) v = std::min<u32>(u32(double(volume) * 0.00001 * double(c.saved)), c.saved);
        host::mixer_set_value(handle, c.control, v);
        host::mixer_close(handle);
    }
}

u32 cd_audio_thread(void*) {
    host::message_peek(nullptr, false);  // creates the queue
    host::event_set(cd.ready_event);
    host::ThreadMessage m;
    while (host::message_get(&m)) {
        switch (m.message) {
            case kCdMsgTimer: on_timer(); break;
            case kCdMsgOpen: on_open(); break;
            case kCdMsgClose: on_close(); break;
            case kCdMsgPlay:
                if (m.lparam & kRangeFlag) {
                    cd.first_track = i32(m.wparam);
                    cd.last_track = i32(u16(m.lparam));
                    cd.repeat_count = i32(u16(m.lparam >> 16));
                    cd.repeats_done = 0;
                    cd.current_track = cd.first_track;
                }
                on_play(i32(m.wparam));
                break;
            case kCdMsgStop: on_stop(); break;
            case kCdMsgPause: on_pause(); break;
            case kCdMsgResume: on_resume(); break;
            case kCdMsgPoll: on_poll(); break;
            case kCdMsgVolume: set_mixers(m.wparam, false); break;
            case kCdMsgRestore: set_mixers(0, true); break;
            default: break;
        }
    }
    // Covers a device that is still open when the loop ends; on_close returns at once if it was
    // already closed.
    on_close();
    kill_timer();
    return 0;
}

// ---- Game side -----------------------------------------------------------

// 0 when a drive with a disc answers, else the failure code.
int probe() {
    if (ready()) return 0;
    u16 id;
    if (host::cd_device_open(&id) != 0) {
        host::debug_string(kOpenFailed);
        return 2;
    }
    bool present = false;
    int result;
    if (host::cd_device_media_present(id, &present) != 0) {
        host::debug_string(kStatusFailed);
        result = 5;
    } else {
        result = present ? 0 : 6;
    }
    if (host::cd_device_close(id) != 0) {
        host::debug_string(kCloseFailed);
        result = 4;
    }
    return result;
}

// Records the first volume control of every CD source line of every mixer;
// any failing query ends the search, keeping what was found.
void find_mixer_controls() {
    const u32 mixers = host::mixer_count();
    for (u32 i = 0; i < mixers && cd.mixer_controls.size() < kMaxMixerControls; ++i) {
        u32 h;
        if (host::mixer_open(i, &h) != 0) return;
        bool stop = false;
        u32 dests = 0;
        if (host::mixer_destination_count(h, &dests) != 0) stop = true;
        for (u32 d = 0; !stop && d < dests; ++d) {
            u32 sources = 0;
            if (host::mixer_source_count(h, d, &sources) != 0) {
                stop = true;
                break;
            }
            for (u32 s = 0; !stop && s < sources && cd.mixer_controls.size() < kMaxMixerControls; ++s) {
                host::MixerLineInfo line;
                if (host::mixer_source_line(h, d, s, &line) != 0) {
                    stop = true;
                    break;
                }
                // Other kinds of line are passed over, whereas a CD line without a usable volume
                // control ends the search.
                if (line.component_type != host::MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC ||
                    !(line.flags & host::MIXERLINE_LINEF_SOURCE))
                    continue;
                u32 control;
                if (line.control_count == 0 ||
                    host::mixer_line_control(h, line.line_id, host::MIXERCONTROL_CONTROLTYPE_VOLUME, &control) != 0) {
                    stop = true;
                    break;
                }
                CdMixerControl rec{i, control, 0};
                // A control whose value cannot be read is left out, since there would be nothing
                // to scale or restore; the search continues.
                if (host::mixer_get_value(h, control, &rec.saved) == 0) cd.mixer_controls.push_back(rec);
            }
        }
        host::mixer_close(h);
        if (stop) return;
    }
}

}  // namespace

void cd_audio_thread_start() {
    // Ends a previous run first, so that its thread is gone before the shared fields are reset.
    cd_audio_thread_stop();
    cd.device = 0xFFFF;
    cd.opened = 0;
    cd.playing = 0;
    cd.paused = 0;
    cd.status_valid = 0;
    cd.first_track = cd.last_track = cd.current_track = 0;
    cd.repeats_done = cd.repeat_count = 0;
    cd.timer = 0;
    cd.mixer_controls.clear();
    if (probe() != 0) return;
    cd.ready_event = host::event_create(false, false);
    cd.status_event = host::event_create(false, false);
    cd.thread = host::thread_start(cd_audio_thread, nullptr, &cd.thread_id);
    if (!cd.thread) {
        host::event_close(cd.ready_event);
        host::event_close(cd.status_event);
        cd.ready_event = cd.status_event = nullptr;
        return;
    }
    // A message posted to a thread that has no queue yet is lost. The worker signals this event
    // once its queue exists, so requests made after this call arrive.
    host::event_wait(cd.ready_event, host::kInfinite);
    find_mixer_controls();
}

void cd_audio_thread_stop() {
    post(kCdMsgClose);
    post(kCdMsgRestore);
    if (cd.thread) {
        // Quit goes last so that the close and the volume restore are handled before the loop
        // ends.
        post(kCdMsgQuit);
        host::thread_wait(cd.thread, host::kInfinite);
        host::thread_close(cd.thread);
        cd.thread = nullptr;
        cd.thread_id = 0;
    }
    // The worker signals status_event in on_poll, so the events are closed only after it has
    // ended.
    host::event_close(cd.ready_event);
    host::event_close(cd.status_event);
    cd.ready_event = cd.status_event = nullptr;
}

void cd_audio_open() { post(kCdMsgOpen); }
void cd_audio_close() { post(kCdMsgClose); }

i32 cd_audio_play(i32 first, i32 last, i32 repeat) {
    if (!ready()) return 0;
    // A request for 0 repeats, which cd_command.cpp sends for a single play, becomes 1. The result
    // 1 means the request was posted, not that the track has started.
    repeat = std::clamp(repeat, 1, 15);
    post(kCdMsgPlay, u32(first), pack_range(last, repeat));
    return 1;
}

void cd_audio_stop() { post(kCdMsgStop); }
void cd_audio_pause() { post(kCdMsgPause); }
void cd_audio_resume() { post(kCdMsgResume); }
void cd_audio_post_restore() { post(kCdMsgRestore); }

void cd_audio_set_volume(const SoundAttributes& a) {
    if (!(a.mask & 0xC0)) return;
    // Maps the 16-bit level to 0..100,000: 16,384 gives 50,000 and 32,767 gives 99,996. Negative
    // levels end up as 0.
    const double v = double(a.cd_right) * (1.0 / 32768.0) * 100000.0;
    const u32 volume = u32(std::clamp(i64(v), i64(0), i64(100000)));
    if (volume == cd.last_volume) return;
    post(kCdMsgVolume, volume);
    cd.last_volume = volume;
}

i32 cd_audio_status() {
    if (!cd.thread) return 1;
    return cd.status_valid.load() ? cd.playing.load() : 0;
}

i32 cd_audio_ready() { return ready() ? 1 : 0; }
