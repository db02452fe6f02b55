/*
 * Prepares a stage, hands control to its script and supplies the camera and set-up steps that
 * scripts are built from. The task entry clears what the last stage left, then calls the script
 * from a table by stage id. Camera runs evaluate three spline tracks at g_stage_clock into the
 * g_stage_camera records and turn two of them into g_camera_state. The same clock times the event
 * objects, so advancing it moves camera and scenery together. For a boss the camera goes over
 * through the g_boss_camera variables, whose velocity also drives the linear camera.
 */
#include "game/stage/stage_script.h"

#include <iterator>
#include "game/bosses/boss_framework.h"
#include "game/bosses/boss_tasks.h"
#include "game/draw2d/transition.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/stage/stage_content.h"
#include "game/stage/stage_objects.h"
#include "game/stage/stage_scripts.h"

i32 g_stage_camera_a[6];
i32 g_stage_camera_b[6];
i32 g_stage_camera_c[6];

namespace {

struct ScriptRow {
    StageId id;
    TaskEntry* script;
};

constexpr ScriptRow kScriptRows[] = {
    {kStageNone0, area_script_idle},
    {kStage1, stage_script_1},
    {kStage2, stage_script_2},
    {kStage3, stage_script_3},
    {kStage4, stage_script_4},
    {kStage5, stage_script_5},
    {kStage6, stage_script_6},
    {kStageNone7, area_script_idle},
    {kStage8, stage_script_8},
    {kStage9, stage_script_9},
    {kStage10, stage_script_10},
    {kStageNone11, area_script_idle},
    {kStage12, stage_script_12},
    {kStage13, stage_script_13},
    {kStage14, stage_script_14},
    {kStage15, stage_script_15},
    {kStage16, stage_script_16},
    {kStageNone17, area_script_idle},
    {kStageNone18, area_script_idle},
    {kStage19, stage_script_19},
    {kStageNone20, area_script_idle},
};
static_assert(std::size(kScriptRows) == kStageIdCount);

// Checks at compile time that each row's id equals its index. The table below copies the scripts
// by index and drops the ids, so a swapped row would otherwise start the wrong stage.
consteval bool rows_in_id_order() {
    for (u32 i = 0; i < std::size(kScriptRows); ++i)
        if (u32(kScriptRows[i].id) != i) return false;
    return true;
}
static_assert(rows_in_id_order(), "each script row sits at its stage id");

// Multiplies unsigned, so a large value wraps instead of being a signed overflow, which C++ leaves
// undefined.
i32 times32(i32 v) { return i32(u32(v) * 32u); }

// The CameraState from A = g_stage_camera_a and B = g_stage_camera_b, all
// angles in 16 bits.
void camera_from_tracks(i32 y_turn, i32 x_dip) {
    const i32* a = g_stage_camera_a;
    const i32* b = g_stage_camera_b;
    CameraState& c = g_camera_state;
    for (int i = 0; i < 3; ++i) c.position[i] = times32(a[i]);
    c.eye_pitch = u16(u32(b[3]) + 1024u);
    c.eye_angles[0] = u16(b[4]);
    c.eye_angles[1] = u16(b[5]);
    // The camera angle is the negated sum of the path and eye angles, cut to 16 bits: 100 and 50
    // without a dip give 65386. It takes b[3] without the 1024 that eye_pitch gets. The next two
    // lines read eye_angles, which must be set by then.
    c.angles[0] = u16(0u - u32(x_dip) - (u32(a[3]) + u32(b[3])));
    c.angles[1] = u16(u32(y_turn) - (u32(a[4]) + c.eye_angles[0]));
    c.angles[2] = u16(0u - (u32(a[5]) + c.eye_angles[1]));
}

// Overwrites the three shared records, so values from an earlier frame must be copied out first.
void evaluate(const StageTracks& t, i32 frame) {
    keyframe_spline_eval(t.path, i16(frame), g_stage_camera_a);
    keyframe_spline_eval(t.eye, i16(frame), g_stage_camera_b);
    keyframe_spline_eval(t.third, i16(frame), g_stage_camera_c);
}

}  // namespace

