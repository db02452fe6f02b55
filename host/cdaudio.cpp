/*
 * Models a CD drive and a set of audio mixers in memory, from the scripts handed to
 * cd_drive_insert and mixer_install. No timer runs for playback: play notes the start tick, and
 * the pause and mode calls first compare the elapsed time with the track's length. One mutex
 * guards both halves. The public functions take it and the helpers rely on it being held, because
 * a std::mutex must not be locked twice by one thread. Device and mixer calls return 0 or
 * kCdError, and write their outputs only on success.
 */
#include "host/cdaudio.h"

#include <mutex>
#include "host/clock.h"
#include "host/debug.h"
#include "host/run_options.h"

namespace host {
namespace {

std::mutex g_lock;

// ---- Drive ---------------------------------------------------------------

struct Drive {
    bool present = false;
    CdDriveScript script;
    int opens = 0;
    u16 next_id = 1;
    bool tmsf = false;
    std::vector<u32> plays;
    // Playback: the track plays for length_ms of host time, not counting
    // pauses.
    bool playing = false;
    bool paused = false;
    u32 start = 0;
    u32 pause_tick = 0;
    u32 paused_ms = 0;
    u32 length_ms = 0;
};
Drive g_drive;

// A CD second has 75 frames: 3 minutes, 25 seconds and 30 frames give 205000 + 400 = 205400 ms.
u32 length_ms(const CdTime& t) { return (u32(t.minutes) * 60 + t.seconds) * 1000 + u32(t.frames) * 1000 / 75; }

// Ends a playback whose time has run out. Caller holds g_lock.
void update_playback() {
    // A paused track cannot run out: the current pause is added to paused_ms only on resume, so
    // testing now would count it as playing time.
    if (!g_drive.playing || g_drive.paused) return;
    if (tick_count() - g_drive.start - g_drive.paused_ms >= g_drive.length_ms) g_drive.playing = false;
}

// Checks that some open is outstanding, not which id it returned; 0 is never a valid id.
bool device_ok(u16 id) { return g_drive.present && id != 0 && g_drive.opens > 0; }

// ---- Mixers --------------------------------------------------------------

std::vector<MixerScript> g_mixers;

u32 line_id(u32 dest, u32 src) { return dest << 16 | src; }
u32 control_id(u32 line, u32 index) { return line << 8 | index; }

// Handles are mixer indices plus one. Callers hold g_lock.
MixerScript* mixer_at(u32 handle) { return handle == 0 || handle > g_mixers.size() ? nullptr : &g_mixers[handle - 1]; }

// Each index is checked before use, so a stale or made-up id gives null. The pointer leads into
// g_mixers and holds only until mixer_install replaces the list, so use it under the lock.
MixerLineScript* line_at(u32 handle, u32 dest, u32 src) {
    MixerScript* m = mixer_at(handle);
    if (!m || dest >= m->destinations.size() || src >= m->destinations[dest].size()) return nullptr;
    return &m->destinations[dest][src];
}

MixerLineScript* line_at(u32 handle, u32 line) { return line_at(handle, line >> 16, line & 0xFFFF); }

MixerControlScript* control_at(u32 handle, u32 id) {
    MixerLineScript* l = line_at(handle, id >> 8);
    const u32 index = id & 0xFF;
    return l && index < l->controls.size() ? &l->controls[index] : nullptr;
}

}  // namespace

u32 cd_device_open(u16* id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!id) return kCdError;
    if (!g_drive.present) {
        // The platform's own message is a debug string in Japanese; the
        // person at the window is told in plain words. A headless run has
        // no sound at all, and says so when it starts.
        if (!run_options().headless)
            notice_once("cd audio", "no CD audio device; the game goes on without CD audio (its music plays "
                                    "from the bgm folder)");
        return kCdError;
    }
    ++g_drive.opens;
    *id = g_drive.next_id++;
    // After id 65535 the counter wraps to 0, which device_ok rejects, so numbering restarts at 1.
    if (g_drive.next_id == 0) g_drive.next_id = 1;
    return 0;
}

u32 cd_device_close(u16 id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!device_ok(id)) return kCdError;
    // Only the last close ends the playback; while other opens remain, the track goes on.
    if (--g_drive.opens == 0) {
        g_drive.playing = false;
        g_drive.paused = false;
    }
    return 0;
}

u32 cd_device_media_present(u16 id, bool* present) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!device_ok(id) || !present) return kCdError;
    *present = g_drive.script.disc;
    return 0;
}

u32 cd_device_set_tmsf(u16 id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!device_ok(id) || g_drive.script.fail_time_format) return kCdError;
    g_drive.tmsf = true;
    return 0;
}

u32 cd_device_track_length(u16 id, u32 track, CdTime* length) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!device_ok(id) || !length || !g_drive.script.disc) return kCdError;
    // Tracks count from 1, the script's list from 0.
    if (track < 1 || track > g_drive.script.tracks.size()) return kCdError;
    *length = g_drive.script.tracks[track - 1];
    return 0;
}

// Starts the track afresh, dropping any earlier playback or pause. The end position `to` is taken
// as the playing time from the track's start. Each accepted call is also logged for
// cd_drive_plays.
u32 cd_device_play(u16 id, u32 track, const CdTime& to) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!device_ok(id) || track < 1 || track > g_drive.script.tracks.size()) return kCdError;
    g_drive.plays.push_back(track);
    g_drive.playing = true;
    g_drive.paused = false;
    g_drive.start = tick_count();
    g_drive.paused_ms = 0;
    g_drive.length_ms = length_ms(to);
    return 0;
}

