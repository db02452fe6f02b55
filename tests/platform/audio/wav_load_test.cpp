#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/adpcm.h"
#include "host/debug.h"
#include "host/le_bytes.h"

#include "audio_fixture.h"
#include "tests/support/unplayable_wavs.h"

namespace {

using tools::WavBuilder;

// A PCM format chunk of exactly these fields, zeros included.
std::vector<u8> pcm_fmt(u16 channels, u32 rate, u16 bits, u16 block_align, u32 avg_bytes) {
    std::vector<u8> f;
    host::append_le16(f, 1);
    host::append_le16(f, channels);
    host::append_le32(f, rate);
    host::append_le32(f, avg_bytes);
    host::append_le16(f, block_align);
    host::append_le16(f, bits);
    return f;
}

class WavLoadTest : public AudioTest {
protected:
    i32 load(i32 voice, const std::vector<u8>& bytes, u32 flags = 0, u32 ms = 0) {
        return load_wav_voice(voice, put("t.wav", bytes).c_str(), flags, ms);
    }
    static std::vector<u8> contents(i32 voice) { return buffer_of(voice)->test_contents(); }
};

TEST_F(WavLoadTest, ChunkWalkSkipsOddSizedChunksWithoutPadBytes) {
    const std::vector<u8> samples = {1, 2, 3, 4, 5, 6};
    auto bytes = WavBuilder()
                     .chunk("LIST", {9, 9, 9, 9, 9})  // odd: the next tag follows directly
                     .fmt(1, 1, 16000, 16)
                     .chunk("fact", {7, 7, 7})
                     .data(samples)
                     .chunk("LIST", {0xEE, 0xEE})
                     .bytes();
    ASSERT_EQ(load(3, bytes), 1);
    // RIFF+size+WAVE (12), LIST (8+5), fmt (8+16), fact (8+3), data tag+size (8).
    EXPECT_EQ(g_sound_voices[3].data_start, 12u + 13 + 24 + 11 + 8);
    EXPECT_EQ(contents(3), samples);
    EXPECT_EQ(g_sound_voices[3].flags.load(), kVoiceLoaded);
}

TEST_F(WavLoadTest, MemoryImageLoadsLikeAFile) {
    const std::vector<u8> samples = {0x10, 0x90, 0xFF, 0x00, 0x80};
    auto bytes = WavBuilder().fmt(1, 1, 8000, 8).data(samples).chunk("LIST", {1, 2}).bytes();
    ASSERT_EQ(load_wav_voice(2, bytes.data(), kLoadFromMemory | kLoadVolumeLocked, 0), 1);
    EXPECT_EQ(contents(2), samples);
    EXPECT_EQ(g_sound_voices[2].flags.load(), kVoiceLoaded | kVoiceVolumeLocked | kVoiceFromMemory | kVoiceEightBit);
}

TEST_F(WavLoadTest, StreamPadsWithTheSilenceOfItsSampleSize) {
    // 1,000 ms of 8 kHz 8-bit mono is 8,000 bytes; 16 kHz 16-bit is 32,000.
    ASSERT_EQ(load(0, tools::pcm8_wav(1, 8000, {1, 2, 3}), kLoadStreamed, 1000), 1);
    std::vector<u8> c = contents(0);
    ASSERT_EQ(c.size(), 8000u);
    EXPECT_EQ(c[2], 3);
    for (std::size_t i = 3; i < c.size(); ++i) ASSERT_EQ(c[i], 0x80) << i;
    EXPECT_EQ(g_sound_voices[0].flags.load(), kVoiceLoaded | kVoiceStreamed | kVoiceEightBit);

    ASSERT_EQ(load(1, tools::pcm16_wav(1, 16000, {-1}), kLoadStreamed, 1000), 1);
    c = contents(1);
    ASSERT_EQ(c.size(), 32000u);
    EXPECT_EQ(c[0], 0xFF);
    for (std::size_t i = 2; i < c.size(); ++i) ASSERT_EQ(c[i], 0x00) << i;
}

// The buffer holds the milliseconds at the bytes per second the file stores,
// even where that is more than its channels, sample size and rate take; a
// value below that (zero or one included) is raised to it, so the buffer
// holds its time of sound, and one far beyond any PCM is held down.
TEST_F(WavLoadTest, StreamBufferSizes) {
    struct Case {
        u16 channels;
        u32 rate;
        u16 bits;
        u32 stored;  // bytes per second as stored
        u32 ms;
        u32 bytes;
    } cases[] = {
        {2, 44100, 16, 176400, 2000, 352832},  // 352,800 rounded up to a multiple of 64
        {1, 16000, 16, 32000, 2000, 64000},    // already a multiple
        {1, 22050, 8, 22050, 2000, 44160},     // 44,100 rounded up
        {2, 44100, 16, 176400, 1, 192},        // 176 rounded up
        {2, 44100, 16, 352800, 2000, 705600},  // twice the true rate: as stored
        {2, 44100, 16, 88200, 2000, 352832},   // half the true rate: the true one
        {2, 44100, 16, 1, 2000, 352832},       // one byte a second
        {1, 16000, 16, 0, 2000, 64000},        // none
        {1, 100, 8, 0, 1, 64},                 // a tenth of a byte: one step of 64
        {1, 16000, 16, 52000000, 2000, 1600000},    // held to 200 kHz 16-bit stereo
        {1, 16000, 16, 0xFFFFFFFF, 2000, 1600000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz stored " << c.stored << " for " << c.ms << " ms");
        auto bytes = WavBuilder()
                         .fmt_raw(pcm_fmt(c.channels, c.rate, c.bits, u16(c.channels * c.bits / 8), c.stored))
                         .data(std::vector<u8>(64, 0))
                         .bytes();
        ASSERT_EQ(load(0, bytes, kLoadStreamed, c.ms), 1);
        EXPECT_EQ(g_sound_voices[0].buffer_bytes, c.bytes);
        EXPECT_EQ(contents(0).size(), c.bytes);
        voice_unload_range(0, 0, 0);
    }
}

// A PCM file whose block alignment or bytes per second disagree with its
// channels, sample size and rate plays its frames as they are.
TEST_F(WavLoadTest, PcmWithFieldsThatDisagreePlaysItsFrames) {
    const std::vector<i16> samples = ramp_samples(64);
    struct Case {
        const char* what;
        u16 block_align;
        u32 avg_bytes;
    } cases[] = {
        {"zero block alignment", 0, 32000},
        {"block alignment of stereo", 4, 32000},
        {"odd block alignment", 3, 32000},
        {"zero bytes per second", 2, 0},
        {"52 MB a second", 2, 52000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = WavBuilder()
                         .fmt_raw(pcm_fmt(1, 16000, 16, c.block_align, c.avg_bytes))
                         .data(tools::pcm16_bytes(samples))
                         .bytes();
        ASSERT_EQ(load(5, bytes), 1);
        EXPECT_EQ(contents(5), tools::pcm16_bytes(samples));
        ASSERT_EQ(voice_play(5, 0), 1);
        const std::vector<i16> played = host::sound_render(8);
        for (u32 k = 0; k < 8; ++k) EXPECT_EQ(played[k], ramp(k)) << k;
        voice_unload_range(5, 5, 0);
    }
}

TEST_F(WavLoadTest, ImaAdpcmBlockDecodesToPcm) {
    // Mono, 36-byte blocks: 4 header bytes and 8 groups of 8 codes = 65
    // samples. From predictor 0 and step index 0 (step 7):
    // code 4: +7 (index 2, step 9); code 4: +1+9 = 17 (index 4, step 11);
    // code 12: −(1+11) = 5 (index 6, step 13); code 7: +1+3+6+13 = 28.
    std::vector<u8> codes(64, 0);
    codes[0] = 4, codes[1] = 4, codes[2] = 12, codes[3] = 7;
    std::vector<u8> block = tools::ima_adpcm_block({{0, 0, codes}});
    ASSERT_EQ(block.size(), 36u);
    std::vector<u8> data = block;
    data.insert(data.end(), block.begin(), block.end());  // two blocks
    auto bytes = WavBuilder().fmt_ima_adpcm(1, 16000, 36).data(data).bytes();
    ASSERT_EQ(load(4, bytes), 1);
    EXPECT_EQ(g_sound_voices[4].flags.load(), kVoiceLoaded | kVoiceConverted);
    // ((36 − 4) / 4 × 16 + 2) × (2 blocks + 1) × 1 channel.
    std::vector<u8> c = contents(4);
    ASSERT_EQ(c.size(), 130u * 3);
    auto sample = [&](std::size_t i) { return i16(u16(c[2 * i] | c[2 * i + 1] << 8)); };
    const i16 first[] = {0, 7, 17, 5, 28};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(sample(i), first[i]) << i;
        EXPECT_EQ(sample(65 + i), first[i]) << i;  // the second block starts afresh
    }
    for (std::size_t i = 130; i < 195; ++i) ASSERT_EQ(sample(i), 0) << i;  // the spare block is silent
}

TEST_F(WavLoadTest, ImaAdpcmStereoGroupsAlternateChannels) {
    std::vector<u8> left(8, 4), right(8, 12);
    std::vector<u8> block = tools::ima_adpcm_block({{100, 0, left}, {-100, 0, right}});
    ASSERT_EQ(block.size(), 16u);
    i16 out[2 * 9];
    ASSERT_EQ(host::ima_adpcm_decode_block(block.data(), 16, 2, out, 9), 9u);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], -100);
    EXPECT_EQ(out[2], 107);   // left code 4: +7
    EXPECT_EQ(out[3], -107);  // right code 12: −7
    EXPECT_EQ(out[4], 117);
    EXPECT_EQ(out[5], -117);
}