TaskEntry* const g_stage_script_table[kStageIdCount] = {
    kScriptRows[0].script,  kScriptRows[1].script,  kScriptRows[2].script,  kScriptRows[3].script,
    kScriptRows[4].script,  kScriptRows[5].script,  kScriptRows[6].script,  kScriptRows[7].script,
    kScriptRows[8].script,  kScriptRows[9].script,  kScriptRows[10].script, kScriptRows[11].script,
    kScriptRows[12].script, kScriptRows[13].script, kScriptRows[14].script, kScriptRows[15].script,
    kScriptRows[16].script, kScriptRows[17].script, kScriptRows[18].script, kScriptRows[19].script,
    kScriptRows[20].script,
};

// ---- The task ------------------------------------------------------------------

void stage_script_task(void* params, u32 arg) {
    const i32 stage = i32(arg);
    // Blocks that the previous stage's killed side tasks left behind.
    stage_blocks_release();
    stage_content_open(stage);
    // The record count comes from g_stage_id while the script is chosen by the argument, so both
    // have to name the same stage.
    stage_objects_create();
    // Makes track 0 inactive; otherwise stage_events_begin would refuse the new stage's events.
    stage_work_clear();
    camera_reset();
    // The unsigned comparison sends negative ids to the idle script as well.
    TaskEntry* script = u32(stage) < kStageIdCount ? g_stage_script_table[stage] : area_script_idle;
    script(params, arg);
}

void area_script_idle(void*, u32) { wait_forever(); }

// ---- Camera --------------------------------------------------------------------

StageTracks stage_tracks() {
    return {stage_track(kTrackPath), stage_track(kTrackEye), stage_track(kTrackThird)};
}

void stage_camera_step(const SplineTrack* path, const SplineTrack* eye, const SplineTrack* third) {
    stage_camera_step(StageTracks{path, eye, third});
}

void stage_camera_step(const StageTracks& tracks) { stage_camera_step_turned(tracks, 0, 0); }

// Leaves the clock alone; advancing it is up to the caller, as stage_camera_run_with does.
void stage_camera_step_turned(const StageTracks& tracks, i32 y_turn, i32 x_dip) {
    evaluate(tracks, g_stage_clock);
    camera_from_tracks(y_turn, x_dip);
}

// From clock 0 with limit 10 this steps frames 0 to 9 and leaves the clock at 10; the inclusive
// form also steps frame 10 and leaves it at 11.
void stage_camera_run(const StageTracks& tracks, i32 limit) {
    stage_camera_run_with(tracks, limit, false, [] {});
}

void stage_camera_run_inclusive(const StageTracks& tracks, i32 limit) {
    stage_camera_run_with(tracks, limit, true, [] {});
}

// The clock is still 0 on return, so a camera run that follows evaluates frame 0 once more.
void stage_camera_start(const StageTracks& tracks) {
    g_stage_end_clock = tracks.path->last_frame;
    g_stage_clock = 0;
    stage_camera_step(tracks);
    task_wait(1);
}

void stage_end_signal() {
    if (g_end_flag == 0) g_stage_end_state = -1;
}

void start_boss_task(i32 stage_id) {
    if (!start_scene_task(stage_id)) boss_start_failed();
}

void stage_end_protocol() {
    ground_bands_close_start();
    stage_end_signal();
}

// Takes the angles as already cut to 16 bits, and leaves g_boss_camera_velocity as it was, so a
// script that wants linear motion has to set it.
void boss_camera_handover_a() {
    const CameraState& c = g_camera_state;
    for (int i = 0; i < 3; ++i) {
        g_boss_camera_position[i] = c.position[i];
        g_boss_camera_angles[i] = c.angles[i];
    }
    g_boss_camera_eye[0] = c.eye_pitch;
    g_boss_camera_eye[1] = c.eye_angles[0];
    g_boss_camera_eye[2] = c.eye_angles[1];
}

