#include "platform/audio/wav_load.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "host/adpcm.h"
#include "host/debug.h"
#include "host/fs.h"
#include "host/le_bytes.h"
#include "platform/audio/stream.h"
#include "platform/audio/voices.h"

namespace {

// Where the chunk walk reads from: a file or a memory image, with its size
// so that no read goes past the end. `pos` counts every byte consumed.
struct WavSource {
    std::FILE* file = nullptr;
    const u8* mem = nullptr;
    u32 size = 0;
    u32 pos = 0;

    bool read(void* dst, u32 n) {
        if (n > size - std::min(pos, size)) return false;
        if (file) {
            if (std::fread(dst, 1, n, file) != n) return false;
        } else {
            std::memcpy(dst, mem + pos, n);
        }
        pos += n;
        return true;
    }
    bool read32(u32* v) {
        u8 b[4];
        if (!read(b, 4)) return false;
        *v = host::load_le32(b);
        return true;
    }
    bool skip(u32 n) {
        if (n > size - std::min(pos, size)) return false;
        if (file && std::fseek(file, long(n), SEEK_CUR) != 0) return false;
        pos += n;
        return true;
    }
};

const char* source_name(const void* source, u32 flags) {
    return (flags & kLoadFromMemory) ? "(memory image)" : static_cast<const char*>(source);
}

constexpr const char* kNotStreamable = "4-bit samples cannot be streamed";

bool fail(const char* name, const char* why) {
    host::debug_printf("WAV load failed: %s: %s\n", name, why);
    return false;
}

// The parsed header of a WAV file.
struct WavHeader {
    host::WaveFormat fmt;
    u32 data_start = 0;
    u32 data_size = 0;
};

// Walks the chunks up to the data size and checks what the loader relies
// on: null, or what is wrong with the file.
const char* header_fault(WavSource& src, WavHeader* h) {
    bool have_fmt = false;
    for (;;) {
        u8 tag[4];
        if (!src.read(tag, 4)) return "no data chunk";
        u32 size;
        if (std::memcmp(tag, "RIFF", 4) == 0) {
            if (!src.read32(&size)) return "file too short";
        } else if (std::memcmp(tag, "WAVE", 4) == 0) {
            // a bare tag
        } else if (std::memcmp(tag, "fmt ", 4) == 0) {
            if (!src.read32(&size)) return "file too short";
            if (size < 16) return "fmt chunk shorter than 16 bytes";
            if (size > src.size - src.pos) return "fmt chunk larger than the file";
            std::vector<u8> f(std::max<u32>(size, 18), 0);
            if (!src.read(f.data(), size)) return "file too short";
            h->fmt.format_tag = host::load_le16(&f[0]);
            h->fmt.channels = host::load_le16(&f[2]);
            h->fmt.samples_per_sec = host::load_le32(&f[4]);
            h->fmt.avg_bytes_per_sec = host::load_le32(&f[8]);
            h->fmt.block_align = host::load_le16(&f[12]);
            h->fmt.bits_per_sample = host::load_le16(&f[14]);
            h->fmt.extra_size = size >= 18 ? host::load_le16(&f[16]) : 0;
            have_fmt = true;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            if (!have_fmt) return "data chunk before the fmt chunk";
            if (!src.read32(&h->data_size)) return "file too short";
            h->data_start = src.pos;
            break;
        } else {
            if (!src.read32(&size) || !src.skip(size)) return "chunk larger than the file";
        }
    }
    const host::WaveFormat& f = h->fmt;
    if (f.channels == 0) return "zero channels";
    // The block alignment of compressed samples sizes the conversion; that
    // of PCM follows from its channels and sample size (pcm_voice_format).
    if (f.format_tag != host::WAVE_FORMAT_PCM) {
        if (f.block_align == 0) return "zero block alignment";
        const u32 frame = f.bits_per_sample == 4 ? 4u * f.channels : u32(f.channels) * f.bits_per_sample / 8;
        if (f.block_align < frame) return "block alignment too small for its channels";
    }
    if (h->data_size > src.size - h->data_start) return "data chunk larger than the file";
    return nullptr;
}

bool read_header(WavSource& src, const char* name, WavHeader* h) {
    const char* why = header_fault(src, h);
    return why ? fail(name, why) : true;
}

// What of a sound format the sound device cannot play, as a short phrase,
// or "" when a voice can take it (4-bit IMA ADPCM is taken as the 16-bit PCM
// it converts to). Checked at load, so that such a file is refused with its
// name and the reason instead of failing in the device.
std::string device_fault(const host::WaveFormat& f) {
    using std::to_string;
    const bool four_bit = f.bits_per_sample == 4;
    if (four_bit && f.format_tag != host::WAVE_FORMAT_IMA_ADPCM)
        return "4-bit samples of format " + to_string(f.format_tag) + " cannot be converted to PCM";
    if (!four_bit && f.bits_per_sample != 8 && f.bits_per_sample != 16)
        return to_string(f.bits_per_sample) + "-bit samples (the sound device plays 8 or 16)";
    if (!four_bit && f.format_tag != host::WAVE_FORMAT_PCM)
        return "samples of format " + to_string(f.format_tag) + " (the sound device plays PCM, format 1)";
    if (f.channels > host::kMaxBufferChannels)
        return to_string(f.channels) + " channels (the sound device plays 1 or 2)";
    if (f.samples_per_sec < host::kMinBufferRate || f.samples_per_sec > host::kMaxBufferRate)
        return to_string(f.samples_per_sec) + " Hz (the sound device plays 100 to 200,000 Hz)";
    return "";
}

// Reads up to n bytes of sample data from the voice's current position, never
// past the data chunk. -1 when the read call failed.
i64 read_data(SoundVoice& v, std::FILE* file, u8* dst, u32 n) {
    if (v.flags.load() & kVoiceFromMemory) {
        const u32 at = u32(v.memory_cursor - v.memory_base);
        const u32 k = std::min(n, v.data_end > at ? v.data_end - at : 0u);
        std::memcpy(dst, v.memory_cursor, k);
        v.memory_cursor += k;
        return k;
    }
    if (!file) return -1;
    const long at = std::ftell(file);
    if (at < 0) return -1;
    const u32 want = std::min<u64>(n, u64(v.data_end) > u64(at) ? u64(v.data_end) - u64(at) : 0);
    const std::size_t k = std::fread(dst, 1, want, file);
    if (k < want && std::ferror(file)) {
        std::clearerr(file);
        return -1;
    }
    return i64(k);
}

// Positions the voice's source `offset` bytes into the sample data.
bool seek_data(SoundVoice& v, std::FILE* file, u32 offset = 0) {
    if (v.flags.load() & kVoiceFromMemory) {
        v.memory_cursor = v.memory_base + v.data_start + offset;
        return true;
    }
    return file && std::fseek(file, long(v.data_start) + long(offset), SEEK_SET) == 0;
}

// Locks count bytes at offset, restoring the buffer once when it was lost.
i32 lock_region(SoundVoice& v, u32 offset, u32 count, void** p1, u32* n1, void** p2, u32* n2) {
    i32 r = v.buffer->lock(offset, count, p1, n1, p2, n2, 0);
    if (r == host::DSERR_BUFFERLOST && voice_restore(v)) r = v.buffer->lock(offset, count, p1, n1, p2, n2, 0);
    return r;
}

using ReadFn = std::function<u32(u8*, u32)>;

// `opened` tells whether the conversion could start at all.
u32 convert_adpcm(const ReadFn& read, const host::WaveFormat& source, const host::WaveFormat& dest, u8* out,
                  u32 out_size, u32 in_size, u32* consumed, bool* opened) {
    *consumed = 0;
    *opened = false;
    host::WaveFormat suggested;
    if (host::acm_suggest_format(source, dest, &suggested) != host::ACM_OK) return 0;
    host::AcmStream* stream = host::AcmStream::open(source, suggested);
    if (!stream) return 0;
    *opened = true;
    const u32 src_size = stream->source_size_for(u32(suggested.block_align) * 1024);
    const u32 spb = host::ima_adpcm_samples_per_block(source.block_align, source.channels);
    const u32 dst_size =
        std::max(u32(suggested.block_align) * 1024, src_size / source.block_align * spb * source.channels * 2);
    std::vector<u8> src_buf(src_size), dst_buf(dst_size);

    u32 remaining = in_size, produced = 0, chunk = src_size;
    while (remaining > 0 && produced < out_size) {
        const u32 n = read(src_buf.data(), std::min(chunk, remaining));
        if (n == 0) break;  // nothing more to read: stop instead of asking again forever
        u32 used_in = 0, used_out = 0;
        stream->convert(src_buf.data(), n, dst_buf.data(), dst_size, &used_in, &used_out);
        const u32 k = std::min(used_out, out_size - produced);
        std::memcpy(out + produced, dst_buf.data(), k);
        produced += k;
        remaining -= n;
        chunk = n;
    }
    stream->close();
    *consumed = in_size - remaining;
    return produced;
}

// The fastest PCM a voice plays: 200,000 frames a second of 16-bit stereo.
constexpr u64 kMaxPcmBytesPerSecond = u64(host::kMaxBufferRate) * host::kMaxBufferChannels * 2;

// A PCM voice plays frames of its channels and sample size at its rate,
// whatever block alignment and bytes per second the file stores: those two
// fields are often wrong in files that play well elsewhere.
host::WaveFormat pcm_voice_format(host::WaveFormat f) {
    const u64 frame = u64(f.channels) * f.bits_per_sample / 8;
    f.block_align = u16(std::min<u64>(frame, 0xFFFF));
    f.avg_bytes_per_sec = u32(std::min<u64>(u64(f.samples_per_sec) * frame, 0xFFFFFFFF));
    return f;
}

// A stream buffer holds `milliseconds` of the stored bytes per second,
// rounded up to a multiple of 64. A stored value below what the voice's
// frames take (`played_bytes_per_second`), zero included, is raised to that,
// so the buffer always holds its time of sound; one far beyond any PCM a
// voice plays is held to what the fastest PCM needs for that time; and the
// buffer is never less than one 64-byte step.
u32 stream_buffer_bytes(u32 stored_bytes_per_second, u32 played_bytes_per_second, u32 milliseconds) {
    auto round_up = [](u64 bytes) { return (bytes + 63) / 64 * 64; };
    const u64 most = std::max<u64>(std::min<u64>(round_up(kMaxPcmBytesPerSecond * milliseconds / 1000), 0x0FFFFFC0), 64);
    const u64 least = std::clamp<u64>(round_up(u64(played_bytes_per_second) * milliseconds / 1000), 64, most);
    return u32(std::clamp<u64>(round_up(u64(stored_bytes_per_second) * milliseconds / 1000), least, most));
}

u32 creation_flags(u32 load_flags) {
    const bool streamed = load_flags & kLoadStreamed, three_d = load_flags & kLoad3D;
    if (streamed) return three_d ? kStream3DBufferFlags : kStreamBufferFlags;
    return three_d ? kStatic3DBufferFlags : kStaticBufferFlags;
}

// Releases what a failed load created and leaves the voice empty.
i32 abandon(SoundVoice& v, std::FILE* file) {
    if (v.notify) v.notify->release();
    host::event_close(v.half_event);
    host::event_close(v.wake_event);
    delete v.lock;
    if (v.buffer_3d) v.buffer_3d->release();
    if (v.buffer) v.buffer->release();
    if (file) std::fclose(file);
    voice_clear(v);
    return 0;
}

}  // namespace

