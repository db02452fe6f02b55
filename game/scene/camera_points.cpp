// The camera's look between two points (the launch and the presentation
// screens): kept apart from the launch's fly-through, which tests replace
// whole.
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/scene/launch_flight.h"

void camera_from_points(const i32* block) {
    CameraState& cam = g_camera_state;
    i64 d[3];
    for (u32 i = 0; i < 3; ++i) {
        cam.eye_offset[i] = block[kLookX + i] >> 11;
        d[i] = i64(i32(u32(block[kLookX + i]) - u32(block[kEyeX + i]))) >> 14;
    }
    const i64 flat = d[0] * d[0] + d[1] * d[1];
    cam.eye_angles[1] = u16(fixed_atan2(i32(d[1]), i32(d[0])) - 0x400);
    cam.eye_pitch = u16(fixed_atan2(i32(fixed_sqrt_wide(flat)), i32(-d[2])));
    cam.eye_distance = i32(fixed_sqrt_wide(flat + d[2] * d[2]) << 3);
}

void camera_to_points(i32* block) {
    const CameraState& cam = g_camera_state;
    for (u32 i = 0; i < 3; ++i) block[kLookX + i] = i32(u32(cam.eye_offset[i]) << 11);
    Matrix m{};
    rot_matrix_xz(cam.eye_pitch, cam.eye_angles[0], &m);
    rotate_matrix_z(cam.eye_angles[1], &m);
    const LongVector v{0, 0, i32(u32(cam.eye_distance) << 11)};
    LongVector eye;
    apply_matrix_long(&m, &v, &eye);
    block[kEyeX] = i32(u32(block[kLookX]) + u32(eye.x));
    block[kEyeY] = i32(u32(block[kLookY]) + u32(eye.y));
    block[kEyeZ] = i32(u32(block[kLookZ]) + u32(eye.z));
}
