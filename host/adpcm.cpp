/*
 * Decodes IMA ADPCM blocks to interleaved 16-bit PCM and wraps the decoder in a conversion stream.
 * AcmStream::open admits only formats the decoder can handle, so the later size arithmetic needs
 * no checks of its own. convert then walks the source one block at a time through
 * ima_adpcm_decode_block. Each block's headers restart the predictor and step index, so nothing is
 * carried over between blocks or calls.
 */
#include "host/adpcm.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

constexpr i16 kStepTable[] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
static_assert(sizeof kStepTable / sizeof kStepTable[0] == 89);

constexpr i8 kIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

struct Channel {
    i32 predictor;
    i32 index;
};

// Adds one code's difference to the predictor, then moves the step index for the next code. At
// index 8 the step is 16: code 11 (bits 8, 2, 1) gives 2 + 4 + 8 = 14, negated, so predictor 100
// becomes 86 and the index drops to 7. The index clamp keeps the next table read within its 89
// entries.
i16 decode_nibble(Channel& c, u32 code) {
    const i32 step = kStepTable[c.index];
    i32 diff = step >> 3;
    if (code & 1) diff += step >> 2;
    if (code & 2) diff += step >> 1;
    if (code & 4) diff += step;
    if (code & 8) diff = -diff;
    c.predictor = std::clamp(c.predictor + diff, -32768, 32767);
    c.index = std::clamp(c.index + kIndexTable[code & 15], 0, 88);
    return i16(c.predictor);
}

}  // namespace

u32 ima_adpcm_samples_per_block(u32 block_align, u32 channels) {
    // The subtraction below is unsigned and would wrap for an alignment smaller than the headers.
    if (channels == 0 || block_align < 4 * channels) return 0;
    // The + 1 is the sample held in the header: mono with 1024 bytes gives 1020 / 4 x 8 + 1 =
    // 2041.
    return (block_align - 4 * channels) / (4 * channels) * 8 + 1;
}

u32 ima_adpcm_decode_block(const u8* block, u32 bytes, u32 channels, i16* out, u32 out_frames) {
    if (channels == 0 || channels > 2 || bytes < 4 * channels || out_frames == 0) return 0;
    Channel ch[2];
    for (u32 c = 0; c < channels; ++c) {
        const u8* h = block + 4 * c;
        ch[c].predictor = i16(u16(h[0] | h[1] << 8));
        ch[c].index = std::min<i32>(h[2], 88);  // a damaged index is clamped
        // The header's predictor is itself the first output frame, hence frames starts at 1 and
        // out_frames must not be 0.
        out[c] = i16(ch[c].predictor);
    }
    u32 frames = 1;
    const u32 groups = (bytes - 4 * channels) / (4 * channels);
    const u8* p = block + 4 * channels;
    for (u32 g = 0; g < groups && frames < out_frames; ++g) {
        const u32 n = std::min<u32>(8, out_frames - frames);
        for (u32 c = 0; c < channels; ++c) {
            const u8* q = p + 4 * c;
            for (u32 k = 0; k < 8; ++k) {
                const u32 code = (q[k / 2] >> ((k & 1) * 4)) & 15;
                const i16 s = decode_nibble(ch[c], code);
                // All eight codes are decoded, but only the first n are stored, so a limit inside
                // a group never writes past out_frames.
                if (k < n) out[(frames + k) * channels + c] = s;
            }
        }
        frames += n;
        p += 4 * channels;
    }
    return frames;
}

i32 acm_suggest_format(const WaveFormat& source, const WaveFormat& want, WaveFormat* out) {
    if (!out) return ACMERR_NOTPOSSIBLE;
    if (source.format_tag != WAVE_FORMAT_IMA_ADPCM || source.bits_per_sample != 4) return ACMERR_NOTPOSSIBLE;
    if (want.format_tag != 0 && want.format_tag != WAVE_FORMAT_PCM) return ACMERR_NOTPOSSIBLE;
    WaveFormat f;
    f.format_tag = WAVE_FORMAT_PCM;
    f.channels = source.channels;
    f.samples_per_sec = source.samples_per_sec;
    f.bits_per_sample = 16;
    f.block_align = u16(f.channels * 2);
    f.avg_bytes_per_sec = f.samples_per_sec * f.block_align;
    *out = f;
    return ACM_OK;
}

AcmStream* AcmStream::open(const WaveFormat& s, const WaveFormat& d) {
    if (s.format_tag != WAVE_FORMAT_IMA_ADPCM || s.bits_per_sample != 4) return nullptr;
    // Refusing a block that holds no samples also keeps the divisor in source_size_for from being
    // zero.
    if (s.channels < 1 || s.channels > 2 || ima_adpcm_samples_per_block(s.block_align, s.channels) == 0) return nullptr;
    if (d.format_tag != WAVE_FORMAT_PCM || d.bits_per_sample != 16 || d.channels != s.channels ||
        d.samples_per_sec != s.samples_per_sec)
        return nullptr;
    return new AcmStream(s.block_align, s.channels);
}

u32 AcmStream::source_size_for(u32 dest_bytes) const {
    const u32 block_out = ima_adpcm_samples_per_block(align_, channels_) * channels_ * 2;
    // With mono blocks of 1024 bytes, one block yields 4082 bytes: 10000 destination bytes ask for
    // 2 blocks, 2048 source bytes.
    return std::max<u32>(1, dest_bytes / block_out) * align_;
}

i32 AcmStream::convert(const u8* src, u32 src_len, u8* dest, u32 dest_cap, u32* src_used, u32* dest_used) {
    const u32 spb = ima_adpcm_samples_per_block(align_, channels_);
    std::vector<i16> pcm(std::size_t(spb) * channels_);
    u32 in = 0, out = 0;
    while (in < src_len) {
        const u32 n = std::min(align_, src_len - in);
        if (n < 4 * channels_) {
            in = src_len;  // too short to hold the headers: nothing to decode
            break;
        }
        const u32 frames = ima_adpcm_decode_block(src + in, n, channels_, pcm.data(), spb);
        const u32 bytes = frames * channels_ * 2;
        // A block that does not fit leaves both counters untouched, so the caller can pass it
        // again with more room.
        if (out + bytes > dest_cap) break;
        for (u32 i = 0; i < frames * channels_; ++i) {
            // Samples are written low byte first, whatever the byte order of the host.
            dest[out + 2 * i] = u8(u16(pcm[i]));
            dest[out + 2 * i + 1] = u8(u16(pcm[i]) >> 8);
        }
        out += bytes;
        in += n;
    }
    if (src_used) *src_used = in;
    if (dest_used) *dest_used = out;
    return ACM_OK;
}

}  // namespace host
