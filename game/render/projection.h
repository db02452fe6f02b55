// Projection and angle helpers that objects call every frame: a world or
// playfield position to a screen point with a perspective scale and an
// ordering-table entry, depth clamping, direction vectors to yaw and pitch,
// stepping an angle toward a target, rectangle tests, world <-> camera space,
// mapping a point onto the playfield plane, a rotated copy and the vertex
// layout of two disc fans.
//
// Units: world positions are i32 with 5 fraction bits over geometry units
// (world >> 5 = geometry unit); matrices 4.12; angles 4096 a turn for the
// geometry library, 65,536 a turn for object angles.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct ScreenPoint {
    i16 x, y;
    i16 scale;     // 352 x 4096 / depth
    i16 ot_entry;  // entry of the 4096-entry main table
};
static_assert(sizeof(ScreenPoint) == 8);

struct ScreenRect {
    i16 min_x, max_x, min_y, max_y;
};
static_assert(sizeof(ScreenRect) == 8);

// Any of these bits in a projection's flag word marks the point as failed.
inline constexpr u32 kProjectionFailMask = 0x7F87E000u;

// Flag word negative (a failed projection): depth = -1, result -1. Depth
// below 4 -> 4, above 16383 -> 16383, result -1. Otherwise 0, depth kept.
i32 clamp_ot_depth(i32* depth, i32 flag);

// Mode 0: position in playfield coordinates through g_eye_matrix; any other
// mode: world coordinates through g_world_eye_matrix, its stored offset added
// to the vertex. Loads the vertex (position >> 5) into V0 and finishes with
// project_point_finish. 0, or -1 when the projection failed (out unwritten).
i32 project_point(ScreenPoint* out, i32 mode, const i32 position[3], i16 depth_bias);
// Projects V0 with the current matrix. z = screen depth / 4; entry = z / 4,
// or with a non-zero bias: z + bias below 4 -> 1, 16384 or more -> 4095,
// else (z + bias) / 4.
i32 project_point_finish(ScreenPoint* out, const i32 position[3], i16 depth_bias);

// out[0] = atan2(y, x), out[1] = atan2(z, sqrt(x^2 + y^2)), 4096 a turn.
void vector_to_angles(const i32 vector[3], i16 out[2]);
// Yaw and pitch of the matrix's first axis (the matrix applied to (256, 0, 0)).
void matrix_axis_angles(const Matrix* m, i16 out[2]);

// Yaw (out[0]) and pitch (out[1]) of the matrix's direction after turning
// it by the fixed playfield tilt, 4096 a turn.
void vector_to_angles_playfield(const Matrix* m, i16 out[2]);

// 0 when the point lies inside (bounds inclusive), else -1.
i32 point_in_rect(const i16 point[2], const ScreenRect* rect);

// Steps a 16-bit angle toward the target: the step is min_step plus a share
// (rate / 16384) of the difference folded to a quarter turn.
u16 turn_toward_angle(u16 current, u16 target, i16 min_step, i16 rate);

// The eased approach of objects, cameras and screens (one core; the
// callers' own names wrap it for their argument orders and results).
// Moves *value toward target with the velocity *velocity: the wanted
// velocity is (target - value) / divisor plus the minimum step toward the
// target; the velocity closes on it by 1 / smoothing of the difference
// and is held to it once past it; the value moves by the velocity. On
// passing the target the value is set to it, the velocity to 0, and 1 is
// returned; otherwise 0 (also when the value lands exactly on the target).
// Divisions truncate toward zero.
i32 ease_toward(i32* value, i32* velocity, i32 target, i32 divisor, i32 minimum_step, i32 smoothing);
// The same without the result: the form the enemies and the weapons call
// (also named ease_toward_noresult, game/play/motion/motion.h). The minimum step is
// not negative; divisor and smoothing are positive.
void ease_toward_value(i32* value, i32* velocity, i32 target, i32 divisor, i32 minimum_step, i32 smoothing);

// A point (geometry units) in eye space: g_eye_matrix's rotation applied,
// its translation added.
LongVector eye_view_point(const LongVector& point);

// out = (g_camera_matrix rotation x (position / 32 + its translation)) x 32.
void world_to_camera(i32 out[3], const i32 position[3]);
// out = (g_camera_rotation x (position / 32) + its translation) x 32.
void camera_to_world(i32 out[3], const i32 position[3]);

// Projects position / 32 through g_eye_matrix and maps the screen point back
// onto the playfield plane at the given height (geometry units); out in world
// units. Returns out, or null on a failed projection or a ray that misses the
// plane (out then unchanged). out and position may be the same vector.
LongVector* project_to_playfield(LongVector* out, const LongVector* position, i32 depth);

// destination[0 .. n-k-1] = source[k .. n-1], destination[n-k .. n-1] =
// source[0 .. k-1].
void u16_copy_rotated(const u16* source, u16* destination, i32 k, i32 n);

// Write only the vertex positions of 6 (8) gouraud quads (PacketG4): rim
// points at 30 degree steps from +x toward +y (16 points at 22.5 degree steps
// from 180 degrees), radius in 8.8 pixels; quad k joins rim 2k, the centre,
// rim 2k + 1 and rim 2k + 2.
void fan6_prims_set(void* quads, i32 radius, i16 centre_x, i16 centre_y);
void fan8_prims_set(void* quads, i32 radius, i16 centre_x, i16 centre_y);