std::FILE* wav_open_file(const char* name) {
    if (!name) return nullptr;
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, "%s", name);
    if (n < 0 || n >= int(sizeof buf)) return nullptr;
    // A sound effect is read whole in one go, so parsing and copying its
    // samples cost no further system call; long music stays a plain stream.
    return host::open_read_stream(buf, kWavImageLimit);
}

std::string wav_file_fault(const char* name, bool streamed) {
    std::FILE* file = wav_open_file(name);
    if (!file) return "missing or cannot be opened";
    WavSource src;
    src.file = file;
    const bool sized = std::fseek(file, 0, SEEK_END) == 0;
    const long size = sized ? std::ftell(file) : -1;
    src.size = u32(std::min<u64>(u64(std::max(size, 0L)), 0xFFFFFFFFu));
    WavHeader h;
    const char* why = size < 0 || std::fseek(file, 0, SEEK_SET) != 0 ? "cannot be read" : header_fault(src, &h);
    std::fclose(file);
    if (why) return why;
    if (streamed && h.fmt.bits_per_sample == 4) return kNotStreamable;
    return device_fault(h.fmt);
}

bool wav_file_sound(const char* name) { return wav_file_fault(name).empty(); }

i32 voice_create_buffer(i32 voice, const host::WaveFormat* format, u32 size, u32 flags) {
    SoundVoice* v = voice_slot(voice);
    if (!v) return 0;
    host::BufferDesc d;
    d.size = 36;
    d.flags = flags;
    d.buffer_bytes = size;
    d.format = format;
    const i32 r = g_sound_device->create_buffer(d, &v->buffer);
    if (!host::ds_failed(r)) return 1;
    switch (r) {
        case host::DSERR_ALLOCATED: host::debug_string("DSERR_ALLOCATED\n"); break;
        case host::DSERR_BADFORMAT: host::debug_string("DSERR_BADFORMAT\n"); break;
        case host::DSERR_UNINITIALIZED: host::debug_string("DSERR_UNINITIALIZED\n"); break;
        case host::DSERR_INVALIDPARAM: host::debug_string("DSERR_INVALIDPARAM\n"); break;
        case host::DSERR_UNSUPPORTED: host::debug_string("DSERR_UNSUPPORTED\n"); break;
        case host::DSERR_NOAGGREGATION: host::debug_string("DSERR_NOAGGREGATION\n"); break;
        case host::DSERR_OUTOFMEMORY: host::debug_string("DSERR_OUTOFMEMORY\n"); break;
        default: break;
    }
    return 0;
}

