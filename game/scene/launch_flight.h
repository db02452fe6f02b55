// The launch cut-scene's flight: the camera swings out of a green wire
// lattice, copy B of the corridor fades in from black and scrolls under the
// departing ship, the ship flies off ahead and hands over to the player's
// ship, and the camera settles into the stage's view while the screen fades
// once more. It and the tunnel background move by ease_toward.
//
// The flight, frame t from 0 (one task_wait(1) a frame):
//   t < 118    the eye swings round the look-at point (pitch and yaw eased,
//              the eye drawing in from t = 36);
//   118..179   the eye and look-at points are eased on to the ship's path;
//   from 180   they ease into the stage's view (its angle by stage id), the
//              smoothing falling from 780 to 24; when all arrive at once
//              the camera has settled (g_input_freeze 0).
//   t < 95     the lattice grows round the look-at point, full bright to
//              t = 35, then dimming to nothing; freed at t = 97 (progress 1).
//   from 35    the corridor is drawn under a fade-in tile (to t = 184) and
//              scrolls at the pace of the departing ship; from t = 200 its
//              far bound is set two cells of 24576 ahead, and when the
//              scroll reaches it, progress 3 and the scene table goes after
//              the main one; two frames on, the ship hands over
//              (g_launch_view 2).
//   after      a 60-frame tile fade; the flight ends once it is over and the
//              camera has settled. Up to progress 3 the palettes fade from
//              t = 234 and the corridor's lines from t = 251.
// Player 1 (present, in the game or waiting to join) may skip it with a
// newly pressed button or START held: the cue is cut, progress -1.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/render/projection.h"  // ease_toward
#include "game/runtime/stage_ids.h"
#include "host/ptr32.h"
#include "game/scene/camera_look.h"
#include "host/types.h"

struct LaunchContext;

// Runs the flight inside the launch task, one frame a pass; returns when it
// has ended or was skipped (g_launch_state then -1).
void launch_cutscene_flight(LaunchContext* context);

// The sound cue of the launch (bank 7), run as a function task of task 20
// (kTaskCallScene) beside the flight: after 70 frames program 0 fades in
// over 40 frames, program 1 plays, program 0 dips over 29 frames, holds for
// 90, fades out over 69 frames and stops. 298 frames unless killed.
void launch_sound_task(void* params, u32 arg);
inline constexpr i32 kLaunchSoundBank = 7;

// ---- The camera path ------------------------------------------------------------

// The camera block of the launch context: eye x, y, z and look-at x, y, z
// (CameraState units x 2048; CameraPointWord), then the velocities of the six.

// The view angle of each stage (4096 a turn), by stage id 0..20.
inline constexpr i16 g_stage_view_angles[kStageIdCount] = {268, 285,  410, 421, 421, 344, 421,  448,  448,  285, 0,
                                                0,   4096, 4096, 0,  4096, 4096, 0, 4096, 4096, 0};
// out = rot_matrix_x(angle) x (0, 0, 1408).
void stage_view_vector(i32 angle, LongVector* out);
// CameraState (eye offset, eye yaw, eye pitch, eye distance) from the block's
// eye and look-at points, and the points from CameraState.
// The launch's units (CameraState x 2048): camera_look.h's shifts 11, 14, 3.
inline constexpr CameraLookShifts kLaunchLookShifts{11, 14, 3};
void camera_from_points(const i32* block);
void camera_to_points(i32* block);

// ---- The lattice ----------------------------------------------------------------

inline constexpr u32 kLatticeSide = 9;
inline constexpr u32 kLatticePoints = kLatticeSide * kLatticeSide * kLatticeSide;  // 729
inline constexpr u32 kLatticeLines = 3 * kLatticeSide * kLatticeSide;              // 243

struct LatticePoint {
    ScreenXY xy;
    u32 colour;
};
// One lattice line through nine points: points 0-3, 3-6 and 6-8, chained.
struct LatticeLine {
    PacketLG4 first, second;
    PacketLG3 last;
};
static_assert(sizeof(LatticeLine) == 112);

// Point 81 i + 9 j + k lies at step k along x, j along y, i along z.
struct LaunchLattice {
    u32 colour;         // r | g << 8 | b << 16
    i32 size;
    i32 fade_radius;
    i16 phase[3];       // x is always 0
    u16 unused;
    LatticePoint points[kLatticePoints];
    LatticeLine lines[2][kLatticeLines];
    u32 modes[2][2];    // per buffer a draw-mode packet (additive) before its chain
};
static_assert(offsetof(LaunchLattice, points) == 20 && sizeof(LaunchLattice) == 60300);

// The lattice while the flight holds it (null before and after).
extern Ptr32<LaunchLattice> g_launch_lattice;
// The flight's frame counter t (the frame whose drawing is done while the
// flight waits), -1 outside a flight.
extern i32 g_launch_frame;

void launch_lattice_init(LaunchLattice* lattice);
void launch_lattice_points(LaunchLattice* lattice);
// Projects the points and links the current buffer's chain into the entry.
void launch_lattice_draw(LaunchLattice* lattice, PacketTag* entry);
// The lattice's brightness (4.12) at frame t: full to t = 35, then falling
// by 4096 over 60 frames.
i32 launch_lattice_brightness(i32 t);
// Where the lattice is shifted along an axis so that it seems to stay put
// while the scene moves by `travel` (phase y: travel D; phase z: -E).
i16 launch_lattice_phase(i32 travel, i32 cell);

// ---- Fades ---------------------------------------------------------------------------

// The seven saved palette rows turned toward green-black by 4096 - level
// (4096 leaves them as saved) and uploaded.
void launch_palette_fade(LaunchContext* context, i32 level);
// The subtractive tile's colour for a level of the final fade, and the
// tile linked at the back of the second table.
u32 launch_tile_colour(i32 level);
void launch_tile_fade(LaunchContext* context, i32 level);

// ---- The ship --------------------------------------------------------------------------

// Model instances by ship index (type, plus 3 for the second set).
inline constexpr u8 g_launch_ship_instances[5] = {2, 2, 2, 1, 1};
inline constexpr i32 kLaunchShipStart = -1179648;
inline constexpr i32 kLaunchShipSpeed = 21760;
void launch_ship_load(LaunchContext* context);
void launch_ship_draw(LaunchContext* context, i32 flag);
void launch_ship_free(LaunchContext* context);
