#include "platform/audio/voices.h"

#include <algorithm>
#include "host/debug.h"
#include "host/release.h"
#include "platform/audio/stream.h"
#include "platform/audio/wav_load.h"

host::SoundDevice* g_sound_device = nullptr;
host::SoundBuffer* g_sound_primary = nullptr;
host::SoundListener* g_sound_listener = nullptr;
SoundVoice* g_sound_voices = nullptr;
i32 g_sound_voice_count = 0;
host::WindowHandle g_sound_window = 0;
std::atomic<u32> g_sound_state{0};
u32 g_speaker_config = 0;

namespace {

bool ready() { return (g_sound_state.load() & kSoundReady) != 0; }

// What a voice operation asks for after its work: a result, or that the
// voice be dropped because its lost buffer could not be restored.
enum class Outcome { fail, ok, drop };

// Unloads one voice that holds a buffer: a streamed voice is told to end,
// its reader thread is waited for, then it is destroyed; a static voice
// releases its objects.
void unload_voice(i32 index) {
    SoundVoice& v = g_sound_voices[index];
    if (!v.buffer) return;
    if (v.flags.load() & kVoiceStreamed) {
        v.flags.fetch_and(~kVoiceLoaded);
        host::event_set(v.wake_event);
        host::thread_wait(v.thread, host::kInfinite);
        voice_destroy(index);
    } else {
        host::release_and_clear(v.buffer_3d);
        host::release_and_clear(v.buffer);
        voice_clear(v);
    }
}

// Runs the body of play, pause or stop: a streamed voice under its lock
// (returning 0 when it is no longer loaded), a static one as it is. A voice
// whose restore failed is unloaded after its lock was left, so its reader
// thread can end first.
template <class Body>
i32 run_voice_op(i32 index, Body body) {
    SoundVoice* v = voice_slot(index);
    if (!v || !v->buffer) return 0;
    Outcome r;
    if (v->flags.load() & kVoiceStreamed) {
        v->lock->enter();
        r = (v->flags.load() & kVoiceLoaded) ? body(*v, true) : Outcome::fail;
        v->lock->leave();
    } else {
        r = body(*v, false);
    }
    if (r == Outcome::drop) {
        unload_voice(index);
        return 0;
    }
    return r == Outcome::ok ? 1 : 0;
}

// Reads the status; a lost buffer is restored. fail: the read failed; drop:
// the restore failed.
Outcome read_status(SoundVoice& v, u32* status) {
    if (host::ds_failed(v.buffer->get_status(status))) return Outcome::fail;
    if ((*status & host::DSBSTATUS_BUFFERLOST) && !voice_restore(v)) return Outcome::drop;
    return Outcome::ok;
}

}  // namespace

SoundVoice* voice_slot(i32 voice) {
    if (!ready() || voice < 0 || voice >= g_sound_voice_count || !g_sound_voices) return nullptr;
    return &g_sound_voices[voice];
}

void voice_clear(SoundVoice& v) {
    v.buffer = nullptr;
    v.buffer_3d = nullptr;
    v.notify = nullptr;
    v.file = nullptr;
    v.half_event = nullptr;
    v.wake_event = nullptr;
    v.lock = nullptr;
    v.thread = nullptr;
    v.buffer_bytes = 0;
    v.fill_offset = 0;
    v.data_start = 0;
    v.data_end = 0;
    v.rewinds = 0;
    v.memory_base = nullptr;
    v.memory_cursor = nullptr;
    v.flags.store(0);
}

bool voice_restore(SoundVoice& v) { return v.buffer && !host::ds_failed(v.buffer->restore()); }

i32 sound_system_init(host::WindowHandle window, i32 count, u32 rate, u16 channels, u16 bits) {
    if (!window || count <= 0) return 1;
    if (ready()) return 1;  // already started: a second start would orphan the voices

    g_speaker_config = host::DSSPEAKER_STEREO;
    g_sound_device = nullptr;
    g_sound_primary = nullptr;
    g_sound_listener = nullptr;
    g_sound_state = 0;
    g_sound_window = window;
    g_sound_voices = new (std::nothrow) SoundVoice[count];
    if (!g_sound_voices) return 0;
    g_sound_voice_count = count;

    bool ok = !host::ds_failed(host::sound_device_create(&g_sound_device));
    ok = ok && !host::ds_failed(g_sound_device->set_cooperative_level(window, host::DSSCL_EXCLUSIVE));
    if (ok) {
        host::BufferDesc d;
        d.size = 36;
        d.flags = host::DSBCAPS_PRIMARYBUFFER | host::DSBCAPS_CTRL3D;
        ok = !host::ds_failed(g_sound_device->create_buffer(d, &g_sound_primary));
    }
    ok = ok && !host::ds_failed(g_sound_primary->query_listener(&g_sound_listener));
    if (!ok) {
        host::release_and_clear(g_sound_primary);
        host::release_and_clear(g_sound_device);
        delete[] g_sound_voices;
        g_sound_voices = nullptr;
        g_sound_voice_count = 0;
        g_sound_window = 0;
        host::debug_string("Not Initialized Sound System!!");
        return 0;
    }

    host::SoundDeviceCaps caps;
    g_sound_device->get_caps(&caps);
    if (!(caps.flags & host::DSCAPS_PRIMARY16BIT) && bits == 16) bits = 8;
    if (!(caps.flags & host::DSCAPS_PRIMARYSTEREO) && channels == 2) channels = 1;
    host::WaveFormat f;
    f.format_tag = host::WAVE_FORMAT_PCM;
    f.channels = channels;
    f.samples_per_sec = rate;
    f.avg_bytes_per_sec = u32(u64(channels) * bits * rate / 8);
    f.block_align = u16(channels * bits / 8);
    f.bits_per_sample = bits;
    g_sound_primary->set_format(&f);  // the result is ignored: the device keeps its format

    g_sound_state.fetch_or(kSoundReady);
    g_sound_device->compact();
    return 1;
}