SampleRead voice_read_samples(SoundVoice& v, std::FILE* file, u8* dst, u32 n) {
    SampleRead r;
    const u8 silence = (v.flags.load() & kVoiceEightBit) ? 0x80 : 0x00;
    i64 got = read_data(v, file, dst, n);
    if (got < 0) {
        r.failed = true;
        return r;
    }
    u32 done = u32(got);
    while (done < n) {
        if (!(v.flags.load() & kVoiceLoop)) {
            std::memset(dst + done, silence, n - done);
            r.ended = true;
            break;
        }
        // Looping: continue from the data start.
        if (!seek_data(v, file)) {
            r.failed = true;
            break;
        }
        const i64 k = read_data(v, file, dst + done, n - done);
        if (k <= 0) {  // no sample data at all, or a failing read
            std::memset(dst + done, silence, n - done);
            r.failed = k < 0;
            break;
        }
        const u32 pass = u32(k), first = done;
        done += pass;
        if (done < n) {
            // A clip shorter than the rest of the region: the pass just read
            // is all of it. Repeat it from memory, doubling what is copied,
            // rather than going back to the file once per pass; then leave
            // the source where the last pass would have left it.
            for (u32 whole = pass; done < n;) {
                const u32 c = std::min(whole, n - done);
                std::memcpy(dst + done, dst + first, c);
                done += c;
                whole += c;
            }
            const u32 last = (n - first) % pass;
            if (!seek_data(v, file, last ? last : pass)) r.failed = true;
        }
    }
    return r;
}

