/*
 * Moves three kinds of stage 4 scenery by the stage clock: two swinging doors, two sliding doors
 * and three pieces that close on one point. A spawner creates the pieces of a group, init places
 * each by its variant, and a run state moves and draws it until a fixed clock value installs the
 * end state that leads to freeing its model. Swing doors add up angle steps from a table, while
 * the other two kinds share one record type, init and move routine and read their pose from a
 * spline track. The run states also time the sounds.
 */
#include "game/enemies/sections/stage4_scenery.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/section_burst.h"
#include "game/enemies/kit/section_tracks.h"
#include "game/enemies/sections/stage4_ground_targets.h"
#include "game/render/model_draw.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/game_state.h"
#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

// The shared end handler locates the instance by the ModelsAfterHeader layout, so the model must
// keep its place in the record.
static_assert(ends_through<ModelsAfterHeader<1>>(offsetof(TrackPieceRecord, model)),
              "object_end_free_model frees the piece's instance");

// Angle steps that grow to 267 and shrink again, so the door eases in and out. They add up to
// 12288 of 65536, a swing of 67.5 degrees.
const u16 g_swing_door_steps[90] = {
    6,   12,  18,  23,  30,  36,  41,  48,  53,  59,  65,  71,  77,  83,  89,  95,  102, 107, 113, 119, 125, 131, 136,
    142, 149, 154, 160, 166, 172, 178, 184, 190, 197, 202, 208, 214, 220, 225, 231, 237, 244, 249, 255, 261, 267, 267,
    261, 255, 249, 244, 237, 231, 225, 220, 214, 208, 202, 197, 190, 184, 178, 172, 166, 160, 154, 149, 142, 136, 131,
    125, 119, 113, 107, 102, 95,  89,  83,  77,  71,  65,  59,  53,  48,  41,  36,  30,  23,  18,  12,  6,
};

namespace {

// ---- Swing doors ----
constexpr i16 kSwingModels[2] = {20371, 20168};
// World positions mirrored about x 65536: -41856 on one side and 172928 on the other, both at y
// 229376.
constexpr i32 kSwingStarts[2][3] = {{-65536 + 23680, 458752 - 229376, 0}, {196608 - 23680, 458752 - 229376, 0}};
constexpr i32 kSwingBias = 128;

// ---- Sliding doors and closing pieces ----
constexpr i16 kSlidingModels[2] = {19174, 19421};
constexpr i16 kClosingModels[3] = {18464, 18654, 18844};
// The sliding tracks end at 2940 and the closing ones at 3240. The later end clocks here keep the
// pieces standing and drawn for a while after they arrive.
constexpr i32 kSlidingSoundClock = 2840, kSlidingEndClock = 3100;
constexpr i32 kHumClock = 2880, kClosingEndClock = 3600;
constexpr i32 kSoundBank = 16;

// A key holds position, three angles and the clock. Positions are in units of 32 world units. The
// first two keys are equal, so the door rests until 2840; then one door moves in x from 2016 to 8
// and the other from 2016 to 4000, parting in opposite directions.
constexpr SectionKey kSliding0[] = {{2016, 70160, 3336, 0, 0, 0, 0}, {2016, 70160, 3336, 0, 0, 0, 2840},
                                    {8, 70160, 3336, 0, 0, 0, 2940}};
constexpr SectionKey kSliding1[] = {{2016, 70160, 3336, 0, 0, 0, 0}, {2016, 70160, 3336, 0, 0, 0, 2840},
                                    {4000, 70160, 3336, 0, 0, 0, 2940}};
// The three closing tracks start apart, rest until 2880 and share the final key 4408, 77888, 1024
// at clock 3240, where the pieces meet.
constexpr SectionKey kClosing0[] = {{-344, 77888, 1024, 0, 0, 0, 0}, {-344, 77888, 1024, 0, 0, 0, 2880},
                                    {1608, 77888, 1024, 0, 0, 0, 3060}, {4408, 77888, 1024, 0, 0, 0, 3240}};
constexpr SectionKey kClosing1[] = {{6800, 82048, 1024, 0, 0, 0, 0}, {6800, 82048, 1024, 0, 0, 0, 2880},
                                    {5808, 80312, 1024, 0, 0, 0, 3060}, {4408, 77888, 1024, 0, 0, 0, 3240}};
constexpr SectionKey kClosing2[] = {{6803, 73732, 1024, 0, 0, 0, 0}, {6803, 73732, 1024, 0, 0, 0, 2880},
                                    {5808, 75472, 1024, 0, 0, 0, 3060}, {4408, 77888, 1024, 0, 0, 0, 3240}};
constexpr auto kSliding0Keys = section_key_bytes(kSliding0);
constexpr auto kSliding1Keys = section_key_bytes(kSliding1);
constexpr auto kClosing0Keys = section_key_bytes(kClosing0);
constexpr auto kClosing1Keys = section_key_bytes(kClosing1);
constexpr auto kClosing2Keys = section_key_bytes(kClosing2);
// Records keep pointers to these tracks, so they must live as long as the pieces do.
const SplineTrack kSlidingTracks[2] = {section_track(kSliding0Keys, 2940), section_track(kSliding1Keys, 2940)};
const SplineTrack kClosingTracks[3] = {section_track(kClosing0Keys, 3240), section_track(kClosing1Keys, 3240),
                                       section_track(kClosing2Keys, 3240)};

SwingDoorRecord& swing(void* record) { return *static_cast<SwingDoorRecord*>(record); }
TrackPieceRecord& piece(void* record) { return *static_cast<TrackPieceRecord*>(record); }

bool build(EnemyRecord* e, ModelInstance* model, i16 entry) {
    return section_models_build(e, model, &entry, 1, kStage4SceneFile);
}

// The variant indexes both models and tracks, so the two arrays need count entries in the same
// order. The run state is installed last, after model, track and starting pose are set; the early
// returns leave it uninstalled.
i32 track_piece_init(void* record, const i16* models, const SplineTrack* tracks, u32 count, ObjectState* run) {
    TrackPieceRecord& p = piece(record);
    EnemyRecord& e = p.header;
    const i32 v = section_variant(&e, 0, count);
    if (v < 0) return 0;
    if (!build(&e, &p.model, models[v])) return 0;
    p.variant = u8(v);
    p.track = &tracks[v];
    p.unused = 0;
    p.end_frame = u16(tracks[v].last_frame);
    i32 first[6];
    keyframe_spline_eval(&tracks[v], 0, first);
    for (int i = 0; i < 3; ++i) {
        // Track units become record units: x 2016 times 32 is 64512 world units, and angles go
        // from 4096 to 65536 per turn.
        e.position[i] = first[i] * 32;
        e.angles[i] = u16(first[3 + i] * 16);
        e.velocity[i] = 0;
    }
    e.state = run;
    return 0;
}

// Steps 3-4 of both pieces' runs: along the track up to its end, then
// drawn (fogged for the closing pieces).
void track_piece_move_draw(TrackPieceRecord& p, bool fogged) {
    EnemyRecord& e = p.header;
    // Past the last frame the track is no longer evaluated. The pose from the final evaluation
    // stays in the header and is drawn from there.
    if (g_stage_clock <= i32(p.end_frame)) {
        i32 r[6];
        keyframe_spline_eval(p.track.get(), i16(g_stage_clock), r);
        for (int i = 0; i < 3; ++i) {
            e.position[i] = r[i] * 32;
            e.angles[i] = u16(r[3 + i] * 16);
        }
    }
    Matrix m{};
    section_matrix(e, &m);
    setup_object_world_lit(&m);
    if (fogged)
        model_draw_fogged(&p.model);
    else
        model_draw(&p.model);
}

}  // namespace

