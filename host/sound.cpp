/*
 * Mixes the playing secondary buffers of a sound device into one signed 16-bit stream. Callers
 * change a buffer's state through SoundBuffer, and mix_frame reads the same state a frame at a
 * time, pulled either by SDL's audio callback or by sound_render. Both sides meet under the mutex
 * of the Core, which the device, its buffers and g_current share by reference count, so a buffer
 * may outlive its device. Calls that can be made to fail ask injected() first, before they take
 * the core lock. SDL's own device lock comes before the core lock, because the callback already
 * runs inside it.
 */
#include "host/sound.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include "host/debug.h"
#include "host/run_options.h"

namespace host {

// ---- Test controls ----------------------------------------------------------

namespace {

// Guards the three globals below. It is not held together with a core lock: set_speaker_config,
// which needs both, takes them one after the other.
std::mutex g_controls_lock;
SoundDeviceTraits g_traits;
// For each kind of call, the code to return and how many more calls get it.
std::map<SoundCall, std::pair<i32, int>> g_failures;
std::vector<u32> g_speaker_log;

// The injected failure of the next call of this kind, or DS_OK.
i32 injected(SoundCall call) {
    std::lock_guard<std::mutex> g(g_controls_lock);
    auto it = g_failures.find(call);
    if (it == g_failures.end()) return DS_OK;
    i32 code = it->second.first;
    // With times = 2 the first call leaves a count of 1 and the second brings it to 0 and removes
    // the entry, so the third call runs normally.
    if (--it->second.second <= 0) g_failures.erase(it);
    return code;
}

}  // namespace

void sound_set_device_traits(const SoundDeviceTraits& traits) {
    std::lock_guard<std::mutex> g(g_controls_lock);
    g_traits = traits;
}

void sound_fail_next(SoundCall call, i32 code, int times) {
    std::lock_guard<std::mutex> g(g_controls_lock);
    // Replaces a failure still pending for the same kind; counts do not add up.
    g_failures[call] = {code, times};
}

void reset_sound_test_controls() {
    std::lock_guard<std::mutex> g(g_controls_lock);
    g_traits = SoundDeviceTraits{};
    g_failures.clear();
    g_speaker_log.clear();
}

std::vector<u32> sound_speaker_log() {
    std::lock_guard<std::mutex> g(g_controls_lock);
    return g_speaker_log;
}

// ---- Objects ------------------------------------------------------------------

u32 SoundObject::add_ref() { return refs_.fetch_add(1) + 1; }

u32 SoundObject::release() {
    // The count is kept in a local because the object, refs_ included, is gone after the delete.
    u32 left = refs_.fetch_sub(1) - 1;
    if (left == 0) delete this;
    return left;
}

// What outlives the device object: the device holds one reference, every buffer holds one, and
// g_current holds one while this core is the newest. As each buffer unregisters itself before
// dropping its reference, the list is empty by the time the core is deleted.
struct SoundDevice::Core {
    std::mutex m;  // guards everything below and every buffer state
    std::atomic<int> refs{1};
    // Bare pointers, each owned by its SoundBuffer, whose destructor takes it out. Primary buffers
    // are not listed, so the mixer does not see them.
    std::vector<SoundBuffer::State*> buffers;  // secondary buffers
    MixFormat fmt{22050, 2};
    WaveFormat primary_fmt{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    SoundDeviceTraits traits;
    u32 speaker = DSSPEAKER_STEREO;
    // 0 when no SDL device is open: headless, or after a failed reopen.
    SDL_AudioDeviceID sdl = 0;
    bool primary_made = false;
};

// Owned by one SoundBuffer. For a primary buffer, data and fmt stay empty, and the format it
// reports is the core's primary_fmt.
struct SoundBuffer::State {
    SoundDevice::Core* core = nullptr;
    bool primary = false;
    u32 flags = 0;
    WaveFormat fmt;
    std::vector<u8> data;
    // With 10 bytes of 4-byte frames this is 8; the 2 bytes left over can be locked and written
    // but are not played.
    u32 frame_end = 0;  // bytes of whole frames
    u32 pos = 0;        // play cursor, frame aligned
    u64 frac = 0;       // fraction of a source frame, 32.32
    bool playing = false;
    bool looping = false;
    bool lost = false;
    i32 volume = 0;
    i32 gain = 65536;  // Q16
    // The events are plain pointers that the mixer signals later, so they must live as long as
    // they stay in this list.
    std::vector<NotifyPosition> notes;
    bool locked = false;
    // The copy that lock hands out: the region from lock_offset first, then the part that wrapped
    // to the start of the buffer.
    std::vector<u8> stage;
    u32 lock_offset = 0;
};

namespace {

using Core = SoundDevice::Core;
using State = SoundBuffer::State;

void core_ref(Core* c) { c->refs.fetch_add(1); }
void core_unref(Core* c) {
    if (c->refs.fetch_sub(1) == 1) delete c;
}

// The newest device's core, for sound_render.
std::mutex g_current_lock;
// Holds a reference of its own. When the newest device goes, this becomes null; it does not fall
// back to an older device.
Core* g_current = nullptr;

// The reference is taken under the lock, so the device cannot be destroyed between reading the
// pointer and using it. The caller must core_unref a non-null result.
Core* acquire_current() {
    std::lock_guard<std::mutex> g(g_current_lock);
    if (g_current) core_ref(g_current);
    return g_current;
}

// Volume is in hundredths of a decibel, and 20 dB is a factor of ten in amplitude: 0 gives 65536
// (unchanged), -600 gives 32846 (about half), -2000 gives 6554. The minimum is cut to true
// silence.
i32 gain_of(i32 volume) {
    if (volume <= DSBVOLUME_MIN) return 0;
    return i32(std::lround(65536.0 * std::pow(10.0, double(volume) / 2000.0)));
}

// One source frame at byte offset p as 16-bit left and right.
void read_frame(const State& b, u32 p, i32& l, i32& r) {
    // 8-bit samples are unsigned around 128: 128 becomes 0, 0 becomes -32768 and 255 becomes
    // 32512. 16-bit samples are little-endian, so the bytes 00 80 give -32768. Mono is copied to
    // both sides.
    const u8* d = b.data.data() + p;
    if (b.fmt.bits_per_sample == 8) {
        l = (i32(d[0]) - 128) * 256;
        r = b.fmt.channels == 2 ? (i32(d[1]) - 128) * 256 : l;
    } else {
        l = i16(u16(d[0] | d[1] << 8));
        r = b.fmt.channels == 2 ? i16(u16(d[2] | d[3] << 8)) : l;
    }
}

// Signals the stop events. Callers hold the core lock; fired, when not null, collects the events
// so that sound_render can wait on them.
void fire_stop(State& b, std::vector<Event*>* fired) {
    for (const NotifyPosition& n : b.notes) {
        if (n.offset != DSBPN_OFFSETSTOP) continue;
        event_set(n.event);
        if (fired) fired->push_back(n.event);
    }
}

// Moves the cursor one source frame on; fires the positions passed.
void step_frame(State& b, std::vector<Event*>* fired) {
    const u32 from = b.pos;
    const u32 to = from + b.fmt.block_align;
    for (const NotifyPosition& n : b.notes) {
        if (n.offset == DSBPN_OFFSETSTOP) continue;
        // Half open, so a position inside a frame fires once: with 4-byte frames and the cursor
        // moving from 8 to 12, offsets 8 to 11 fire and 12 waits for the next step.
        if (n.offset >= from && n.offset < to) {
            event_set(n.event);
            if (fired) fired->push_back(n.event);
        }
    }
    // The end is reached only on whole frames. A looping buffer carries its fraction over the wrap
    // to keep its pitch steady; a finished one drops it, so the next play starts exactly on frame
    // 0.
    if (to >= b.frame_end) {
        b.pos = 0;
        if (!b.looping) {
            b.playing = false;
            b.frac = 0;
            fire_stop(b, fired);
        }
    } else {
        b.pos = to;
    }
}

// Mixes one output frame of every playing buffer into acc. Caller holds the
// core lock.
void mix_frame(Core& c, i32* acc, std::vector<Event*>* fired) {
    // The sums stay 32 bits wide so that loud buffers can add up past 16 bits; the callers clamp
    // once, after all buffers are in.
    acc[0] = acc[1] = 0;
    for (State* b : c.buffers) {
        if (!b->playing || b->lost) continue;
        i32 l0, r0;
        read_frame(*b, b->pos, l0, r0);
        if (b->frac != 0) {
            // Linear interpolation towards the next frame.
            u32 next = b->pos + b->fmt.block_align;
            // At the end a looping buffer blends into its first frame. A non-looping one blends
            // with itself, which holds the last sample and avoids reading past the whole frames.
            if (next >= b->frame_end) next = b->looping ? 0 : b->pos;
            i32 l1, r1;
            read_frame(*b, next, l1, r1);
            i64 f = i64(b->frac >> 16);  // 16-bit fraction
            // With l0 = 100, l1 = 200 and half a frame elapsed, f is 32768 and the result is 150.
            l0 += i32(((l1 - l0) * f) >> 16);
            r0 += i32(((r1 - r0) * f) >> 16);
        }
        if (c.fmt.channels == 1) {
            // A stereo buffer on a mono output is averaged, not summed, so it gets no louder.
            i32 s = b->fmt.channels == 2 ? (l0 + r0) >> 1 : l0;
            acc[0] += i32((i64(s) * b->gain) >> 16);
        } else {
            acc[0] += i32((i64(l0) * b->gain) >> 16);
            acc[1] += i32((i64(r0) * b->gain) >> 16);
        }
        // Source frames per output frame in 32.32 fixed point: 11,025 Hz into 22,050 Hz gives
        // 0x80000000, half a frame, so every second output sample is interpolated. Computed anew
        // each time, it follows a change of output format at once.
        const u64 step = (u64(b->fmt.samples_per_sec) << 32) / c.fmt.rate;
        b->frac += step;
        // A source faster than the output passes several frames here, and stepping them singly
        // lets each notification on the way fire. The playing test ends the loop when a step
        // reaches the end of a non-looping buffer.
        while (b->frac >= (u64(1) << 32) && b->playing) {
            b->frac -= u64(1) << 32;
            step_frame(*b, fired);
        }
    }
}

i16 clamp16(i32 v) { return i16(std::clamp(v, -32768, 32767)); }

// SDL's audio callback, run on SDL's thread with the device lock held. That lock is why fmt can be
// read before the core lock is taken: set_format changes it only while holding both.
void sdl_pull(void* user, Uint8* stream, int len) {
    Core* c = static_cast<Core*>(user);
    const u32 ch = c->fmt.channels;
    const u32 frames = u32(len) / (2 * ch);
    i16* out = reinterpret_cast<i16*>(stream);
    std::lock_guard<std::mutex> g(c->m);
    for (u32 f = 0; f < frames; ++f) {
        i32 acc[2];
        // No list of fired events: the audio thread signals them but must not wait for whoever
        // they wake.
        mix_frame(*c, acc, nullptr);
        for (u32 k = 0; k < ch; ++k) out[f * ch + k] = clamp16(acc[k]);
    }
}

// The person running the game learns once why it is silent.
void say_no_sound() {
    notice_once("sound", "cannot open a sound device (%s); the game goes on without sound", SDL_GetError());
}

// Opens (or reopens) the SDL output in the core's format. Caller holds no
// core lock. False when no audio device could be opened.
bool sdl_open(Core* c) {
    // Closing waits for a running callback to finish, and the callback takes the core lock; a
    // caller holding that lock would deadlock here.
    if (c->sdl) {
        SDL_CloseAudioDevice(c->sdl);
        c->sdl = 0;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = int(c->fmt.rate);
    want.format = AUDIO_S16SYS;
    want.channels = u8(c->fmt.channels);
    want.samples = 1024;
    want.callback = sdl_pull;
    want.userdata = c;
    // The last argument allows no format changes, so SDL converts to the hardware's format itself
    // and sdl_pull can rely on c->fmt without looking at have.
    c->sdl = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!c->sdl) {
        say_no_sound();
        return false;
    }
    // SDL opens devices paused; the callback does not run until this.
    SDL_PauseAudioDevice(c->sdl, 0);
    return true;
}

// The mixer relies on this check: block_align is exactly one frame (2 channels of 16 bits give 4)
// and never 0, so cursor steps and the modulo by it are well defined. avg_bytes_per_sec and
// extra_size are not looked at.
bool valid_pcm(const WaveFormat& f) {
    return f.format_tag == WAVE_FORMAT_PCM && f.channels >= 1 && f.channels <= kMaxBufferChannels &&
           (f.bits_per_sample == 8 || f.bits_per_sample == 16) &&
           f.block_align == f.channels * f.bits_per_sample / 8 && f.samples_per_sec >= kMinBufferRate &&
           f.samples_per_sec <= kMaxBufferRate;
}

}  // namespace

// ---- Buffers -------------------------------------------------------------------

SoundBuffer::SoundBuffer(State* s) : s_(s) {}

SoundBuffer::~SoundBuffer() {
    Core* c = s_->core;
    {
        std::lock_guard<std::mutex> g(c->m);
        // Unlisted under the lock before the delete, so the mixer cannot meet a freed state. The
        // guard's scope ends before core_unref, which may destroy the very mutex it holds.
        std::erase(c->buffers, s_);
    }
    delete s_;
    core_unref(c);
}

i32 SoundBuffer::get_status(u32* status) {
    if (!status) return DSERR_INVALIDPARAM;
    if (i32 e = injected(SoundCall::get_status)) return e;
    std::lock_guard<std::mutex> g(s_->core->m);
    u32 st = 0;
    if (s_->playing) st |= DSBSTATUS_PLAYING | (s_->looping ? DSBSTATUS_LOOPING : 0);
    if (s_->lost) st |= DSBSTATUS_BUFFERLOST;
    *status = st;
    return DS_OK;
}

i32 SoundBuffer::play(u32, u32, u32 flags) {
    if (i32 e = injected(SoundCall::play)) return e;
    std::lock_guard<std::mutex> g(s_->core->m);
    if (s_->lost) return DSERR_BUFFERLOST;
    if (s_->primary) return DS_OK;
    // The cursor is left alone, so play resumes where stop left it. On a buffer already playing,
    // this only changes whether it loops.
    s_->looping = (flags & DSBPLAY_LOOPING) != 0;
    s_->playing = true;
    return DS_OK;
}

i32 SoundBuffer::stop() {
    if (i32 e = injected(SoundCall::stop)) return e;
    std::lock_guard<std::mutex> g(s_->core->m);
    // Stopping a buffer that is not playing fires nothing; one that ran to its end has already
    // fired its stop events in step_frame.
    if (s_->playing) {
        s_->playing = false;
        fire_stop(*s_, nullptr);
    }
    return DS_OK;
}

i32 SoundBuffer::get_current_position(u32* play, u32* write) {
    if (i32 e = injected(SoundCall::get_position)) return e;
    std::lock_guard<std::mutex> g(s_->core->m);
    if (play) *play = s_->pos;
    if (write) *write = s_->pos;
    return DS_OK;
}

i32 SoundBuffer::set_current_position(u32 position) {
    if (i32 e = injected(SoundCall::set_position)) return e;
    std::lock_guard<std::mutex> g(s_->core->m);
    if (s_->primary) return DSERR_INVALIDCALL;
    if (position >= s_->data.size()) return DSERR_INVALIDPARAM;
    // Rounded down to a whole frame: 10 becomes 8 with 4-byte frames. A position in the leftover
    // bytes past the last whole frame goes to 0.
    u32 p = position - position % s_->fmt.block_align;
    s_->pos = p >= s_->frame_end ? 0 : p;
    s_->frac = 0;
    return DS_OK;
}

i32 SoundBuffer::set_volume(i32 v) {
    if (i32 e = injected(SoundCall::set_volume)) return e;
    if (!(s_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (v < DSBVOLUME_MIN || v > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> g(s_->core->m);
    s_->volume = v;
    s_->gain = gain_of(v);
    return DS_OK;
}

i32 SoundBuffer::get_volume(i32* v) {
    if (!v) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> g(s_->core->m);
    *v = s_->volume;
    return DS_OK;
}

i32 SoundBuffer::lock(u32 offset, u32 bytes, void** p1, u32* n1, void** p2, u32* n2, u32 flags) {
    if (!p1 || !n1) return DSERR_INVALIDPARAM;
    if (i32 e = injected(SoundCall::lock)) return e;
    std::lock_guard<std::mutex> g(s_->core->m);
    if (s_->lost) return DSERR_BUFFERLOST;
    // One lock at a time, since there is a single stage.
    if (s_->primary || s_->locked) return DSERR_INVALIDCALL;
    const u32 size = u32(s_->data.size());
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // In a 100-byte buffer, offset 80 and 50 bytes give a first part of 20 and a second part of 30
    // from the start of the buffer.
    u32 first = std::min(bytes, size - offset);
    u32 second = bytes - first;
    if (second && (!p2 || !n2)) return DSERR_INVALIDPARAM;
    s_->stage.assign(s_->data.begin() + offset, s_->data.begin() + offset + first);
    s_->stage.insert(s_->stage.end(), s_->data.begin(), s_->data.begin() + second);
    s_->locked = true;
    s_->lock_offset = offset;
    *p1 = s_->stage.data();
    *n1 = first;
    // Both parts lie back to back in the stage, so the second begins right after the first.
    if (p2) *p2 = second ? s_->stage.data() + first : nullptr;
    if (n2) *n2 = second;
    return DS_OK;
}

// n1 and n2 are the sizes lock returned, because the second part is found in the stage by n1. The
// pointers from lock are dead once this succeeds.
i32 SoundBuffer::unlock(void* p1, u32 n1, void*, u32 n2) {
    std::lock_guard<std::mutex> g(s_->core->m);
    if (!s_->locked || p1 != s_->stage.data() || std::size_t(n1) + n2 > s_->stage.size())
        return DSERR_INVALIDPARAM;
    std::memcpy(s_->data.data() + s_->lock_offset, s_->stage.data(), n1);
    std::memcpy(s_->data.data(), s_->stage.data() + n1, n2);
    s_->locked = false;
    s_->stage.clear();
    return DS_OK;
}

i32 SoundBuffer::restore() {
    if (i32 e = injected(SoundCall::restore)) return e;
    std::lock_guard<std::mutex> g(s_->core->m);
    // The memory was kept, but the buffer stays stopped until play is called again.
    s_->lost = false;
    return DS_OK;
}

i32 SoundBuffer::set_format(const WaveFormat* f) {
    if (!f) return DSERR_INVALIDPARAM;
    Core* c = s_->core;
    if (!s_->primary) return DSERR_INVALIDCALL;
    if (!valid_pcm(*f)) return DSERR_BADFORMAT;
    {
        std::lock_guard<std::mutex> g(c->m);
        // Traits are the device's limits as copied at creation; a format beyond them is refused
        // before anything changes.
        if ((f->bits_per_sample == 16 && !c->traits.primary_16bit) ||
            (f->channels == 2 && !c->traits.primary_stereo))
            return DSERR_BADFORMAT;
    }
    // Keeps the callback out while the format changes, taken before the core lock in the same
    // order as in the callback.
    if (c->sdl) SDL_LockAudioDevice(c->sdl);
    {
        std::lock_guard<std::mutex> g(c->m);
        c->fmt = MixFormat{f->samples_per_sec, f->channels};
        c->primary_fmt = *f;
    }
    if (c->sdl) {
        SDL_UnlockAudioDevice(c->sdl);
        // Reopened with no lock held, as sdl_open requires. A failure here is not returned: the
        // format is set and the device goes on silent.
        sdl_open(c);
    }
    return DS_OK;
}

i32 SoundBuffer::get_format(WaveFormat* f) {
    if (!f) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> g(s_->core->m);
    if (s_->primary) {
        *f = s_->core->primary_fmt;
    } else {
        *f = s_->fmt;
    }
    return DS_OK;
}

i32 SoundBuffer::query_notify(SoundNotify** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    // Refused unless the buffer was created with the matching capability flag, with *out left
    // null. The new object takes a reference on this buffer, so the buffer lives until both are
    // released.
    if (s_->primary || !(s_->flags & DSBCAPS_CTRLPOSITIONNOTIFY)) return DSERR_CONTROLUNAVAIL;
    *out = new SoundNotify(this);
    return DS_OK;
}

i32 SoundBuffer::query_3d(Sound3DBuffer** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (s_->primary || !(s_->flags & DSBCAPS_CTRL3D)) return DSERR_CONTROLUNAVAIL;
    *out = new Sound3DBuffer(this);
    return DS_OK;
}

i32 SoundBuffer::query_listener(SoundListener** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!s_->primary || !(s_->flags & DSBCAPS_CTRL3D)) return DSERR_CONTROLUNAVAIL;
    *out = new SoundListener(this);
    return DS_OK;
}

void SoundBuffer::test_mark_lost() {
    std::lock_guard<std::mutex> g(s_->core->m);
    s_->lost = true;
    // Unlike stop, this fires no stop events.
    s_->playing = false;
}

std::vector<u8> SoundBuffer::test_contents() {
    std::lock_guard<std::mutex> g(s_->core->m);
    return s_->data;
}

SoundNotify::SoundNotify(SoundBuffer* owner) : owner_(owner) { owner_->add_ref(); }
SoundNotify::~SoundNotify() { owner_->release(); }

i32 SoundNotify::set_notification_positions(u32 count, const NotifyPosition* positions) {
    if (count && !positions) return DSERR_INVALIDPARAM;
    SoundBuffer::State* s = owner_->s_;
    std::lock_guard<std::mutex> g(s->core->m);
    // Positions can be set only while the buffer is stopped. All are checked before the old list
    // is replaced, so a refused call changes nothing; a count of 0 clears the list.
    if (s->playing) return DSERR_INVALIDCALL;
    for (u32 i = 0; i < count; ++i) {
        const NotifyPosition& n = positions[i];
        if (!n.event || (n.offset != DSBPN_OFFSETSTOP && n.offset >= s->data.size())) return DSERR_INVALIDPARAM;
    }
    s->notes.assign(positions, positions + count);
    return DS_OK;
}

Sound3DBuffer::Sound3DBuffer(SoundBuffer* owner) : owner_(owner) { owner_->add_ref(); }
Sound3DBuffer::~Sound3DBuffer() { owner_->release(); }
SoundListener::SoundListener(SoundBuffer* owner) : owner_(owner) { owner_->add_ref(); }
SoundListener::~SoundListener() { owner_->release(); }

// ---- Device --------------------------------------------------------------------

SoundDevice::SoundDevice(Core* c) : c_(c) {}

SoundDevice::~SoundDevice() {
    {
        std::lock_guard<std::mutex> g(g_current_lock);
        // Only the newest device is withdrawn from g_current. This cannot delete the core, because
        // the device's own reference is still held.
        if (g_current == c_) {
            g_current = nullptr;
            core_unref(c_);
        }
    }
    if (c_->sdl) {
        // Must come before the last core_unref: the callback has a bare pointer to the core, and
        // closing ends the callback.
        SDL_CloseAudioDevice(c_->sdl);
        c_->sdl = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    core_unref(c_);
}

i32 SoundDevice::set_cooperative_level(WindowHandle, u32) { return DS_OK; }

i32 SoundDevice::create_buffer(const BufferDesc& d, SoundBuffer** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (i32 e = injected(SoundCall::create_buffer)) return e;
    auto* s = new State;
    s->core = c_;
    s->flags = d.flags;
    if (d.flags & DSBCAPS_PRIMARYBUFFER) {
        if (d.buffer_bytes != 0 || d.format) {
            delete s;
            return DSERR_INVALIDPARAM;
        }
        s->primary = true;
    } else {
        if (!d.format) {
            delete s;
            return DSERR_INVALIDPARAM;
        }
        if (!valid_pcm(*d.format)) {
            delete s;
            return d.format->format_tag == WAVE_FORMAT_PCM ? DSERR_INVALIDPARAM : DSERR_BADFORMAT;
        }
        // At least one whole frame is guaranteed, so the mixer can always read the frame at
        // position 0.
        if (d.buffer_bytes < 4 || d.buffer_bytes > 0x0FFFFFFF || d.buffer_bytes < d.format->block_align) {
            delete s;
            return DSERR_INVALIDPARAM;
        }
        s->fmt = *d.format;
        // A new buffer is silent: the midpoint 0x80 for unsigned 8-bit samples, 0 for 16-bit ones.
        s->data.assign(d.buffer_bytes, d.format->bits_per_sample == 8 ? 0x80 : 0x00);
        s->frame_end = d.buffer_bytes - d.buffer_bytes % d.format->block_align;
    }
    // The buffer's own reference, dropped in its destructor.
    core_ref(c_);
    if (!s->primary) {
        std::lock_guard<std::mutex> g(c_->m);
        c_->buffers.push_back(s);
    }
    *out = new SoundBuffer(s);
    return DS_OK;
}

i32 SoundDevice::get_caps(SoundDeviceCaps* caps) {
    if (!caps) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> g(c_->m);
    caps->flags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARY8BIT | (c_->traits.primary_stereo ? DSCAPS_PRIMARYSTEREO : 0) |
                  (c_->traits.primary_16bit ? DSCAPS_PRIMARY16BIT : 0);
    return DS_OK;
}

i32 SoundDevice::compact() { return DS_OK; }

i32 SoundDevice::set_speaker_config(u32 config) {
    if (i32 e = injected(SoundCall::set_speaker_config)) return e;
    if (config == 0 || config > 8) return DSERR_INVALIDPARAM;
    {
        std::lock_guard<std::mutex> g(c_->m);
        c_->speaker = config;
    }
    // Logged only after the setting was accepted, so injected failures and rejected values do not
    // appear.
    std::lock_guard<std::mutex> g(g_controls_lock);
    g_speaker_log.push_back(config);
    return DS_OK;
}

i32 SoundDevice::get_speaker_config(u32* config) {
    if (!config) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> g(c_->m);
    *config = c_->speaker;
    return DS_OK;
}

i32 sound_device_create(SoundDevice** out) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    auto* c = new Core;
    {
        std::lock_guard<std::mutex> g(g_controls_lock);
        // A copy: later calls of sound_set_device_traits do not reach this device.
        c->traits = g_traits;
    }
    if (!c->traits.available) {
        delete c;
        return DSERR_NODRIVER;
    }
    if (!run_options().headless) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            say_no_sound();
            delete c;
            return DSERR_NODRIVER;
        }
        if (!sdl_open(c)) {
            // Balances the SDL_InitSubSystem above; after success the device's destructor does
            // this.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            delete c;
            return DSERR_NODRIVER;
        }
    }
    {
        std::lock_guard<std::mutex> g(g_current_lock);
        if (g_current) core_unref(g_current);
        // The newest device takes over sound_render and sound_mix_format. The core's initial
        // reference belongs to the SoundDevice, and this second one to g_current.
        g_current = c;
        core_ref(c);
    }
    *out = new SoundDevice(c);
    return DS_OK;
}

MixFormat sound_mix_format() {
    Core* c = acquire_current();
    if (!c) return MixFormat{};
    MixFormat f;
    {
        std::lock_guard<std::mutex> g(c->m);
        f = c->fmt;
    }
    core_unref(c);
    return f;
}

std::vector<i16> sound_render(u32 frames) {
    Core* c = acquire_current();
    // Without a device the result is one zero sample per frame.
    if (!c) return std::vector<i16>(frames, 0);
    u32 ch;
    {
        std::lock_guard<std::mutex> g(c->m);
        ch = c->fmt.channels;
    }
    std::vector<i16> out(std::size_t(frames) * ch);
    std::vector<Event*> fired;
    for (u32 f = 0; f < frames; ++f) {
        i32 acc[2];
        fired.clear();
        {
            // The lock is taken per frame and released before the wait below; a thread woken by a
            // notification needs it to refill the buffer, so waiting with it held would block that
            // thread.
            std::lock_guard<std::mutex> g(c->m);
            mix_frame(*c, acc, &fired);
        }
        for (u32 k = 0; k < ch; ++k) out[std::size_t(f) * ch + k] = clamp16(acc[k]);
        for (Event* e : fired) event_wait_settled(e, 2000);
    }
    core_unref(c);
    return out;
}

}  // namespace host