TEST_F(WavLoadTest, DamagedFilesFailWithAMessageAndLeaveTheVoiceEmpty) {
    const std::vector<u8> pcm(8, 0);
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* message;
    } cases[] = {
        {"short fmt", WavBuilder().fmt_raw(std::vector<u8>(14, 1)).data(pcm).bytes(), "fmt chunk shorter than 16 bytes"},
        {"data first", WavBuilder().data(pcm).fmt(1, 1, 16000, 16).bytes(), "data chunk before the fmt chunk"},
        {"zero align", WavBuilder().fmt(1, 1, 16000, 16, 0xFFFF).data(pcm).bytes(), nullptr},
        {"zero channels", WavBuilder().fmt(1, 0, 16000, 16, 2).data(pcm).bytes(), "zero channels"},
        {"adpcm align 3", WavBuilder().fmt(0x11, 1, 16000, 4, 3).data(pcm).bytes(), "block alignment too small"},
        {"data past end", WavBuilder().fmt(1, 1, 16000, 16).data_declared(pcm, 9).bytes(), "data chunk larger than the file"},
        {"no data", WavBuilder().fmt(1, 1, 16000, 16).chunk("LIST", pcm).bytes(), "no data chunk"},
        {"chunk past end", WavBuilder().fmt(1, 1, 16000, 16).chunk("LIST", pcm).bytes(), nullptr},
        {"truncated", std::vector<u8>{'R', 'I', 'F', 'F', 4, 0}, "file too short"},
        {"ms adpcm", WavBuilder().fmt(2, 1, 16000, 4, 36).data(std::vector<u8>(36, 0)).bytes(), "cannot be converted"},
    };
    // 4-bit samples with zero alignment, written as such.
    cases[2].bytes = WavBuilder().fmt_raw({0x11, 0, 1, 0, 0x80, 0x3E, 0, 0, 0, 0x7D, 0, 0, 0, 0, 4, 0}).data(pcm).bytes();
    cases[2].message = "zero block alignment";
    // A chunk whose size runs past the end of the file.
    cases[7].bytes.resize(cases[7].bytes.size() - 3);
    cases[7].message = "chunk larger than the file";
    for (const Case& c : cases) {
        host::DebugCapture cap;
        EXPECT_EQ(load(7, c.bytes), 0) << c.what;
        if (c.message) {
            EXPECT_TRUE(cap.contains(c.message)) << c.what << ": " << cap.text();
        }
        EXPECT_EQ(g_sound_voices[7].buffer, nullptr) << c.what;
        EXPECT_EQ(g_sound_voices[7].flags.load(), 0u) << c.what;
    }
    EXPECT_EQ(load_wav_voice(7, (dir_ + "/missing.wav").c_str(), 0, 0), 0);
    EXPECT_EQ(load_wav_voice(7, std::string(300, 'a').c_str(), 0, 0), 0);
    EXPECT_EQ(load_wav_voice(7, nullptr, 0, 0), 0);
    EXPECT_EQ(load_wav_voice(128, (dir_ + "/t.wav").c_str(), 0, 0), 0);
}

