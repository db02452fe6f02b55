// The camera's look between two points (the launch and the presentation
// screens): kept apart from the launch's fly-through, which tests replace
// whole.
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/scene/camera_look.h"
#include "game/scene/launch_flight.h"

void camera_from_points(const i32* block) { camera_look_from_points(block, kLaunchLookShifts); }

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
