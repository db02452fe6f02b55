// The stage-end camera sequences' state and steps (stage_end.h has the
// entries): the camera flies along the final boss's vector while the eye
// aims at a target moving along a quadratic B-spline path, by rewriting the
// CameraState's position and eye every frame.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct EndCameraState {
    i32 eye[3];               // twice the CameraState eye offset
    i32 target[3];            // the point looked at, same scale
    i32 frame;                // frames since the looking phase began
    i32 path_parameter;       // 12 fraction bits
    u8 phase;                 // 1 before the path starts, 2 on it
    i32 path_steps;
    i32 boss_vector[3];
    i16 flight_pitch, flight_yaw;  // 4096 x 16 a turn
    i32 flight_speed;         // 1/16 world units a frame
    i16 acceleration_frames;
    i16 acceleration;
    i32 eye_step[3];
    i32 eye_accumulator[3];   // eye x 64
    i16 eye_step_frames;
};

// The running sequence's state.
extern EndCameraState g_end_camera;

// Flight along the final boss's vector: |B| a frame, growing to 8 |B| over
// 360 frames.
void end_camera_aim_at_boss(EndCameraState* s);
void end_camera_read(EndCameraState* s);
void end_camera_write(EndCameraState* s);
void end_camera_fly(EndCameraState* s);
void end_camera_eye_shrink(EndCameraState* s);

// The camera paths: a count and the points (the first three become the
// current target when the path starts).
struct EndCameraPath1 {
    i32 count;
    LongVector points[8];
};
struct EndCameraPath2 {
    i32 count;
    LongVector points[9];
};
extern EndCameraPath1 g_end_camera_path1;
extern EndCameraPath2 g_end_camera_path2;

// Texture packs of the first ending by ship (ship type, + 3 with the
// alternate ship); 0 = none.
extern const u8 g_ending_ship_packs[6];