// A file stream over bytes in memory that counts the reads reaching it.
struct CountingFile {
    std::vector<u8> bytes;
    long pos = 0;
    u32 reads = 0;

    std::FILE* open() {
        cookie_io_functions_t io{};
        io.read = [](void* c, char* buf, std::size_t n) -> ssize_t {
            auto* f = static_cast<CountingFile*>(c);
            ++f->reads;
            const std::size_t k = std::min(n, f->bytes.size() - std::min<std::size_t>(f->bytes.size(), f->pos));
            std::memcpy(buf, f->bytes.data() + f->pos, k);
            f->pos += long(k);
            return ssize_t(k);
        };
        io.seek = [](void* c, off64_t* off, int whence) -> int {
            auto* f = static_cast<CountingFile*>(c);
            const long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->pos : long(f->bytes.size());
            f->pos = base + long(*off);
            *off = f->pos;
            return 0;
        };
        std::FILE* file = fopencookie(this, "rb", io);
        setvbuf(file, nullptr, _IONBF, 0);  // every read reaches the counter
        return file;
    }
};

// A looping clip much shorter than the region is read from the file once
// and repeated from memory; the source is left where the passes end.
TEST_F(WavLoadTest, LoopingTinyClipFillsARegionWithoutAReadPerPass) {
    CountingFile cf;
    cf.bytes = {9, 9, 9, 9, 1, 2, 3, 7, 7};  // the clip is 1, 2, 3
    std::FILE* file = cf.open();
    ASSERT_NE(file, nullptr);
    SoundVoice v;
    v.data_start = 4;
    v.data_end = 7;
    v.flags = kVoiceLoop;
    ASSERT_EQ(std::fseek(file, 6, SEEK_SET), 0);  // one byte of the clip left

    std::vector<u8> region(1000003, 0xEE);
    SampleRead r = voice_read_samples(v, file, region.data(), u32(region.size()));
    EXPECT_FALSE(r.ended || r.failed);
    EXPECT_LE(cf.reads, 4u);
    EXPECT_EQ(region[0], 3);
    for (std::size_t i = 1; i < region.size(); ++i) ASSERT_EQ(region[i], (i - 1) % 3 + 1) << i;
    // 1,000,002 bytes after the first are whole passes: the next read starts
    // the clip again.
    u8 next[4] = {};
    voice_read_samples(v, file, next, 4);
    EXPECT_EQ(std::vector<u8>(next, next + 4), (std::vector<u8>{1, 2, 3, 1}));
    voice_read_samples(v, file, next, 2);
    EXPECT_EQ(std::vector<u8>(next, next + 2), (std::vector<u8>{2, 3}));
    std::fclose(file);
}

