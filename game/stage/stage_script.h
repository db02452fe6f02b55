// The stage script system: the script of the stage being played, its clock
// and its camera.
//
// Every stage is directed by a script, a task body that sets up the stage's
// scenery (stage objects, lights, fog, clear colour), starts its wave
// schedule and side tasks, moves the camera frame by frame and ends the
// stage. The root flow starts it as task 7 with the stage id as argument;
// stage_script_task looks the script up by that id (not by g_stage_id).
//
// The camera-driven scripts evaluate three keyframe tracks of their stage
// content at g_stage_clock (the path, the eye and a third track nobody
// reads) and write the CameraState; the boss stages move the camera by
// g_boss_camera_velocity. Before a boss task takes over, the script hands it
// the camera: from the moving camera (form A) or from the tracks' ends
// (form B). The stage-end protocol closes the ground bands and, unless the
// encroachment gauge has ended the game (g_end_flag), sets
// g_stage_end_state to -1, which tells the flow the stage is over.
//
// Each frame the script task runs before the player task (which turns the
// CameraState into the frame's matrices) and before the stage-object tasks
// that draw with them. A script that loops forever ends when the flow kills
// the stage's tasks; one that returns ends its task.
#pragma once
#include "game/play/motion/motion.h"
#include "game/runtime/game_state.h"
#include "game/runtime/stage_ids.h"
#include "game/runtime/task.h"
#include "host/types.h"

// Scripts by stage id.
extern TaskEntry* const g_stage_script_table[kStageIdCount];

// The six words of the last evaluation of each track: position x, y, z (in
// 32 world units) and three angles. Words 3..5 of the eye record are the eye
// pitch and the two eye angles; the third record is read by nobody.
extern i32 g_stage_camera_a[6];
extern i32 g_stage_camera_b[6];
extern i32 g_stage_camera_c[6];

// Task entry (kTaskStageScript).
void stage_script_task(void* params, u32 arg);
// The script of the ids without a stage: waits one frame, forever.
void area_script_idle(void* params, u32 arg);

// The three tracks a camera-driven script follows.
struct StageTracks {
    const SplineTrack* path;
    const SplineTrack* eye;
    const SplineTrack* third;
};
// The tracks of the current stage content.
StageTracks stage_tracks();

// Evaluates the tracks at g_stage_clock and writes the CameraState.
void stage_camera_step(const SplineTrack* path, const SplineTrack* eye, const SplineTrack* third);
void stage_camera_step(const StageTracks& tracks);
// The same with the camera turned by y_turn about y and pitched down by
// x_dip (stage 2's turn and dip), both in 16-bit angle arithmetic.
void stage_camera_step_turned(const StageTracks& tracks, i32 y_turn, i32 x_dip);

// Camera run: {step; wait one frame; clock + 1} while the clock is below
// the limit (inclusive: not above it).
void stage_camera_run(const StageTracks& tracks, i32 limit);
void stage_camera_run_inclusive(const StageTracks& tracks, i32 limit);
// The same with `each` run before every step.
template <class Each>
void stage_camera_run_with(const StageTracks& tracks, i32 limit, bool inclusive, Each&& each) {
    while (inclusive ? g_stage_clock <= limit : g_stage_clock < limit) {
        each();
        stage_camera_step(tracks);
        task_wait(1);
        g_stage_clock += 1;
    }
}

// The stage's start shared by the camera-driven scripts: end clock from
// the path track, clock 0, one camera step and one frame.
void stage_camera_start(const StageTracks& tracks);

// g_stage_end_state = -1 unless the encroachment gauge ended the game.
void stage_end_signal();
// Closes the ground bands, then the end signal.
void stage_end_protocol();

// Starts the stage's boss task (start_scene_task). A boss task that cannot
// be started (no boss for the stage yet, or no free task slot) ends the
// stage as a boss that cannot start does (boss_start_failed), instead of
// leaving the script waiting for a fight that never comes.
void start_boss_task(i32 stage_id);

// Hand-over of the camera to a boss task: form A from the CameraState,
// form B from the tracks' ends (velocity from the path track's last step).
void boss_camera_handover_a();
void boss_camera_handover_b(const StageTracks& tracks);
// CameraState position += g_boss_camera_velocity; one frame.
void linear_camera_frame();
void linear_camera_frames(i32 n);
[[noreturn]] void linear_camera_forever();
[[noreturn]] void wait_forever();

// Lights of the stage scripts: three directions (the first given, the other
// two (1, 1, 1)) at the strength, back colour `back` in each channel, lights
// in world space.
void stage_lights(i16 x, i16 y, i16 z, i32 strength, i32 back);
void clear_colour_set(u8 r, u8 g, u8 b);
// 1 in the special mode, else 0: which of a stage's two event lists, wave
// schedules, maps and model banks to take.
u32 stage_mode();
// The wave task with the stage's schedule of the game mode (none without
// one).
void stage_waves_start();
// Entry 0 of a loaded model-bank file, or null when it is not loaded.
u32* model_bank(i32 file);
// The stage's tracks, the camera started on them (stage_camera_start) and
// the wave schedule (stage_waves_start). The tracks, for the camera runs.
StageTracks stage_tracks_start();
// The whole opening of the plainest scripts: the stage's events with the
// model bank of the game mode (file `bank`, or `special_bank` in the
// special mode), lights from (100, 100, -100) at 3,328 with back 768, fog
// reset, a black clear colour, then stage_tracks_start.
StageTracks stage_open(i32 bank, i32 special_bank);
// Starts a function as task 18 (task_call); null when no slot is free.
void* start_side_task(TaskEntry* body);
// The same as task 20.
void* start_scene_side_task(TaskEntry* body);
// Ends the calling task: kills it, then waits until the scheduler drops it.
[[noreturn]] void side_task_end(u32 frames = 60);