// The variant is not checked here or in the function below: it must be 0 or 1 for sliding doors
// and 0 to 2 for closing pieces.
const SplineTrack* stage4_sliding_door_track(u32 variant) { return &kSlidingTracks[variant]; }
const SplineTrack* stage4_closing_piece_track(u32 variant) { return &kClosingTracks[variant]; }

const std::array<EnemyKindRows, 6> g_stage4_scenery_rows = {{
    {kStage4, kSwingDoorSpawnerRow, stage4_swing_door_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage4, kSwingDoorRow, stage4_swing_door_init, sizeof(SwingDoorRecord), 0, nullptr, 0},
    {kStage4, kSlidingDoorSpawnerRow, stage4_sliding_door_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage4, kSlidingDoorRow, stage4_sliding_door_init, sizeof(TrackPieceRecord), 0, nullptr, 0},
    {kStage4, kClosingPieceSpawnerRow, stage4_closing_piece_spawner, sizeof(EnemyRecord), 0, nullptr, 0},
    {kStage4, kClosingPieceRow, stage4_closing_piece_init, sizeof(TrackPieceRecord), 0, nullptr, 0},
}};

i32 stage4_swing_door_spawner(void* record) {
    constexpr u32 kVariants[2] = {0, 1};
    return section_spawn_pieces(record, stage_type_id(kSwingDoorRow), kVariants, 2);
}
i32 stage4_sliding_door_spawner(void* record) {
    constexpr u32 kVariants[2] = {0, 1};
    return section_spawn_pieces(record, stage_type_id(kSlidingDoorRow), kVariants, 2);
}
// The parameters are the variants that init uses to index the model and track tables, so a new
// piece needs an entry in all three places.
i32 stage4_closing_piece_spawner(void* record) {
    constexpr u32 kVariants[3] = {0, 1, 2};
    return section_spawn_pieces(record, stage_type_id(kClosingPieceRow), kVariants, 3);
}

