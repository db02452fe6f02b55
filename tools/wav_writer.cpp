/*
 * Assembles RIFF WAVE images in memory by appending chunks to one body buffer, which bytes() wraps
 * in the RIFF header and write() saves to disk. The format methods build their fields as bytes and
 * hand them on to be stored like an ordinary chunk. Chunks land in call order, so the format goes
 * in before the data, as pcm16_wav does.
 */
#include "tools/wav_writer.h"

#include <cstdio>

#include "host/le_bytes.h"

namespace tools {

using namespace wav_layout;

namespace {

// Writes exactly four bytes: a short tag is padded with spaces, a longer one cut.
void put_tag(std::vector<u8>& v, const std::string& tag) {
    for (std::size_t i = 0; i < 4; ++i) v.push_back(i < tag.size() ? u8(tag[i]) : u8(' '));
}

}  // namespace

WavBuilder& WavBuilder::fmt(u16 tag, u16 channels, u32 rate, u16 bits, u16 block_align, u32 avg_bytes) {
    if (block_align == 0) block_align = u16(channels * bits / 8);
    // Needs the block size settled just above: 44100 Hz stereo at 16 bits gives 4, then 176400.
    if (avg_bytes == 0) avg_bytes = rate * block_align;
    std::vector<u8> f;
    host::append_le16(f, tag);
    host::append_le16(f, channels);
    host::append_le32(f, rate);
    host::append_le32(f, avg_bytes);
    host::append_le16(f, block_align);
    host::append_le16(f, bits);
    return fmt_raw(f);
}

WavBuilder& WavBuilder::fmt_ima_adpcm(u16 channels, u32 rate, u16 block_align) {
    // A mono block of 256 bytes holds 252 / 4 * 8 + 1 = 505 samples. channels must not be 0, and
    // block_align must cover the 4-byte headers.
    const u32 spb = ima_samples_per_block(block_align, channels);
    std::vector<u8> f;
    host::append_le16(f, kFormatImaAdpcm);
    host::append_le16(f, channels);
    host::append_le32(f, rate);
    // Widened because the product can pass 32 bits; the division rounds down, so 22050 Hz with
    // 505-sample blocks of 256 bytes gives 11177.
    host::append_le32(f, u32(u64(rate) * block_align / spb));
    host::append_le16(f, block_align);
    host::append_le16(f, 4);
    host::append_le16(f, 2);  // extra bytes
    host::append_le16(f, spb);
    return fmt_raw(f);
}

WavBuilder& WavBuilder::fmt_raw(const std::vector<u8>& bytes) { return chunk("fmt ", bytes); }

WavBuilder& WavBuilder::chunk(const std::string& tag, const std::vector<u8>& bytes) {
    put_tag(body_, tag);
    host::append_le32(body_, u32(bytes.size()));
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

WavBuilder& WavBuilder::data(const std::vector<u8>& bytes) { return data_declared(bytes, u32(bytes.size())); }

WavBuilder& WavBuilder::data_declared(const std::vector<u8>& bytes, u32 declared_size) {
    put_tag(body_, "data");
    host::append_le32(body_, declared_size);
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    return *this;
}

std::vector<u8> WavBuilder::bytes() const {
    std::vector<u8> out;
    put_tag(out, "RIFF");
    // The 4 counts the WAVE tag; a false declared data size does not alter this total.
    host::append_le32(out, u32(4 + body_.size()));
    put_tag(out, "WAVE");
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

bool WavBuilder::write(const std::string& path) const {
    std::vector<u8> b = bytes();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first so that the file is closed even after a short write, and a failed final
    // flush also returns false.
    return std::fclose(f) == 0 && ok;
}

std::vector<u8> pcm16_bytes(const std::vector<i16>& samples) {
    std::vector<u8> out;
    for (i16 s : samples) host::append_le16(out, u16(s));
    return out;
}

std::vector<u8> pcm8_bytes(const std::vector<u8>& samples) { return samples; }

std::vector<u8> ima_adpcm_block(const std::vector<ImaChannel>& channels) {
    std::vector<u8> out;
    for (const ImaChannel& c : channels) {
        host::append_le16(out, u16(c.first));
        out.push_back(c.index);
        out.push_back(0);
    }
    // The first channel sets the group count, so the others need at least as many codes; a
    // remainder below eight is dropped.
    const std::size_t groups = channels.empty() ? 0 : channels[0].codes.size() / 8;
    for (std::size_t g = 0; g < groups; ++g) {
        for (const ImaChannel& c : channels) {
            // The earlier code takes the low four bits: codes 3 and 10 become 0xA3.
            for (std::size_t k = 0; k < 8; k += 2)
                out.push_back(u8((c.codes[g * 8 + k] & 15) | (c.codes[g * 8 + k + 1] & 15) << 4));
        }
    }
    return out;
}

std::vector<u8> pcm16_wav(u16 channels, u32 rate, const std::vector<i16>& samples) {
    return WavBuilder().fmt(kFormatPcm, channels, rate, 16).data(pcm16_bytes(samples)).bytes();
}

std::vector<u8> pcm8_wav(u16 channels, u32 rate, const std::vector<u8>& samples) {
    return WavBuilder().fmt(kFormatPcm, channels, rate, 8).data(pcm8_bytes(samples)).bytes();
}

}  // namespace tools