void sound_system_shutdown() {
    if (!ready()) return;
    g_sound_primary->stop();
    voice_unload_range(0, 0, 2);
    g_sound_state = 0;
    delete[] g_sound_voices;
    g_sound_voices = nullptr;
    g_sound_voice_count = 0;
    host::release_and_clear(g_sound_listener);
    host::release_and_clear(g_sound_primary);
    host::release_and_clear(g_sound_device);
    g_sound_window = 0;
}

host::SoundDevice* sound_get_device() { return g_sound_device; }

i32 sound_set_speaker_config(u32 config) {
    if (!ready() || !g_sound_device) return 0;
    if (!host::ds_failed(g_sound_device->set_speaker_config(config))) return 1;
    g_sound_device->set_speaker_config(g_speaker_config);
    return 0;
}

i32 voice_is_playing(i32 voice) {
    if (!g_sound_device || voice < 0 || voice >= g_sound_voice_count || !g_sound_voices) return 0;
    SoundVoice& v = g_sound_voices[voice];
    u32 status;
    if (!v.buffer || host::ds_failed(v.buffer->get_status(&status))) return 0;
    return (status & host::DSBSTATUS_PLAYING) ? 1 : 0;
}

i32 voice_play(i32 voice, i32 loop) {
    return run_voice_op(voice, [loop](SoundVoice& v, bool streamed) {
        u32 status;
        Outcome s = read_status(v, &status);
        if (s != Outcome::ok) return s;
        if (status & host::DSBSTATUS_PLAYING) {
            if (streamed) return Outcome::ok;
            // A static voice always restarts from its start.
            v.buffer->stop();
            v.buffer->set_current_position(0);
        }
        if (loop == 1)
            v.flags.fetch_or(kVoiceLoop);
        else
            v.flags.fetch_and(~kVoiceLoop);
        // A stream always plays its ring looping: the reader thread ends it.
        const u32 play_flags = (streamed || loop == 1) ? host::DSBPLAY_LOOPING : 0;
        i32 r = v.buffer->play(0, 0, play_flags);
        if (r == host::DSERR_BUFFERLOST) {
            if (!voice_restore(v)) return Outcome::drop;
            r = v.buffer->play(0, 0, play_flags);
        }
        return host::ds_failed(r) ? Outcome::fail : Outcome::ok;
    });
}

i32 voice_pause(i32 voice) {
    return run_voice_op(voice, [voice](SoundVoice& v, bool streamed) {
        u32 status;
        Outcome s = read_status(v, &status);
        if (s != Outcome::ok) return s;
        if (!(status & host::DSBSTATUS_PLAYING)) return Outcome::ok;
        if (host::ds_failed(v.buffer->stop())) return Outcome::fail;
        if (streamed) {
            // The rest of the half that was playing is dropped: a later play
            // resumes at the start of the buffer, after the second half was
            // refilled.
            const u32 half = v.buffer_bytes / 2;
            u32 pos;
            if (!host::ds_failed(v.buffer->get_current_position(&pos, nullptr)) && pos >= half) {
                voice_fill(v.file, voice, half, half);
                v.buffer->set_current_position(0);
                v.fill_offset = 0;
            }
        }
        return Outcome::ok;
    });
}

i32 voice_stop(i32 voice) {
    return run_voice_op(voice, [voice](SoundVoice& v, bool streamed) {
        if (streamed) {
            if (!stream_rewind(voice)) return Outcome::drop;
            v.fill_offset = 0;
            return Outcome::ok;
        }
        u32 status;
        Outcome s = read_status(v, &status);
        if (s != Outcome::ok) return s;
        if ((status & host::DSBSTATUS_PLAYING) && host::ds_failed(v.buffer->stop())) return Outcome::fail;
        v.buffer->set_current_position(0);
        return Outcome::ok;
    });
}

i32 voice_set_volume(i32 voice, i32 volume) {
    SoundVoice* v = voice_slot(voice);
    if (!v || !v->buffer) return 0;
    if (v->flags.load() & kVoiceVolumeLocked) return 0;
    volume = std::clamp(volume, host::DSBVOLUME_MIN, host::DSBVOLUME_MAX);
    return host::ds_failed(v->buffer->set_volume(volume)) ? 0 : 1;
}

i32 voice_unload_range(i32 first, i32 last, i32 mode) {
    if (!ready()) return 0;
    i32 from, to;
    switch (mode) {
        case 0: from = to = first; break;
        case 1: from = first; to = last; break;
        case 2: from = 0; to = g_sound_voice_count - 1; break;
        default: return 0;
    }
    from = std::max(from, 0);
    to = std::min(to, g_sound_voice_count - 1);
    for (i32 i = from; i <= to; ++i) unload_voice(i);
    g_sound_device->compact();
    return 1;
}

void voice_destroy(i32 voice) {
    if (voice < 0 || voice >= g_sound_voice_count || !g_sound_voices) return;
    SoundVoice& v = g_sound_voices[voice];
    host::release_and_clear(v.notify);
    host::release_and_clear(v.buffer);
    host::release_and_clear(v.buffer_3d);
    host::event_close(v.half_event);
    host::event_close(v.wake_event);
    if (v.file) {
        stream_request_clear(4);
        std::fclose(v.file);
    }
    host::thread_close(v.thread);
    delete v.lock;
    voice_clear(v);
}
