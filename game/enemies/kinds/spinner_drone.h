// The spinner drone: a body with a blade spinning about it, released in
// groups from the screen edges. Each drone dashes toward a point ahead of
// the camera, then follows the step script its generator chose: braking
// and weaving, short dashes at player 1 and then downward, homing on
// player 1's sight window, or diving. Copies in stages 2, 3 and 5.
//
// Drone spawn parameter: bits 0-3 the script (0-4; others end the drone
// unseen), bit 4 the dash's shots, bit 5 one shot in the dive or weave,
// bits 28-31 the item.
// Generator spawn parameter: bits 16-26 a duration D (frames): then up to
// 16 drones, one every rank_lerp (60, 24) + 1 frames, until D has passed;
// with D = 0 bits 0-3 are the count and bits 8-15 the frames between
// drones less one. Bits 4-5 choose the scripts (0: dashes, then dives;
// 1: dashes, then weaves; 2: seek the sight; 3: weave), bit 7 set keeps
// the shots away, bits 28-31 go to the last drone.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/script_kinds.h"
#include "game/enemies/kit/step_script_words.h"

struct PlayerRecord;

enum SpinnerCopy { kSpinnerStage2, kSpinnerStage3, kSpinnerStage5, kSpinnerCopyCount };
struct SpinnerRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
    i16 model_file;
    u16 clut;          // the flash CLUT
    u16 carrier_clut;  // worn and flashed by an item carrier
};
inline constexpr SpinnerRow kSpinnerRows[] = {
    {.stage = kStage2, .enemy_row = 17, .model_file = 116, .clut = 0x4235, .carrier_clut = 0x42B5},
    {.stage = kStage3, .enemy_row = 14, .model_file = 139, .clut = 0x4232, .carrier_clut = 0x42B2},
    {.stage = kStage5, .enemy_row = 18, .model_file = 174, .clut = 0x4237, .carrier_clut = 0x42B7},
};
static_assert(std::size(kSpinnerRows) == kSpinnerCopyCount);

inline constexpr i32 kSpinnerHitPoints = 395;
inline constexpr i32 kSpinnerScripts = 5;
inline constexpr u32 kSpinnerDashShots = 0x10;
inline constexpr u32 kSpinnerSingleShot = 0x20;

// The steps' common motion: a heading (65,536 per turn), a speed and a
// change of speed for a count of frames.
struct SpinnerMotion {
    u16 heading;
    i16 speed;
    i16 change;
    i16 change_frames;
};
union SpinnerLocals {
    struct {
        i16 speed, shots, shot_timer, frame;
    } dash;
    struct {
        i16 frames;
        u8 spin;
    } brake;
    struct {
        SpinnerMotion motion;
        i16 frames, accelerate_frames;
        Ptr32<PlayerRecord> target;  // kept for the turn-dashes after the first
    } turn_dash;
    struct {
        SpinnerMotion motion;
        i16 timer;
        u16 base;
        u8 seeking, bounces;
    } roam;  // seek sight, dive and weave
};
static_assert(sizeof(SpinnerLocals) == 16);

struct SpinnerDroneRecord {
    EnemyRecord header;        // its spare byte holds the copy
    ModelInstance models[2];   // body (object 0) and blade (object 1)
    CollisionShape shape;      // sphere of 3,200 on the position
    LockTarget target;         // 395 hit points, radius 16
    u32 flags;                 // bit 0 alive, bit 1 killed through the lock-on record
    u16 blade_angles[3];
    i16 flash_state;
    u16 frames;
    i16 spin_rate;             // the blade's, per frame
    u8 single_shot;            // parameter bit 5 until the shot is fired
    StepScriptCursor cursor;
    SpinnerLocals locals;
};
static_assert(offsetof(SpinnerDroneRecord, models) == 48 && offsetof(SpinnerDroneRecord, target) == 112 &&
              offsetof(SpinnerDroneRecord, cursor) == 168 && sizeof(SpinnerDroneRecord) == 196);

struct SpinnerGeneratorRecord {
    EnemyRecord header;  // its spare byte holds the copy
    i16 timer;
    u16 frames_left;
    u16 released;
    u16 remaining;
    u16 total;
    u16 mode;  // 0: by duration, 1: by count
};
static_assert(sizeof(SpinnerGeneratorRecord) == 60);

i32 spinner_drone_init(void* record, SpinnerCopy copy);
i32 spinner_generator_init(void* record, SpinnerCopy copy);

// The spawn parameter of the generator's member n (released so far) with
// `remaining` still to come (the member's own turn included) of `total`.
u32 spinner_member_parameter(u32 generator_parameter, i32 n, i32 remaining, i32 total);

// States and steps, shared by all copies.
i32 spinner_generator_run(void* record);
i32 spinner_drone_run(void* record);
void spinner_drone_draw(SpinnerDroneRecord* d);
void spinner_blade_spin(SpinnerDroneRecord* d);
i32 spinner_step_dash(StepScriptCursor* cursor, void* record);
i32 spinner_step_brake(StepScriptCursor* cursor, void* record);
i32 spinner_step_turn_dash(StepScriptCursor* cursor, void* record);
i32 spinner_step_seek_sight(StepScriptCursor* cursor, void* record);
i32 spinner_step_dive(StepScriptCursor* cursor, void* record);
i32 spinner_step_weave(StepScriptCursor* cursor, void* record);

// Its tail (script_kinds.h).
ScriptKindParts spinner_drone_parts(SpinnerDroneRecord& d);
inline constexpr ScriptKindTail<SpinnerDroneRecord> kSpinnerTail{.parts = spinner_drone_parts, .base_score = 100,
                                                                .bounds = {-184, 184, -128, 128},
                                                                .free = object_end_free_models2};

extern const std::array<EnemyKindRows, kSpinnerCopyCount> g_spinner_drone_rows;