// Evaluates at the end clock, whatever the current clock is, and doesn't write g_camera_state.
void boss_camera_handover_b(const StageTracks& tracks) {
    evaluate(tracks, g_stage_end_clock);
    const i32* a = g_stage_camera_a;
    const i32* b = g_stage_camera_b;
    // Position and angles are copied out here because the evaluation further down reuses
    // g_stage_camera_a.
    for (int i = 0; i < 3; ++i) {
        g_boss_camera_position[i] = times32(a[i]);
        // Full 32-bit angles: the boss task gets the sums unwrapped.
        g_boss_camera_angles[i] = i32(0u - (u32(a[3 + i]) + u32(b[3 + i])));
    }
    g_boss_camera_eye[0] = i32(u32(b[3]) + 1024u);
    g_boss_camera_eye[1] = b[4];
    g_boss_camera_eye[2] = b[5];
    // Linear motion continues the path's last step.
    keyframe_spline_eval(tracks.path, i16(g_stage_end_clock - 1), g_stage_camera_a);
    // The velocity is the distance between the last two frames: path x values of 497 and then 500
    // give 3 * 32 = 96 per frame.
    for (int i = 0; i < 3; ++i)
        g_boss_camera_velocity[i] = i32(u32(g_boss_camera_position[i]) - u32(times32(g_stage_camera_a[i])));
}

// Only the position moves; the angles keep their last values.
void linear_camera_frame() {
    for (int i = 0; i < 3; ++i)
        g_camera_state.position[i] = i32(u32(g_camera_state.position[i]) + u32(g_boss_camera_velocity[i]));
    task_wait(1);
}

void linear_camera_frames(i32 n) {
    for (i32 i = 0; i < n; ++i) linear_camera_frame();
}

void linear_camera_forever() {
    for (;;) linear_camera_frame();
}

void wait_forever() {
    for (;;) task_wait(1);
}

// ---- Shared set-up -----------------------------------------------------------------

void stage_lights(i16 x, i16 y, i16 z, i32 strength, i32 back) {
    const i16 directions[3][4] = {{x, y, z, 0}, {1, 1, 1, 0}, {1, 1, 1, 0}};
    set_light_directions(directions, strength);
    set_back_colour(back, back, back);
    g_light_mode = 2;
}

void clear_colour_set(u8 r, u8 g, u8 b) {
    g_clear_colour[0] = r;
    g_clear_colour[1] = g;
    g_clear_colour[2] = b;
}

u32 stage_mode() { return g_game_mode == kGameModeSpecial ? 1 : 0; }

void stage_waves_start() {
    // A schedule of 0 means the stage has none in this mode, and then no task is made.
    if (const u32 waves = stage_waves_of(stage_mode())) task_create(kTaskWave, waves, 0);
}

u32* model_bank(i32 file) {
    // The cast rejects negative file numbers too. A null result may be passed on as a track's
    // bank, since stage_model_at checks for it.
    if (u32(file) >= kResourceFileCount || !g_resource_files[file].data) return nullptr;
    return resource_entry(file, 0);
}

StageTracks stage_tracks_start() {
    const StageTracks t = stage_tracks();
    // This waits a frame, so the wave task is created one frame after the first camera step.
    stage_camera_start(t);
    stage_waves_start();
    return t;
}

StageTracks stage_open(i32 bank, i32 special_bank) {
    const u32 mode = stage_mode();
    // Events, lights, fog and clear colour are set before stage_tracks_start, because that call
    // gives up the first frame and the scene would otherwise appear without them.
    stage_events_begin(stage_events_of(mode), model_bank(mode ? special_bank : bank));
    stage_lights(100, 100, -100, 3328, 768);
    fog_reset();
    clear_colour_set(0, 0, 0);
    return stage_tracks_start();
}

// The task table entry is a fixed one, so the function to run travels as a 32-bit address in the
// task's argument.
void* start_side_task(TaskEntry* body) { return task_create(kTaskCallScript, fn_addr32(body), 0); }
void* start_scene_side_task(TaskEntry* body) { return task_create(kTaskCallScene, fn_addr32(body), 0); }

void side_task_end(u32 frames) {
    task_kill(kTaskSelSelf);
    // Killing the own task doesn't stop the code at once, so the loop keeps the body from running
    // on or returning.
    for (;;) task_wait(frames);
}