// A well-formed file whose format the sound device cannot play is refused
// at load, naming the file and why, as a damaged one is; the check of a
// file before it is loaded gives the same reason. So is PCM-sized sound of
// another format.
TEST_F(WavLoadTest, FormatsTheDeviceCannotPlayAreRefusedByName) {
    std::vector<test_support::UnplayableWav> cases = test_support::unplayable_wavs();
    cases.push_back({"A-law", WavBuilder().fmt(6, 1, 8000, 8).data(std::vector<u8>(64, 0)).bytes(),
                     "samples of format 6 (the sound device plays PCM, format 1)"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = put("t.wav", c.bytes);
        EXPECT_EQ(wav_file_fault(path.c_str()), c.fault);
        EXPECT_EQ(wav_file_fault(path.c_str(), true), c.fault);
        for (u32 flags : {0u, kLoadStreamed}) {
            host::DebugCapture cap;
            EXPECT_EQ(load_wav_voice(4, path.c_str(), flags, 2000), 0);
            EXPECT_EQ(cap.text(), "WAV load failed: " + path + ": " + c.fault + "\n");
            EXPECT_EQ(g_sound_voices[4].buffer, nullptr);
        }
    }
    // The edges of what it plays.
    for (const auto& bytes : {tools::pcm8_wav(2, 100, {1, 2, 3, 4, 5, 6}), tools::pcm16_wav(1, 200000, {1, 2, 3})}) {
        const std::string path = put("t.wav", bytes);
        EXPECT_EQ(wav_file_fault(path.c_str()), "");
        EXPECT_EQ(load_wav_voice(4, path.c_str(), 0, 0), 1);
        voice_unload_range(4, 4, 0);
    }
}

TEST_F(WavLoadTest, BufferCreationFailureNamesTheError) {
    auto bytes = tools::pcm16_wav(1, 16000, {1, 2});
    host::DebugCapture cap;
    host::sound_fail_next(host::SoundCall::create_buffer, host::DSERR_OUTOFMEMORY);
    EXPECT_EQ(load(1, bytes), 0);
    EXPECT_EQ(cap.text(), "DSERR_OUTOFMEMORY\n");
    EXPECT_EQ(load(1, bytes), 1);
}

TEST_F(WavLoadTest, LoadingIntoALoadedVoiceFailsAndLeavesItPlaying) {
    ASSERT_EQ(load(1, tools::pcm16_wav(1, 16000, ramp_samples(1000))), 1);
    ASSERT_EQ(voice_play(1, 1), 1);
    EXPECT_EQ(load(1, tools::pcm16_wav(1, 16000, {5})), 0);
    EXPECT_EQ(voice_is_playing(1), 1);
    EXPECT_EQ(host::sound_render(3)[2], ramp(2));
}

}  // namespace
