// The camera sequences that close a game after its last stage, and the
// start of the ending presentation.
//
// The flow's ending_run starts one sequence as a function task
// (kTaskCallScene) and waits until it sets g_ending_done: kind 0 after the
// final run forced by a full encroachment gauge, kind 1 after stage 9 when
// the last stage is not played, kind 2 after a cleared game. The sequences
// fly the camera along the final boss's vector and aim the eye at targets
// moving along fixed B-spline paths. Squares of lengths are summed in 64
// bits before their roots are taken.
#include "game/stage/stage_end.h"

#include <cmath>
#include <iterator>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/bosses/boss_tasks.h"
#include "game/draw2d/transition.h"
#include "game/frontend/presentation.h"
#include "game/frontend/presentation/ending_kit.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/render/camera.h"
#include "game/render/rotation.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/music.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/task.h"
#include "game/scene/particle_overlay.h"
#include "game/stage/end_camera.h"
#include "game/stage/stage_script.h"

EndCameraState g_end_camera = {};

// The leading 8 is the number of points. The three zero points are placeholders that path_start
// overwrites with the camera's current target, so the curve's start follows the view at that
// moment.
EndCameraPath1 g_end_camera_path1 = {
    8,
    {{0, 0, 0},
     {0, 0, 0},
     {0, 0, 0},
     {-32, -61440, 59376},
     {-32, -21776, 59376},
     {-32, -5392, 16368},
     {-32, -5392, 16368},
     {-32, -61440, 16368}},
};
EndCameraPath2 g_end_camera_path2 = {
    9,
    {{0, 0, 0},
     {0, 0, 0},
     {0, 0, 0},
     {19920, -11856, 30432},
     {21968, 16800, 10240},
     {3536, 37280, -9232},
     {7632, -8192, -10512},
     {7632, -24576, -10512},
     {7632, -32768, -10512}},
};

// Indexed by ship type, plus 3 for the second ship set: type 1 of the second set is entry 4, pack
// 26. A 0 means no pack.
const u8 g_ending_ship_packs[6] = {22, 23, 24, 25, 26, 0};

namespace {

constexpr i32 kAccelerationFrames = 360;
constexpr i32 kEyeShrinkFrames = 180;

// The root of a sum of squares taken in 64 bits: the sum enters as a double
// and the root is rounded once to single precision, then truncated (as
// fixed_sqrt does for 32-bit values); kept to 32 bits.
i32 root_of_squares(i64 a, i64 b, i64 c = 0) {
    const u64 sum = u64(a * a) + u64(b * b) + u64(c * c);
    const float r = static_cast<float>(std::sqrt(static_cast<double>(sum)));
    return i32(u32(i64(r)));
}

void clear_white() { clear_colour_set(255, 255, 255); }

// The flag has to be set first, because ending the task does not return here.
[[noreturn]] void sequence_done() {
    g_ending_done = 1;
    side_task_end(1);
}

// Needs a target already filled in by end_camera_read. Moving to phase 2 makes this run once per
// sequence.
template <class Path>
void path_start(EndCameraState* s, Path& path) {
    for (int i = 0; i < 3; ++i) path.points[i] = {s->target[0], s->target[1], s->target[2]};
    s->path_parameter = 4096;
    s->path_steps = 0;
    s->phase = 2;
}

// Takes the point first and advances afterwards, so the first step uses parameter 4096 and step n
// uses 4096 + (n - 1) * speed. The sequences time their transitions and their end by path_steps.
template <class Path>
void path_step(EndCameraState* s, const Path& path, i32 speed) {
    LongVector t;
    bspline_point(s->path_parameter, reinterpret_cast<const PointList*>(&path), &t, 1);
    s->target[0] = t.x;
    s->target[1] = t.y;
    s->target[2] = t.z;
    s->path_parameter += speed;
    s->path_steps += 1;
}

// Moves the camera once before each one-frame wait, so n is also the number of frames spent.
void fly_frames(EndCameraState* s, i32 n) {
    for (i32 i = 0; i < n; ++i) {
        end_camera_fly(s);
        task_wait(1);
    }
}

}  // namespace

// ---- Steps -------------------------------------------------------------------------------

void end_camera_aim_at_boss(EndCameraState* s) {
    LongVector b{};
    final_boss_position(&b);
    s->boss_vector[0] = b.x;
    s->boss_vector[1] = b.y;
    s->boss_vector[2] = b.z;
    // The angles are kept in sixteenths of the atan2 unit; end_camera_fly shifts them back by 4.
    s->flight_yaw = i16(fixed_atan2(b.y, b.x) * 16);
    s->flight_pitch = i16(fixed_atan2(i32(0u - u32(b.z)), root_of_squares(b.x, b.y)) * 16);
    // Also kept times 16. A boss vector of length 1000 gives a speed of 16000, which moves the
    // camera 1000 in the first frame.
    s->flight_speed = i32(u32(root_of_squares(b.x, b.y, b.z)) * 16u);
    s->acceleration_frames = kAccelerationFrames;
    // Adds 7/360 of the starting speed each frame, ending near eight times that speed: 16000 gains
    // 311 a frame and reaches 127960 after 360 frames. The product is taken in 64 bits so that it
    // cannot overflow before the division.
    s->acceleration = i16(i64(s->flight_speed) * 7 / kAccelerationFrames);
}

