// The sounds of the sample data folder: generated tones, short and quiet.
// Every sample of the sound banks is a blip, a falling sweep, a noise burst
// or a two-note chime (chosen by bank and sample number), and every music
// track a short melody over a bass line that the looping tracks repeat.
// All are 8-bit mono PCM WAV files at 11,025 Hz, which both the sound banks
// and the music streams play.
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace sample_sounds {
inline constexpr u32 kRate = 11025;
inline constexpr u32 kMusicSteps = 16;
inline constexpr u32 kMusicStepSamples = kRate * 3 / 20;  // 0.15 s a note
}  // namespace sample_sounds

// Sample `sample` (0-based) of sound bank `bank`.
std::vector<u8> sample_sound_wav(u32 bank, u32 sample);
// Music track `track` (0-based).
std::vector<u8> sample_music_wav(u32 track);

}  // namespace tools
