// WAV fixture writer: RIFF WAVE files in the layout the game's loader reads.
//
// Chunks are written in the order they are added, each as tag, 32-bit size
// and exactly that many bytes: an odd-sized chunk gets no pad byte, as the
// loader expects. The RIFF size is the byte count after it. Damaged files
// are made with fmt_raw (any fmt bytes), declared data sizes that differ
// from the bytes present, or chunks in the wrong order.
#pragma once
#include <string>
#include <vector>
#include "host/types.h"

namespace tools {

namespace wav_layout {
inline constexpr u16 kFormatPcm = 1;
inline constexpr u16 kFormatImaAdpcm = 0x11;
// IMA ADPCM: samples per channel in a block of block_align bytes (a 4-byte
// header per channel with the first sample, then 8 samples per 4 bytes).
constexpr u32 ima_samples_per_block(u32 block_align, u32 channels) {
    return (block_align - 4 * channels) / (4 * channels) * 8 + 1;
}
}  // namespace wav_layout

class WavBuilder {
public:
    // A 16-byte PCM or 18-byte (with extra size word and extra bytes)
    // format chunk. block_align 0 means channels × bits / 8 (PCM) and average
    // bytes per second 0 means rate × block_align.
    WavBuilder& fmt(u16 tag, u16 channels, u32 rate, u16 bits, u16 block_align = 0, u32 avg_bytes = 0);
    // IMA ADPCM format chunk: 20 bytes with the samples-per-block word.
    WavBuilder& fmt_ima_adpcm(u16 channels, u32 rate, u16 block_align);
    // A format chunk of exactly these bytes.
    WavBuilder& fmt_raw(const std::vector<u8>& bytes);
    // Any chunk.
    WavBuilder& chunk(const std::string& tag, const std::vector<u8>& bytes);
    // The data chunk; declared_size, when given, is written as its size
    // instead of the byte count.
    WavBuilder& data(const std::vector<u8>& bytes);
    WavBuilder& data_declared(const std::vector<u8>& bytes, u32 declared_size);

    std::vector<u8> bytes() const;
    bool write(const std::string& path) const;

private:
    std::vector<u8> body_;  // everything after "WAVE"
};

// Sample data helpers (little-endian).
std::vector<u8> pcm16_bytes(const std::vector<i16>& samples);
std::vector<u8> pcm8_bytes(const std::vector<u8>& samples);

// One IMA ADPCM block: per channel a header (first sample, step index) and
// its 4-bit codes (a multiple of 8 per channel, the same count for each),
// laid out in groups of eight codes per channel.
struct ImaChannel {
    i16 first = 0;
    u8 index = 0;
    std::vector<u8> codes;
};
std::vector<u8> ima_adpcm_block(const std::vector<ImaChannel>& channels);

// A whole PCM file: 16-bit samples (interleaved when stereo).
std::vector<u8> pcm16_wav(u16 channels, u32 rate, const std::vector<i16>& samples);
std::vector<u8> pcm8_wav(u16 channels, u32 rate, const std::vector<u8>& samples);

}  // namespace tools