i32 stage4_swing_door_init(void* record) {
    SwingDoorRecord& d = swing(record);
    EnemyRecord& e = d.header;
    const i32 v = section_variant(&e, 0, 2);
    if (v < 0) return 0;
    if (!build(&e, &d.model, kSwingModels[v])) return 0;
    d.variant = u8(v);
    for (int i = 0; i < 3; ++i) {
        e.position[i] = kSwingStarts[v][i];
        e.velocity[i] = 0;
        e.angles[i] = 0;
    }
    d.draw_bias = kSwingBias;
    // Stored as an exclusive end: the run state moves the door only while the clock is below it.
    d.swing_end_clock = u16(kSwingFrames + kSwingStart);
    d.swing_step = 0;
    e.state = stage4_swing_door_run;
    return 0;
}

i32 stage4_swing_door_run(void* record) {
    SwingDoorRecord& d = swing(record);
    EnemyRecord& e = d.header;
    // The clock opens the window, but swing_step picks the entry. If the clock stands still over
    // several calls, the index limit is what keeps the read inside the table.
    if (g_stage_clock >= kSwingStart && g_stage_clock < i32(d.swing_end_clock) && d.swing_step < kSwingFrames) {
        const u16 step = g_swing_door_steps[d.swing_step++];
        // The doors are mirror images, so the same step is added for variant 1 and subtracted for
        // variant 0. Unsigned wraparound is harmless, as a full turn is 65536.
        e.angles[1] = d.variant == 1 ? u16(e.angles[1] + step) : u16(e.angles[1] - step);
    }
    // Falls by one per call from 128 to 0, independently of the clock and the swing.
    if (d.draw_bias > 0) --d.draw_bias;
    // Returns before drawing; the model is freed by the end state on its next call.
    if (g_stage_clock > kSwingDoorLastClock) {
        e.state = stage4_swing_door_end;
        return 0;
    }
    Matrix m{};
    rot_matrix_xyz(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    setup_object_world_lit(&m);
    model_draw_biased(&d.model, d.draw_bias);
    return 0;
}

i32 stage4_swing_door_end(void* record) {
    SwingDoorRecord& d = swing(record);
    model_instance_free(&d.model);
    d.header.state = nullptr;
    return 0;
}

i32 stage4_sliding_door_init(void* record) {
    return track_piece_init(record, kSlidingModels, kSlidingTracks, 2, stage4_sliding_door_run);
}
i32 stage4_closing_piece_init(void* record) {
    return track_piece_init(record, kClosingModels, kClosingTracks, 3, stage4_closing_piece_run);
}

i32 stage4_sliding_door_run(void* record) {
    TrackPieceRecord& p = piece(record);
    if (g_stage_clock == kSlidingSoundClock) se_play(kSoundBank, 0);
    // At the last track frame the moving sound is stopped and another one from the same bank takes
    // over. These tests use equality, so they depend on a call at exactly that clock value.
    if (g_stage_clock == i32(p.end_frame)) {
        se_stop(kSoundBank, 0);
        se_play(kSoundBank, 2);
    }
    track_piece_move_draw(p, false);
    if (g_stage_clock >= kSlidingEndClock) p.header.state = stage4_track_piece_end;
    return 0;
}

i32 stage4_closing_piece_run(void* record) {
    TrackPieceRecord& p = piece(record);
    // The fade runs as a task of its own because it has to wait between volume steps, while this
    // function must return each frame.
    if (g_stage_clock == kHumClock) task_create(kTaskCallScript, fn_addr32(&stage4_hum_fade_task), 0);
    if (g_stage_clock == i32(p.end_frame)) {
        // Stops the sound that the fade task started, so the fade has to be over before clock
        // 3240.
        se_stop(kSoundBank, 1);
        se_play(kSoundBank, 2);
    }
    track_piece_move_draw(p, true);
    if (g_stage_clock >= kClosingEndClock) p.header.state = stage4_track_piece_end;
    return 0;
}

// Frees nothing itself: it hands over to the common handler, which releases the model when it runs
// as the next state.
i32 stage4_track_piece_end(void* record) {
    static_cast<EnemyRecord*>(record)->state = object_end_free_model;
    return 0;
}

// Starts the sound and mutes it at once, then raises the volume by 16 per wait. The loop makes 255
// steps up to 4080 and the last call sets the full 4096. Begun at clock 2880 with one step per
// frame, it finishes about 100 frames before the pieces meet.
void stage4_hum_fade_task(void*, u32) {
    se_play(kSoundBank, 1);
    se_set_volume(kSoundBank, 1, 0);
    for (i32 volume = 16; volume <= 4080; volume += 16) {
        se_set_volume(kSoundBank, 1, volume);
        task_wait(1);
    }
    se_set_volume(kSoundBank, 1, 4096);
    // The task ends itself here, once the ramp is done; the sound plays on until the run state
    // stops it.
    task_kill(kTaskSelSelf);
}
