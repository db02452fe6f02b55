/*
 * Turns an eye point and a look-at point into the offset, angles and distance kept in
 * g_camera_state.
 */
#include "game/scene/camera_look.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/render/camera.h"

void camera_look_from_points(const i32* block, CameraLookShifts shifts) {
    CameraState& cam = g_camera_state;
    i64 d[3];
    for (u32 i = 0; i < 3; ++i) {
        cam.eye_offset[i] = block[kLookX + i] >> shifts.look;
        // Subtracting as u32 lets a large difference wrap; i64 gives the squares below room.
        d[i] = i64(i32(u32(block[kLookX + i]) - u32(block[kEyeX + i]))) >> shifts.diff;
    }
    const i64 flat = d[0] * d[0] + d[1] * d[1];
    cam.eye_angles[1] = u16(fixed_atan2(i32(d[1]), i32(d[0])) - 0x400);
    cam.eye_pitch = u16(fixed_atan2(i32(fixed_sqrt_wide(flat)), i32(-d[2])));
    cam.eye_distance = i32(u32(fixed_sqrt_wide(flat + d[2] * d[2])) << shifts.distance);
}
