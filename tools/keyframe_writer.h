// Writes keyframe animation tables for tests: the motions of multi-part
// bosses and stage objects, their rest poses and their walking tracks.
//
// The layout is this writer's own transcription of the documented format
// (a cross-check test compares it with the game's): a table is a header
// word holding the frame count (low 16 bits), then for each node a
// rotation-track and a position-track address (32-bit words). A track is a
// 12-byte header of six u16 words (word 0 the encoding; words 3, 2 and 5 the
// first, second and third initial values) followed by its keys. This writer
// writes encoding 0 keys (four i16: word 2 the key's frames - 1; words 1, 0
// and 3 the per-frame deltas of the first, second and third values) or a
// track of encoding 3, which holds its values. Little-endian.
#pragma once
#include <array>
#include <vector>
#include "host/types.h"

namespace tools {

namespace keyframe_layout {

inline constexpr u32 kTrackHeaderBytes = 12;
inline constexpr u32 kKeyBytes = 8;
inline constexpr u16 kEncodingDeltas = 0;
inline constexpr u16 kEncodingHold = 3;

}  // namespace keyframe_layout

struct KeyframeKeyDesc {
    u16 frames = 1;                 // 1 or more
    std::array<i16, 3> deltas = {};  // per frame
};
// A track: its initial values, then its keys (none: the values are held).
struct KeyframeTrackDesc {
    std::array<i16, 3> initial = {};
    std::vector<KeyframeKeyDesc> keys;
};
struct KeyframeNodeDesc {
    KeyframeTrackDesc rotation;  // three angles, 4096 per turn
    KeyframeTrackDesc position;  // geometry units
};
struct KeyframeAnimationDesc {
    u16 frames = 1;
    std::vector<KeyframeNodeDesc> nodes;
};

// The table and its tracks as they lie from the address `base` on.
std::vector<u8> write_keyframe_animation(const KeyframeAnimationDesc& desc, u32 base);
// The same placed in low-arena memory (free with host::arena_free).
void* place_keyframe_animation(const KeyframeAnimationDesc& desc);

}  // namespace tools