// Rebuilds eye and target points from the camera's angles and distance: a vector straight ahead is
// rotated by the camera's angles and added to the eye. Both points are at twice the camera's
// scale, which end_camera_write undoes.
void end_camera_read(EndCameraState* s) {
    const CameraState& c = g_camera_state;
    for (int i = 0; i < 3; ++i) s->eye[i] = i32(u32(c.eye_offset[i]) * 2u);
    Matrix m{};
    rot_matrix_xz(c.eye_pitch, c.eye_angles[0], &m);
    rotate_matrix_z(c.eye_angles[1], &m);
    const LongVector ahead{0, 0, i32(u32(c.eye_distance) * 2u)};
    LongVector d;
    apply_matrix_long(&m, &ahead, &d);
    s->target[0] = i32(u32(s->eye[0]) + u32(d.x));
    s->target[1] = i32(u32(s->eye[1]) + u32(d.y));
    s->target[2] = i32(u32(s->eye[2]) + u32(d.z));
}

// The reverse of end_camera_read: derives angles and distance from the two points, so the
// sequences need only move points.
void end_camera_write(EndCameraState* s) {
    CameraState& c = g_camera_state;
    i32 d[3];
    for (int i = 0; i < 3; ++i) {
        c.eye_offset[i] = s->eye[i] >> 1;
        // Shifting by 7 halves the difference and divides it by 64; the distance is shifted back
        // by 6 below. A difference of 12800 becomes 100 and gives a distance of 6400, half the
        // original as the camera's scale requires.
        d[i] = i32((i64(s->eye[i]) - s->target[i]) >> 7);
    }
    c.eye_angles[1] = u16(fixed_atan2(d[1], d[0]) - 1024);
    c.eye_pitch = u16(fixed_atan2(root_of_squares(d[0], d[1]), -d[2]));
    c.eye_distance = i32(u32(root_of_squares(d[0], d[1], d[2])) << 6);
}

// Moves only the camera's position, leaving eye and target alone. The step is computed before the
// speed is raised, so the first frame flies at the starting speed.
void end_camera_fly(EndCameraState* s) {
    Matrix m{};
    rot_matrix_zy(s->flight_yaw >> 4, s->flight_pitch >> 4, &m);
    const ShortVector forward{i16(s->flight_speed >> 4), 0, 0, 0};
    LongVector step;
    apply_matrix(&m, &forward, &step);
    if (s->acceleration_frames > 0) {
        s->acceleration_frames -= 1;
        s->flight_speed = i32(u32(s->flight_speed) + u32(i32(s->acceleration)));
    }
    CameraState& c = g_camera_state;
    c.position[0] = i32(u32(c.position[0]) + u32(step.x));
    c.position[1] = i32(u32(c.position[1]) + u32(step.y));
    c.position[2] = i32(u32(c.position[2]) + u32(step.z));
}

// Does nothing once its frames are used up, so it can be called on every pass.
void end_camera_eye_shrink(EndCameraState* s) {
    if (s->eye_step_frames <= 0) return;
    s->eye_step_frames -= 1;
    for (int i = 0; i < 3; ++i) {
        // The accumulator carries six fraction bits, so slow steps are not lost to rounding. An
        // eye value of 1000 starts at 64000 with a step of -355; after 180 frames 100 is left,
        // which reads as 1.
        s->eye_accumulator[i] = i32(u32(s->eye_accumulator[i]) + u32(s->eye_step[i]));
        s->eye[i] = s->eye_accumulator[i] >> 6;
    }
}

// ---- Sequences ----------------------------------------------------------------------------

void end_camera_sequence_0(void*, u32) {
    EndCameraState* s = &g_end_camera;
    *s = EndCameraState{};
    end_camera_aim_at_boss(s);
    // The transition starts after 180 frames and the flight goes on for 119 more, so the sequence
    // reports itself done after 299.
    fly_frames(s, 180);
    transition_start(3, 120, 1);
    fly_frames(s, 119);
    clear_white();
    sequence_done();
}

