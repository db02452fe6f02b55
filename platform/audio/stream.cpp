#include "platform/audio/stream.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include "platform/audio/voices.h"
#include "platform/audio/wav_load.h"

namespace {

std::atomic<i32> g_readers_running{0};

// Counts a reader thread for as long as it runs.
struct RunningReader {
    RunningReader() { ++g_readers_running; }
    ~RunningReader() { --g_readers_running; }
};

// Error end: the voice stops and is marked not loaded, so that later play,
// pause and stop calls return 0 until it is unloaded.
u32 error_end(SoundVoice& v) {
    v.buffer->stop();
    v.flags.fetch_and(~kVoiceLoaded);
    v.lock->leave();
    return 1;
}

}  // namespace

u32 stream_reader_thread(void* param) {
    RunningReader running;
    const i32 index = i32(reinterpret_cast<std::intptr_t>(param));
    SoundVoice& v = g_sound_voices[index];
    v.lock->enter();
    v.fill_offset = 0;
    u32 seen_rewinds = v.rewinds;
    v.lock->leave();
    // 0 while data is read, 1 after the half in which the data ended, 2
    // after one further half of silence.
    int end = 0;
    host::Event* events[2] = {v.half_event, v.wake_event};

    for (;;) {
        host::event_wait_any(events, 2, host::kInfinite);
        if (!(v.flags.load() & kVoiceLoaded)) {
            v.buffer->stop();
            return 0;
        }
        if (host::event_wait(v.half_event, 0) != 0) continue;  // only woken by a stop
        host::event_reset(v.half_event);
        v.lock->enter();
        if (!(v.flags.load() & kVoiceLoaded)) {
            v.lock->leave();
            return 0;
        }
        if (v.rewinds != seen_rewinds) {
            // Stopped and rewound from outside: the data starts over.
            seen_rewinds = v.rewinds;
            end = 0;
        }
        const u32 half = v.buffer_bytes / 2;
        const u8 silence = (v.flags.load() & kVoiceEightBit) ? 0x80 : 0x00;

        u32 status;
        if (host::ds_failed(v.buffer->get_status(&status))) return error_end(v);
        if ((status & host::DSBSTATUS_BUFFERLOST) && !voice_restore(v)) return error_end(v);
        u32 pos;
        if (host::ds_failed(v.buffer->get_current_position(&pos, nullptr))) return error_end(v);
        // Keep the play cursor out of the half about to be written.
        if (v.fill_offset == 0 && pos < half) {
            if (host::ds_failed(v.buffer->set_current_position(half + 4))) return error_end(v);
        } else if (v.fill_offset == half && pos >= half) {
            if (host::ds_failed(v.buffer->set_current_position(0))) return error_end(v);
        }

        void *p1, *p2;
        u32 n1, n2;
        i32 r = v.buffer->lock(v.fill_offset, half, &p1, &n1, &p2, &n2, 0);
        if (r == host::DSERR_BUFFERLOST && voice_restore(v)) r = v.buffer->lock(v.fill_offset, half, &p1, &n1, &p2, &n2, 0);
        if (host::ds_failed(r)) return error_end(v);

        if (end == 2) {
            v.buffer->unlock(p1, n1, p2, n2);
            if (!stream_rewind(index)) return error_end(v);
            seen_rewinds = v.rewinds;
            end = 0;
            v.fill_offset = 0;
            v.lock->leave();
            continue;
        }
        u8* dst = static_cast<u8*>(p1);
        if (end == 1) {
            std::memset(dst, silence, n1);
            end = 2;
        } else {
            SampleRead read = voice_read_samples(v, v.file, dst, n1);
            if (read.failed) {
                // The half keeps what it held; move the cursor away from it.
                if (host::ds_failed(v.buffer->set_current_position(v.fill_offset == 0 ? half + 4 : 0))) {
                    v.buffer->unlock(p1, n1, p2, n2);
                    return error_end(v);
                }
            } else if (read.ended) {
                end = 1;
            }
        }
        v.buffer->unlock(p1, n1, p2, n2);
        v.fill_offset = v.fill_offset == 0 ? half : 0;
        v.lock->leave();
    }
}

i32 stream_rewind(i32 voice) {
    SoundVoice* v = voice_slot(voice);
    if (!v || !v->buffer) return 0;
    u32 status;
    if (host::ds_failed(v->buffer->get_status(&status))) return 0;
    if ((status & host::DSBSTATUS_BUFFERLOST) && !voice_restore(*v)) return 0;
    if ((status & host::DSBSTATUS_PLAYING) && host::ds_failed(v->buffer->stop())) return 0;
    host::event_reset(v->half_event);
    if (!v->file || std::fseek(v->file, long(v->data_start), SEEK_SET) != 0 ||
        std::ftell(v->file) != long(v->data_start))
        return 0;
    if (!voice_fill(v->file, voice, 0, v->buffer_bytes)) return 0;
    v->buffer->set_current_position(0);
    ++v->rewinds;
    return 1;
}

i32 stream_reader_threads_running() { return g_readers_running.load(); }

void stream_request_set(std::FILE*, i32, u32) {}
void stream_request_clear(i32) {}
void stream_request_close() {}
