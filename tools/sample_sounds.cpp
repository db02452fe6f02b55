/*
 * Synthesises each sound and track sample by sample in floating point, then packs it as 8-bit PCM
 * for the WAV writer. The bank, sample or track number seeds a private noise source and picks
 * pitches from a shared scale. No state outlives a call, so equal numbers give equal bytes.
 */
#include "tools/sample_sounds.h"

#include <algorithm>
#include <cmath>
#include "tools/wav_writer.h"

namespace tools {

using namespace sample_sounds;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small generator of our own, so the sounds are the same on every machine.
struct Noise {
    u32 state;
    // Takes bits 16 to 30, since the low bits of such a generator repeat quickly; the result spans
    // -1 to 1 inclusive.
    double next() {
        state = state * 1103515245u + 12345u;
        return double((state >> 16) & 0x7FFF) / 16383.5 - 1.0;
    }
};

// Silence is 128, so -1 and 1 become 1 and 255; louder input is clamped, not wrapped.
u8 to_u8(double v) { return u8(std::clamp(std::lround(128.0 + 127.0 * v), 0L, 255L)); }

// A pentatonic note: semitones above 220 Hz.
double note_hz(i32 semitones) { return 220.0 * std::pow(2.0, semitones / 12.0); }
constexpr i32 kScale[5] = {0, 2, 4, 7, 9};
// Five steps make an octave: step 7 gives 12 + 4 = 16 semitones.
i32 scale_note(i32 step) { return 12 * (step / 5) + kScale[((step % 5) + 5) % 5]; }

}  // namespace

std::vector<u8> sample_sound_wav(u32 bank, u32 sample) {
    const u32 kind = (bank * 7 + sample) % 4;
    const double base = note_hz(scale_note(i32((bank * 3 + sample * 2) % 15)) + 12);
    const u32 n = kRate * (kind == 2 ? 30 : kind == 3 ? 24 : 12) / 100;
    Noise noise{bank * 977u + sample * 131u + 1u};
    std::vector<u8> out(n);
    double phase = 0, smooth = 0;
    for (u32 i = 0; i < n; ++i) {
        const double t = double(i) / n;
        // The 40-sample ramp avoids a click at the start; the squared fall ends near silence.
        const double envelope = (1.0 - t) * (1.0 - t) * std::min(1.0, i / 40.0);
        double v = 0;
        switch (kind) {
        case 0:  // blip
            phase += base * 2 / kRate;
            v = std::sin(2 * kPi * phase);
            break;
        case 1:  // falling sweep
            // Phase accumulates because the pitch changes; frequency times time would distort the
            // sweep.
            phase += base * (2.5 - 1.8 * t) / kRate;
            v = std::sin(2 * kPi * phase) > 0 ? 0.7 : -0.7;
            break;
        case 2:  // noise burst, low-passed
            smooth += (noise.next() - smooth) * (0.35 - 0.3 * t);
            v = 1.6 * smooth;
            break;
        default:  // chime: two notes
            phase += (t < 0.5 ? base : base * 1.5) / kRate;
            v = std::sin(2 * kPi * phase);
            break;
        }
        out[i] = to_u8(0.45 * envelope * v);
    }
    return pcm8_wav(1, kRate, out);
}

std::vector<u8> sample_music_wav(u32 track) {
    Noise pick{track * 2654435761u + 7u};
    const i32 root = i32(track % 7);
    std::vector<u8> out(kMusicSteps * kMusicStepSamples);
    i32 step = 5;
    for (u32 s = 0; s < kMusicSteps; ++s) {
        // A walk over the scale, now and then a rest.
        step = std::clamp(step + i32(pick.next() * 3.2), 0, 12);
        // Drawn after the step has moved, so the melody walks on through rests.
        const bool rest = pick.next() > 0.75;
        const double lead = note_hz(root + scale_note(step) + 12);
        const double bass = note_hz(root + scale_note((s / 4) % 2 ? 3 : 0) - 12);
        for (u32 i = 0; i < kMusicStepSamples; ++i) {
            const u32 at = s * kMusicStepSamples + i;
            const double t = double(i) / kMusicStepSamples;
            const double time = double(at) / kRate;
            const double lead_v = rest ? 0.0 : (std::sin(2 * kPi * lead * time) > 0 ? 1.0 : -1.0) * (1.0 - 0.7 * t);
            // A triangle wave timed from the track's start, so a held bass note continues unbroken
            // across steps.
            const double bass_v = 2.0 * std::abs(2.0 * std::fmod(bass * time, 1.0) - 1.0) - 1.0;
            out[at] = to_u8(0.16 * lead_v + 0.22 * bass_v);
        }
    }
    return pcm8_wav(1, kRate, out);
}

}  // namespace tools