void end_camera_sequence_1(void*, u32) {
    EndCameraState* s = &g_end_camera;
    *s = EndCameraState{};
    end_camera_aim_at_boss(s);
    fly_frames(s, 180);
    // Must come before the shrink setup, which derives its steps from the eye, and before
    // path_start, which copies the target.
    end_camera_read(s);
    for (int i = 0; i < 3; ++i) {
        s->eye_accumulator[i] = i32(u32(s->eye[i]) * 64u);
        s->eye_step[i] = -(s->eye_accumulator[i] / kEyeShrinkFrames);
    }
    s->eye_step_frames = kEyeShrinkFrames;
    player_hold(&g_players[0], -4096, 2048);
    g_ship_cutscene_flag = 1;
    s->phase = 1;
    s->frame = 0;
    for (;;) {
        // Phase 1 sets phase 2, and the separate test below then takes the first path step in the
        // same frame.
        if (s->phase == 1) path_start(s, g_end_camera_path1);
        if (s->phase == 2) {
            path_step(s, g_end_camera_path1, 68);
            if (s->path_steps == 90) transition_start(3, 100, 1);
            // Ends 99 steps after the transition began, before the camera is written for that
            // step.
            if (s->path_steps == 189) {
                clear_white();
                sequence_done();
            }
        }
        // The first eleven passes, frames 0 to 10, leave the eye where it is.
        if (s->frame > 10) end_camera_eye_shrink(s);
        end_camera_write(s);
        end_camera_fly(s);
        s->frame += 1;
        task_wait(1);
    }
}

void end_camera_sequence_2(void*, u32) {
    // In this mode the camera is left alone and only the timing is kept. sequence_done does not
    // return, so the code below is for the other modes.
    if (g_game_mode == kGameModeSpecial) {
        task_wait(180);
        transition_start(3, 120, 1);
        task_wait(119);
        clear_white();
        sequence_done();
    }
    EndCameraState* s = &g_end_camera;
    *s = EndCameraState{};
    // The two waits make 180 frames in all, with the player held from frame 135 on.
    task_wait(135);
    player_hold(&g_players[0], -4096, 2048);
    task_wait(45);
    end_camera_read(s);
    s->phase = 1;
    for (;;) {
        if (s->phase == 1) path_start(s, g_end_camera_path2);
        if (s->phase == 2) {
            // Takes a 64th off each frame, so 6400 goes to 6300. The division truncates, so a
            // value below 64 in size stays as it is.
            for (int i = 0; i < 3; ++i) s->eye[i] -= s->eye[i] / 64;
            path_step(s, g_end_camera_path2, 85);
            if (s->path_steps == 225) transition_start(1, 100, 1);
            // Comes 99 steps after the transition began. Unlike the other sequences, this one does
            // not set the clear colour to white.
            if (s->path_steps == 324) sequence_done();
        }
        end_camera_write(s);
        task_wait(1);
    }
}

// ---- The ending's start -------------------------------------------------------------------

bool ending_start(i32 kind) {
    // Kept because kind 2 changes the global stage id for the presentation; it is put back below
    // whether the presentation finishes or is skipped.
    const i16 stage = g_stage_id;
    if (kind == 0) {
        clear_white();
        resource_set_load(g_resource_set_ending1);
        particle_overlay_init();
        const PlayerStanding p = player1_standing();
        const u32 index = u32(p.ship_type) + (p.second_ship_set ? 3 : 0);
        // A ship without a pack of its own (the last entry) loads none.
        if (index < std::size(g_ending_ship_packs) && g_ending_ship_packs[index] != 0)
            texture_pack_load(g_ending_ship_packs[index]);
        task_create(kTaskEnding, 0, 0);
    } else if (kind == 2) {
        resource_set_load(g_resource_set_ending2);
        g_stage_id = kStage10;
        task_create(kTaskEnding, 2, 0);
    } else {
        clear_white();
        resource_set_load(g_resource_set_ending2);
        task_create(kTaskEnding, 1, 0);
    }
    // Cleared before the loop polls them, so values left by an earlier presentation can neither
    // end this one nor allow a skip.
    g_presentation_done = 0;
    g_presentation_skip_enable = 0;
    bool skipped = false;
    for (;;) {
        // The button counts only while the presentation has enabled skipping. The done flag is
        // tested after the wait, so without a skip at least one frame passes.
        if (g_presentation_skip_enable && skip_button_pressed()) {
            skipped = true;
            break;
        }
        task_wait(1);
        if (g_presentation_done) break;
    }
    clear_colour_set(0, 0, 0);
    g_stage_id = stage;
    bgm_stop();
    bgm_stop();
    bgm_stop();
    // The tasks are killed after a normal finish too, and before the screen's work is released, so
    // they are gone by the time it goes away.
    task_kill(kTaskEnding);
    task_kill(kTaskCallScene);
    task_kill(kTaskStageEventsPools);
    task_wait(2);
    // A screen cut short by the skip still holds its work; its packets are
    // no longer drawn now.
    ending_screen_release();
    // True when the presentation ran to its end, false when the player skipped it.
    return !skipped;
}