i32 voice_fill(std::FILE* file, i32 voice, u32 offset, u32 count) {
    SoundVoice* v = voice_slot(voice);
    if (!v || !v->buffer || count == 0) return 0;
    const u8 silence = (v->flags.load() & kVoiceEightBit) ? 0x80 : 0x00;
    void *p1, *p2;
    u32 n1, n2;
    if (host::ds_failed(lock_region(*v, offset, count, &p1, &n1, &p2, &n2))) return 0;
    SampleRead r = voice_read_samples(*v, file, static_cast<u8*>(p1), n1);
    if (r.failed) std::memset(p1, silence, n1);
    if (n2) {
        if (r.ended || r.failed)
            std::memset(p2, silence, n2);
        else if (voice_read_samples(*v, file, static_cast<u8*>(p2), n2).failed)
            std::memset(p2, silence, n2);
    }
    v->buffer->unlock(p1, n1, p2, n2);
    return 1;
}

u32 acm_convert(std::FILE* file, const host::WaveFormat& source, const host::WaveFormat& dest, u8* out,
                u32 out_size, u32 in_size, u32* consumed) {
    u32 dummy;
    if (!consumed) consumed = &dummy;
    auto read = [file](u8* dst, u32 n) { return u32(std::fread(dst, 1, n, file)); };
    bool opened;
    return convert_adpcm(read, source, dest, out, out_size, in_size, consumed, &opened);
}

