// Well-formed WAV files whose sound the sound device cannot play, one of
// each kind of format it refuses, with the reason the loader gives for each
// (in the words of wav_file_fault).
#pragma once
#include <string>
#include <vector>
#include "tools/wav_writer.h"

namespace test_support {

struct UnplayableWav {
    const char* name;
    std::vector<u8> bytes;
    std::string fault;
};

inline std::vector<UnplayableWav> unplayable_wavs() {
    using tools::WavBuilder;
    const std::vector<u8> samples(192, 0);
    constexpr u16 kFloat = 3;
    const std::string bits = " (the sound device plays 8 or 16)";
    const std::string rates = " Hz (the sound device plays 100 to 200,000 Hz)";
    return {
        {"Float32Bit", WavBuilder().fmt(kFloat, 1, 16000, 32).data(samples).bytes(), "32-bit samples" + bits},
        {"Pcm24Bit", WavBuilder().fmt(1, 2, 22050, 24).data(samples).bytes(), "24-bit samples" + bits},
        {"ZeroBits", WavBuilder().fmt(1, 1, 16000, 0).data(samples).bytes(), "0-bit samples" + bits},
        {"ThreeChannels", WavBuilder().fmt(1, 3, 16000, 16).data(samples).bytes(),
         "3 channels (the sound device plays 1 or 2)"},
        {"Rate50Hz", WavBuilder().fmt(1, 1, 50, 16).data(samples).bytes(), "50" + rates},
        {"Rate300000Hz", WavBuilder().fmt(1, 1, 300000, 16).data(samples).bytes(), "300000" + rates},
    };
}

}  // namespace test_support