u32 cd_device_resume(u16 id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!device_ok(id) || !g_drive.playing || !g_drive.paused) return kCdError;
    g_drive.paused = false;
    // A pause at tick 5000 resumed at 8000 adds 3000 ms, which update_playback then leaves out of
    // the elapsed time.
    g_drive.paused_ms += tick_count() - g_drive.pause_tick;
    return 0;
}

u32 cd_device_stop(u16 id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!device_ok(id)) return kCdError;
    g_drive.playing = false;
    g_drive.paused = false;
    return 0;
}

u32 cd_device_pause(u16 id) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!device_ok(id)) return kCdError;
    // Without this, a track whose time is already up would be marked paused and would never be
    // seen to end.
    update_playback();
    if (g_drive.playing && !g_drive.paused) {
        g_drive.paused = true;
        g_drive.pause_tick = tick_count();
    }
    return 0;
}

u32 cd_device_mode(u16 id, u32* mode) {
    std::lock_guard<std::mutex> g(g_lock);
    if (!device_ok(id) || !mode) return kCdError;
    update_playback();
    // The missing disc is tested first, so it outranks whatever the playback flags say.
    if (!g_drive.script.disc)
        *mode = MCI_MODE_NOT_READY;
    else if (g_drive.playing)
        *mode = g_drive.paused ? MCI_MODE_PAUSE : MCI_MODE_PLAY;
    else
        *mode = MCI_MODE_STOP;
    return 0;
}

void cd_drive_insert(const CdDriveScript& drive) {
    std::lock_guard<std::mutex> g(g_lock);
    // Starts from a fresh drive: the open count, play log and playback are cleared, so ids handed
    // out earlier fail until the device is opened again.
    g_drive = Drive{};
    g_drive.present = true;
    g_drive.script = drive;
}

void cd_drive_remove() {
    std::lock_guard<std::mutex> g(g_lock);
    g_drive = Drive{};
}

std::vector<u32> cd_drive_plays() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_drive.plays;
}

int cd_drive_open_count() {
    std::lock_guard<std::mutex> g(g_lock);
    return g_drive.opens;
}

// ---- Mixers --------------------------------------------------------------

u32 mixer_count() {
    std::lock_guard<std::mutex> g(g_lock);
    return u32(g_mixers.size());
}

u32 mixer_open(u32 index, u32* handle) {
    std::lock_guard<std::mutex> g(g_lock);
    // A mixer scripted to fail its open still counts in mixer_count, so callers meet the failure
    // only here.
    if (!handle || index >= g_mixers.size() || g_mixers[index].fail_open) return kCdError;
    *handle = index + 1;
    return 0;
}

u32 mixer_close(u32 handle) {
    std::lock_guard<std::mutex> g(g_lock);
    // Opening keeps no record, so closing only checks the handle, and the same handle stays
    // usable.
    return mixer_at(handle) ? 0 : kCdError;
}

u32 mixer_destination_count(u32 handle, u32* count) {
    std::lock_guard<std::mutex> g(g_lock);
    const MixerScript* m = mixer_at(handle);
    if (!count || !m) return kCdError;
    *count = u32(m->destinations.size());
    return 0;
}

u32 mixer_source_count(u32 handle, u32 dest, u32* count) {
    std::lock_guard<std::mutex> g(g_lock);
    const MixerScript* m = mixer_at(handle);
    if (!count || !m || dest >= m->destinations.size()) return kCdError;
    *count = u32(m->destinations[dest].size());
    return 0;
}

u32 mixer_source_line(u32 handle, u32 dest, u32 src, MixerLineInfo* line) {
    std::lock_guard<std::mutex> g(g_lock);
    const MixerLineScript* l = line_at(handle, dest, src);
    if (!line || !l) return kCdError;
    line->component_type = l->component_type;
    line->flags = l->source ? MIXERLINE_LINEF_SOURCE : 0;
    line->control_count = u32(l->controls.size());
    line->line_id = line_id(dest, src);
    return 0;
}

// Finds the line's first control of the given type; later ones of the same type are not reported.
// The id it returns is what mixer_get_value and mixer_set_value expect.
u32 mixer_line_control(u32 handle, u32 line, u32 type, u32* id) {
    std::lock_guard<std::mutex> g(g_lock);
    const MixerLineScript* l = line_at(handle, line);
    if (!id || !l) return kCdError;
    const auto& controls = l->controls;
    for (u32 i = 0; i < controls.size(); ++i) {
        if (controls[i].type == type) {
            *id = control_id(line, i);
            return 0;
        }
    }
    return kCdError;
}

u32 mixer_get_value(u32 handle, u32 id, u32* value) {
    std::lock_guard<std::mutex> g(g_lock);
    MixerControlScript* c = control_at(handle, id);
    // A control scripted with fail_read refuses reads here but still accepts writes, and
    // mixer_value still shows its value.
    if (!c || !value || c->fail_read) return kCdError;
    *value = c->value;
    return 0;
}

u32 mixer_set_value(u32 handle, u32 id, u32 value) {
    std::lock_guard<std::mutex> g(g_lock);
    MixerControlScript* c = control_at(handle, id);
    if (!c) return kCdError;
    // The value is stored as given, with no range applied.
    c->value = value;
    return 0;
}

void mixer_install(const std::vector<MixerScript>& mixers) {
    std::lock_guard<std::mutex> g(g_lock);
    g_mixers = mixers;
}

u32 mixer_value(u32 mixer, u32 dest, u32 src, u32 control) {
    std::lock_guard<std::mutex> g(g_lock);
    // Takes a mixer index rather than a handle, hence the + 1. A result of 0 may mean a zero value
    // or no such control.
    MixerControlScript* c = control_at(mixer + 1, control_id(line_id(dest, src), control));
    return c ? c->value : 0;
}

}  // namespace host
