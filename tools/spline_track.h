// Writes keyframe tracks of the stage and motion scripts for tests: a track
// record {u32 keys address, u16 key count, i16 last frame} and its 40-byte
// keys.
//
// The key layout is this writer's own transcription of the documented
// format (a cross-check test compares it with the game's): six i32 channels
// at 0 (x, y, z, then three angles), i32 tension at 24, continuity at 28 and
// bias at 32 (16.16), u16 linear flag at 36, u16 frame at 38; little-endian.
#pragma once
#include <vector>
#include "host/types.h"

namespace tools {

namespace spline_layout {

inline constexpr u32 kKeyBytes = 40;
inline constexpr u32 kTensionAt = 24, kContinuityAt = 28, kBiasAt = 32, kLinearAt = 36, kFrameAt = 38;
inline constexpr u32 kTrackBytes = 8;  // the keys' address first
inline constexpr u32 kCountAt = 4, kLastFrameAt = 6;

}  // namespace spline_layout

struct SplineKeyDesc {
    i32 channels[6] = {};
    i32 tension = 0, continuity = 0, bias = 0;  // 16.16
    bool linear = false;
    u16 frame = 0;
};

std::vector<u8> write_spline_keys(const std::vector<SplineKeyDesc>& keys);
// The track record followed by its keys, in low-arena memory (free with
// host::arena_free); the last frame is the last key's. Seen as the reader's
// type: place_spline_track<SplineTrack>(keys).
void* place_spline_track_bytes(const std::vector<SplineKeyDesc>& keys);
template <class Track>
Track* place_spline_track(const std::vector<SplineKeyDesc>& keys) {
    return static_cast<Track*>(place_spline_track_bytes(keys));
}

}  // namespace tools
