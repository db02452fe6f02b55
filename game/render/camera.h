// The two-stage camera, the view matrices and the two light sets.
//
// The camera has a position and three angles in the world; the eye sits
// behind it at a distance, tilted down by a pitch, and pans sideways by the
// eye offset (x follows player 1). camera_update, once per frame by the task
// that owns the view, turns the fields into:
//   g_camera_matrix     world -> camera: inverse rotation, translation
//                       -(position >> 5) applied before the rotation
//   g_eye_matrix        playfield (camera-relative) -> view
//   g_world_eye_matrix  world -> view; its translation is an offset added to
//                       a world point (geometry units) before the rotation
// and keeps the world and playfield light sets and their sixteen depth
// levels in step.
//
// Units: positions in world units (32 per geometry unit); 4.12 matrices and
// light values; angles 4096 per turn.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct CameraState {
    i32 position[3];
    u16 angles[3];             // about x, y, z
    u16 eye_pitch;             // default 448
    u16 eye_angles[2];
    i32 eye_distance;          // default 45056
    i32 view_width;            // half-width of the playfield, default 49152
    i32 eye_offset[3];         // x driven by the follow
    u16 eye_order_switch;      // 1: the second rotation order of the eye
    u16 camera_order_switch;   // 1: the second rotation order of the camera
    u8 alternative_view;       // 1: the alternative pitch and distance
    u16 alternative_pitch;
    i32 alternative_distance;
    Matrix rotation;           // g_camera_rotation, translation = position >> 5
    i32 pan_left_translation[3];
    i32 pan_right_translation[3];
    i32 follow_value;
    i32 pan_range;
    i32 follow_target;
    i32 follow_divisor;        // 16.16, default 0x280000
    i32 position_gu[3];
    i32 eye_distance_gu;
    i32 previous_position[3];
    i32 motion[3];
    i32 motion_camera[3];
    i32 eye_offset_x_gu;
    i32 eye_height;
    i32 eye_depth;
    i32 distance_in_use;       // geometry units
    u16 pitch_in_use;
};
static_assert(offsetof(CameraState, angles) == 12 && offsetof(CameraState, eye_distance) == 24 &&
              offsetof(CameraState, eye_offset) == 32 && offsetof(CameraState, alternative_view) == 48 &&
              offsetof(CameraState, alternative_distance) == 52 && offsetof(CameraState, rotation) == 56 &&
              offsetof(CameraState, follow_value) == 112 && offsetof(CameraState, position_gu) == 128 &&
              offsetof(CameraState, eye_offset_x_gu) == 180 && offsetof(CameraState, pitch_in_use) == 196);

extern CameraState g_camera_state;
extern Matrix& g_camera_rotation;
extern Matrix g_camera_matrix;
extern Matrix g_eye_matrix;
extern Matrix g_world_eye_matrix;

// Loads g_eye_matrix (rotation and translation) as the current transform.
void load_eye_matrix();
// Loads g_world_eye_matrix's rotation with no translation: its offset is
// added to each vertex before the rotation instead.
void load_world_eye_rotation();

// Light state. A light matrix row is a light's direction (pointing from the
// light, scaled by 1.5 x strength); the colour matrix's column i is light
// i's colour. Only the 3 x 3 parts of these Matrix records are used.
extern Matrix g_light_matrix_world;
extern Matrix g_light_matrix_play;
extern i16 g_back_colour_world[3];
extern i16 g_back_colour_play[3];
extern Matrix g_light_colour_matrix;
extern u8 g_light_dirty;       // 1 directions, 2 colours, 4 back colour
extern u8 g_light_mode;        // 2 lights given in world space, 1 in playfield space
extern u8 g_light_mode_seen;
extern Matrix g_depth_light_matrices[16];
extern i16 g_depth_back_colours[16][3];
extern const i16 g_default_light_dirs[3][4];
extern const i16 g_default_light_colours[3][4];

inline constexpr u8 kLightDirtyDirections = 1;
inline constexpr u8 kLightDirtyColours = 2;
inline constexpr u8 kLightDirtyBack = 4;

void camera_lights_reset();
void camera_reset();
void camera_update();
void camera_follow_update();

// What the camera needs of the gameplay above it: player 1's x (world units)
// into *x and its active flag, for the horizontal follow. The game's top
// floor installs it; while it is null the camera follows no player.
struct CameraHooks {
    i32 (*follow_player1)(i32* x);
};
extern CameraHooks g_camera_hooks;
void camera_motion_update();
void lights_update();

void set_light_direction(const i16 direction[3], i32 strength, i32 row);
void set_light_direction_play(const i16 direction[3], i32 strength, i32 row);
void set_light_directions(const i16 directions[3][4], i32 strength);
// Row `row` of `matrix` = direction x strength / -length (truncating); a zero
// direction gives a zero row.
void light_row_from_direction(const i16 direction[3], i32 strength, i32 row, Matrix* matrix);
void set_light_colour_n(const i16 colour[3], i32 n);
void set_light_colours(const i16 colours[3][4]);
void set_back_colour(i32 r, i32 g, i32 b);
// Loads a stored back colour into the geometry unit as it is (no shift).
void load_back_colour(const i16 c[3]);
void lights_world_to_play();
void lights_play_to_world();
void depth_light_matrices_build();
void depth_back_colours_build();

// Screen-to-playfield mappings (pixels from the screen centre, projection
// distance 176; pitch and distance are those in use).
i32 screen_point_to_playfield(i16 x, i16 y, i32 z, i32 base, i32 out[3]);
i32 playfield_unproject_x(i16 s, i32 y, i32 z, i32 base);
i32 screen_row_to_playfield(i16 s, i32 h, i32* out);
