// Shared by the audio tests (also built into the ThreadSanitizer binary):
// a started sound system pulled by sound_render, and a temporary folder for
// WAV fixtures.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "host/run_options.h"
#include "host/sound.h"
#include "platform/audio/voices.h"
#include "platform/audio/wav_load.h"
#include "tools/wav_writer.h"

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::reset_sound_test_controls();
        host::RunOptions o = host::run_options();
        o.headless = true;
        host::set_run_options(o);
        char tmpl[] = "/tmp/vt_audio_XXXXXX";
        const char* d = mkdtemp(tmpl);
        ASSERT_NE(d, nullptr);
        dir_ = d;
        if (start_) {
            ASSERT_EQ(sound_system_init(1, 128, 16000, 1, 16), 1);
        }
    }
    void TearDown() override {
        sound_system_shutdown();
        host::reset_sound_test_controls();
        std::filesystem::remove_all(dir_);
    }

    // Writes a fixture and returns its path.
    std::string put(const std::string& name, const std::vector<u8>& bytes) {
        std::string p = dir_ + "/" + name;
        FILE* f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }
    static host::SoundBuffer* buffer_of(i32 voice) { return g_sound_voices[voice].buffer; }
    static u32 position_of(i32 voice) {
        u32 p = 0;
        buffer_of(voice)->get_current_position(&p, nullptr);
        return p;
    }

    std::string dir_;
    bool start_ = true;
};

// Sample k of a test ramp: distinct, non-zero, easy to read back.
inline i16 ramp(u32 k) { return i16(k % 30000 + 1); }
inline std::vector<i16> ramp_samples(u32 n) {
    std::vector<i16> v(n);
    for (u32 k = 0; k < n; ++k) v[k] = ramp(k);
    return v;
}
