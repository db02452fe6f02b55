// WAV loading: puts one RIFF WAVE file (or an image of one in memory) into
// an empty voice, whole as a static voice or as a stream (stream.h).
//
// The loader walks the chunks itself: "RIFF" and its size, the bare "WAVE"
// tag, "fmt " (at least 16 bytes), any other chunk skipped by its size with
// no pad byte after an odd size, and "data", which ends the walk. It checks
// the format before it trusts it, and that the sound device plays it (PCM
// of 8 or 16 bits, or 4-bit IMA ADPCM, in one or two channels, at 100 to
// 200,000 Hz); a damaged or unplayable file fails the load with a debug
// string naming the file and the fault. 4-bit IMA ADPCM samples of a static
// voice are converted to 16-bit PCM. A PCM voice plays frames of its
// channels and sample size, whatever block alignment and bytes per second
// the file stores; a stream's buffer is sized by the stored bytes per
// second, held between what the voice's own frames take (and 64 bytes)
// and what the fastest PCM needs.
#pragma once
#include <cstdio>
#include <string>
#include "host/sound.h"
#include "host/types.h"

// Load flags.
inline constexpr u32 kLoadStreamed = 0x01;
inline constexpr u32 kLoad3D = 0x02;
inline constexpr u32 kLoadFromMemory = 0x04;  // source points at a WAV image
inline constexpr u32 kLoadVolumeLocked = 0x20;

// Buffer creation flags the loader chooses.
inline constexpr u32 kStaticBufferFlags = 0x000080E2;
inline constexpr u32 kStatic3DBufferFlags = 0x000280B2;
inline constexpr u32 kStreamBufferFlags = 0x000181E8;
inline constexpr u32 kStream3DBufferFlags = 0x00038198;

// Loads into an empty voice. source: a file name (Windows spelling is
// fine), or with kLoadFromMemory the start of a WAV image whose size is its
// RIFF size + 8. milliseconds: the stream buffer length. 1 loaded, 0 failed
// (the voice is left empty; a voice that was already loaded is untouched).
i32 load_wav_voice(i32 voice, const void* source, u32 flags, u32 milliseconds);
// Opens a file for reading; null when it cannot be opened or the name is
// longer than 255 characters. A file of at most kWavImageLimit bytes is
// read at once and served from memory (host::open_read_stream).
inline constexpr std::size_t kWavImageLimit = 1u << 20;
std::FILE* wav_open_file(const char* name);
// What keeps the file from loading, as a short phrase ("missing or cannot
// be opened", "no data chunk", "24-bit samples (the sound device plays 8 or
// 16)", ...); empty when it opens, its chunks and format are what the
// loader relies on and the sound device plays its format (for a stream too,
// when `streamed`): a load that fails on a sound file is the sound system's
// (no device, no free voice), not the file's.
std::string wav_file_fault(const char* name, bool streamed = false);
bool wav_file_sound(const char* name);
i32 voice_create_buffer(i32 voice, const host::WaveFormat* format, u32 size, u32 flags);
// Fills count bytes at offset from the voice's sample source (file or
// memory image): looping voices wrap to the data start, others pad with
// silence after the data.
i32 voice_fill(std::FILE* file, i32 voice, u32 offset, u32 count);
// Converts 4-bit IMA ADPCM from the file to 16-bit PCM: at most out_size
// bytes from in_size source bytes. Returns the bytes produced; consumed
// receives the source bytes used.
u32 acm_convert(std::FILE* file, const host::WaveFormat& source, const host::WaveFormat& dest, u8* out,
                u32 out_size, u32 in_size, u32* consumed);

// Result of reading sample data into a region (shared with the reader
// thread): bytes read from the data, whether the data ended (the rest was
// silence) and whether a read call itself failed.
struct SampleRead {
    bool ended = false;
    bool failed = false;
};
// Fills dst[0..n) from the voice's source at its current position, never
// past the data chunk; a looping voice continues from the data start until
// the region is full; otherwise the rest is silence.
SampleRead voice_read_samples(struct SoundVoice& v, std::FILE* file, u8* dst, u32 n);
