// The keyframe tracks the section objects fly on, written as stored keys
// (40 bytes each: six i32 channels, shape values 0, linear flag 0, frame)
// so that keyframe_spline_eval reads them as it reads a stage script's.
#pragma once
#include <array>
#include <cstddef>
#include "game/play/motion/motion.h"
#include "host/types.h"

// One key: position (geometry units), angles (4,096 a turn), frame.
struct SectionKey {
    i32 x, y, z;
    i32 angle_x, angle_y, angle_z;
    u16 frame;
    i32 tension = 0;  // the first shape value (16.16)
};

template <std::size_t N>
constexpr std::array<u8, N * kSplineKeyBytes> section_key_bytes(const SectionKey (&keys)[N]) {
    std::array<u8, N * kSplineKeyBytes> out{};
    for (std::size_t k = 0; k < N; ++k) {
        const SectionKey& s = keys[k];
        const i32 channels[6] = {s.x, s.y, s.z, s.angle_x, s.angle_y, s.angle_z};
        u8* key = out.data() + k * kSplineKeyBytes;
        for (int c = 0; c < 6; ++c)
            for (int b = 0; b < 4; ++b) key[c * 4 + b] = u8(u32(channels[c]) >> (8 * b));
        for (int b = 0; b < 4; ++b) key[kSplineKeyTensionAt + b] = u8(u32(s.tension) >> (8 * b));
        key[kSplineKeyFrameAt] = u8(s.frame);
        key[kSplineKeyFrameAt + 1] = u8(s.frame >> 8);
    }
    return out;
}

// The track over stored keys (its last frame the last key's).
template <std::size_t Bytes>
SplineTrack section_track(const std::array<u8, Bytes>& keys, u16 last_frame) {
    return {keys.data(), u16(Bytes / kSplineKeyBytes), i16(last_frame)};
}
