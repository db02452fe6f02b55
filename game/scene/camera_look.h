// The look operation of the camera paths: CameraState's eye from an eye
// point and a look-at point.
#pragma once
#include "host/types.h"

// Words of a point block: eye x, y, z, then look-at x, y, z.
enum CameraPointWord : u32 { kEyeX, kEyeY, kEyeZ, kLookX, kLookY, kLookZ, kCameraWords = 6 };

// Eye offset = look-at >> look; d = (look-at - eye) >> diff; yaw =
// atan2(d.y, d.x) - 1024; pitch = atan2(|d.xy|, -d.z); distance = |d| <<
// distance (wrapping as a 32-bit word). The launch, the opening and the
// endings each look with their own shifts through this one body.
struct CameraLookShifts {
    u8 look;
    u8 diff;
    u8 distance;
};
void camera_look_from_points(const i32* block, CameraLookShifts shifts);