i32 load_wav_voice(i32 voice, const void* source, u32 flags, u32 milliseconds) {
    SoundVoice* vp = voice_slot(voice);
    if (!vp || !source || (vp->flags.load() & kVoiceLoaded)) return 0;
    SoundVoice& v = *vp;
    voice_clear(v);
    const char* name = source_name(source, flags);
    const bool streamed = flags & kLoadStreamed;

    WavSource src;
    std::FILE* file = nullptr;
    if (flags & kLoadFromMemory) {
        const u8* image = static_cast<const u8*>(source);
        if (std::memcmp(image, "RIFF", 4) != 0) return fail(name, "not a RIFF image");
        if (streamed) return fail(name, "a memory image cannot be streamed");
        src.mem = image;
        src.size = u32(std::min<u64>(u64(host::load_le32(image + 4)) + 8, 0xFFFFFFFFu));
        v.memory_base = v.memory_cursor = image;
        v.flags.fetch_or(kVoiceFromMemory);
    } else {
        file = wav_open_file(name);
        if (!file) return 0;
        if (std::fseek(file, 0, SEEK_END) != 0) return abandon(v, file);
        const long size = std::ftell(file);
        if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return abandon(v, file);
        src.file = file;
        src.size = u32(std::min<u64>(u64(size), 0xFFFFFFFFu));
    }

    WavHeader h;
    if (!read_header(src, name, &h)) return abandon(v, file);
    if (const std::string why = device_fault(h.fmt); !why.empty()) {
        fail(name, why.c_str());
        return abandon(v, file);
    }
    v.data_start = h.data_start;
    v.data_end = h.data_start + h.data_size;
    if (v.flags.load() & kVoiceFromMemory) v.memory_cursor = v.memory_base + h.data_start;

    host::WaveFormat fmt = h.fmt;
    const host::WaveFormat source_fmt = h.fmt;  // kept for the conversion
    if (fmt.bits_per_sample == 4) {
        if (streamed) {
            // Streams are read raw by the reader thread: 4-bit data would play as noise.
            fail(name, kNotStreamable);
            return abandon(v, file);
        }
        // Converted to 16-bit PCM, whose frame fields follow below.
        v.flags.fetch_or(kVoiceConverted);
        fmt.format_tag = host::WAVE_FORMAT_PCM;
        fmt.bits_per_sample = 16;
    } else if (fmt.bits_per_sample == 8) {
        v.flags.fetch_or(kVoiceEightBit);
    }
    if (fmt.format_tag == host::WAVE_FORMAT_PCM) fmt = pcm_voice_format(fmt);

    const u32 create = creation_flags(flags);
    if (streamed) {
        v.buffer_bytes = stream_buffer_bytes(source_fmt.avg_bytes_per_sec, fmt.avg_bytes_per_sec, milliseconds);
        if (!voice_create_buffer(voice, &fmt, v.buffer_bytes, create)) return abandon(v, file);
        v.file = file;
        if (!voice_fill(file, voice, 0, v.buffer_bytes)) return abandon(v, file);
        v.fill_offset = 0;
        v.half_event = host::event_create(true, false);
        v.wake_event = host::event_create(false, false);
        if (host::ds_failed(v.buffer->query_notify(&v.notify))) return abandon(v, file);
        const host::NotifyPosition positions[3] = {
            {v.buffer_bytes / 2, v.half_event},
            {v.buffer_bytes - 2, v.half_event},
            {host::DSBPN_OFFSETSTOP, v.wake_event},
        };
        if (host::ds_failed(v.notify->set_notification_positions(3, positions))) return abandon(v, file);
        v.lock = new host::RecursiveLock;
    } else if (v.flags.load() & kVoiceConverted) {
        const u32 ch = source_fmt.channels, align = source_fmt.block_align;
        const u64 per_channel = u64((align - 4 * ch) / (4 * ch)) * 16 + 2;
        const u64 size = per_channel * (h.data_size / align + 1) * ch;
        if (size > 0x0FFFFFFF) {
            fail(name, "converted size too large");
            return abandon(v, file);
        }
        if (!voice_create_buffer(voice, &fmt, u32(size), create)) return abandon(v, file);
        void *p1, *p2;
        u32 n1, n2;
        if (host::ds_failed(lock_region(v, 0, u32(size), &p1, &n1, &p2, &n2))) return abandon(v, file);
        host::WaveFormat dest;
        dest.format_tag = host::WAVE_FORMAT_PCM;
        dest.bits_per_sample = 16;
        u32 consumed = 0;
        bool opened;
        ReadFn read = [&](u8* dst, u32 n) {
            return file ? u32(std::fread(dst, 1, n, file)) : u32(read_data(v, nullptr, dst, n));
        };
        const u32 produced =
            convert_adpcm(read, source_fmt, dest, static_cast<u8*>(p1), n1, h.data_size, &consumed, &opened);
        std::memset(static_cast<u8*>(p1) + produced, 0, n1 - produced);
        v.buffer->unlock(p1, n1, p2, n2);
        if (!opened) {
            // Only 4-bit IMA ADPCM converts; other compressed formats are refused.
            fail(name, "samples cannot be converted to PCM");
            return abandon(v, file);
        }
    } else {
        if (!voice_create_buffer(voice, &fmt, h.data_size, create)) return abandon(v, file);
        if (!voice_fill(file, voice, 0, h.data_size)) return abandon(v, file);
    }

    if ((flags & kLoad3D) && host::ds_failed(v.buffer->query_3d(&v.buffer_3d)))
        return abandon(v, file);

    u32 set = kVoiceLoaded;
    if (flags & kLoadVolumeLocked) set |= kVoiceVolumeLocked;
    if (streamed) set |= kVoiceStreamed;
    v.flags.fetch_or(set);

    if (streamed) {
        stream_request_set(file, 4, 705600);
        v.thread = host::thread_start(stream_reader_thread, reinterpret_cast<void*>(std::intptr_t(voice)));
        if (!v.thread) {
            return abandon(v, file);
        }
        return 1;
    }
    if (file) std::fclose(file);
    return 1;
}
