// IMA ADPCM: our own block decoder, and a small conversion stream that stands
// in for the audio compression manager. The stream converts 4-bit IMA ADPCM
// to 16-bit PCM of the same rate and channel count and refuses every other
// conversion.
//
// Block layout (per block of block_align bytes): for each channel a 4-byte
// header (i16 first sample, u8 step index, u8 reserved), then groups of four
// bytes per channel in channel order, each group holding eight 4-bit codes,
// low nibble first. A block holds ((block_align − 4 × channels) /
// (4 × channels)) × 8 + 1 samples per channel; bytes past the last whole
// group are not used.
#pragma once
#include "host/sound.h"
#include "host/types.h"

namespace host {

// Samples per channel in one block; 0 when the alignment cannot hold the
// channel headers.
u32 ima_adpcm_samples_per_block(u32 block_align, u32 channels);

// Decodes one block of `bytes` bytes (a short final block decodes as far as
// its whole groups go) into interleaved 16-bit samples, at most out_frames
// frames. Returns the frames written.
u32 ima_adpcm_decode_block(const u8* block, u32 bytes, u32 channels, i16* out, u32 out_frames);

inline constexpr i32 ACM_OK = 0;
inline constexpr i32 ACMERR_NOTPOSSIBLE = 512;

// Suggests the PCM format for a source: 16-bit PCM, same rate and channels.
// `want` restricts by format tag when its tag is non-zero.
i32 acm_suggest_format(const WaveFormat& source, const WaveFormat& want, WaveFormat* out);

class AcmStream {
public:
    // Null when the conversion is not possible.
    static AcmStream* open(const WaveFormat& source, const WaveFormat& dest);
    void close() { delete this; }
    // Source bytes (whole blocks) whose conversion fills at most dest_bytes;
    // at least one block.
    u32 source_size_for(u32 dest_bytes) const;
    // Converts the source bytes: whole blocks, and a trailing partial block
    // as far as it goes, while they fit into dest. Reports what was used.
    i32 convert(const u8* src, u32 src_len, u8* dest, u32 dest_cap, u32* src_used, u32* dest_used);

private:
    AcmStream(u32 align, u32 channels) : align_(align), channels_(channels) {}
    u32 align_;
    u32 channels_;
};

}  // namespace host
