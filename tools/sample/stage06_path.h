// Stage 6's camera path in the sample data, shared by the stage's content
// (tools/sample_stage.cpp) and its waves (stage06.cpp), whose kinds of the
// world frame stand where the camera passes them.
//
// The whole stage plays low over its structure (the plated field's world
// height, -21,790,720 world units, plus its view box's top): the camera
// comes in over the plated field, slows down and drifts left to where the
// path fighter squad (launched at frame 2,160) flies its set piece, from
// x -9,744 and y 34,816 on out to y 46,352 (geometry units), goes on over
// the place where the carrier and the weapons platform rise, and from
// kFollowFrom follows them up their tracks (x -10,240, y 57,920, rising
// in z by frame).
#pragma once
#include <cstddef>
#include "host/types.h"
#include "tools/wave_script.h"

namespace tools::sample_stage6 {

// The camera's path runs kEyeHeight over kGround (geometry units); the
// structure's surface, which the plated field's panels stand out of, lies
// kSurfaceBelow lower.
inline constexpr i32 kGround = -21790720 / 32 + 1280;
inline constexpr i32 kEyeHeight = 300, kSurfaceBelow = 1000;
inline constexpr i32 kSurface = kGround - kSurfaceBelow;

struct PathKey {
    u16 frame;
    i32 x, y;  // geometry units; the camera flies at kGround + kEyeHeight
};
// Over the field at the usual pace, then slowly on to the squad's ground,
// where the fighters come back toward the camera.
inline constexpr PathKey kLowPath[] = {
    {0, 0, -1500},
    {240, 0, 10020},
    {1400, -5000, 21000},
    {2100, -9000, 27000},
    {2640, -10240, 40000},
};

// The follow: the carrier's and the platform's tracks (their z plus their
// offsets, -256 and -512), the camera over them and behind the points
// where their hatches, core and guns come to rest after their turn-in (y
// about 51,000); it holds over the platform's last key.
struct FollowKey {
    u16 frame;
    i32 z;
};
inline constexpr FollowKey kFollow[] = {
    {2760, -648960 - 256}, {2880, -660960 - 256}, {2940, -655760 - 256}, {3000, -635360 - 256},
    {3060, -615120 - 256}, {3120, -595200 - 256}, {3180, -575280 - 256}, {3240, -555360 - 256},
    {3300, -535440 - 256}, {3360, -515360 - 256}, {3420, -495280 - 256}, {3480, -475200 - 256},
    {3540, -455120 - 256}, {3600, -435200 - 256}, {3660, -415280 - 256}, {3720, -400800 - 256},
    {3780, -374560 - 512}, {3840, -354480 - 512}, {3900, -334400 - 512}, {3960, -314480 - 512},
    {4020, -294560 - 512}, {4080, -274640 - 512}, {4140, -254720 - 512}, {4200, -234640 - 512},
    {4260, -214560 - 512}, {4320, -194480 - 512}, {4380, -174400 - 512}, {4440, -154480 - 512},
    {4500, -134560 - 512}, {4560, -119360 - 512},
};
inline constexpr i32 kFollowX = -10240, kFollowY = 49400, kFollowAbove = 1500;

// The low path's point at a frame (its last key's after it), geometry units.
constexpr PathKey low_path_at(i32 frame) {
    const PathKey* k = kLowPath;
    const std::size_t n = sizeof(kLowPath) / sizeof(kLowPath[0]);
    if (frame <= k[0].frame) return k[0];
    for (std::size_t i = 1; i < n; ++i) {
        if (frame <= k[i].frame) {
            const i32 span = k[i].frame - k[i - 1].frame, t = frame - k[i - 1].frame;
            return {u16(frame), k[i - 1].x + (k[i].x - k[i - 1].x) * t / span,
                    k[i - 1].y + (k[i].y - k[i - 1].y) * t / span};
        }
    }
    return k[n - 1];
}

// A spawn point in world units: `side` across and `ahead` along y from the
// camera's point at a frame, `above` over the structure's surface.
constexpr WavePosition ahead_of(i32 frame, i32 side, i32 ahead, i32 above = 0) {
    const PathKey p = low_path_at(frame);
    return {32 * (p.x + side), 32 * (p.y + ahead), 32 * (kSurface + above)};
}

}  // namespace tools::sample_stage6
