// The serpent of stage 4: a head and six winged body segments. While its
// movement script runs it glides in the world along a smooth path that the
// script extends point by point (a quadratic B-spline through the last 12
// control points); the segments follow the head along the same path,
// rolling and flapping, and the whole chain dives below and rises above the
// surface plane (z 606,208), hidden while below it. At the end of the
// script the head turns into the playfield and flies away ahead, while the
// six segments break loose, fan out across the player's plane and attack on
// their own.
//
// Before the release the segments' hits count against the head's hit
// points: the hit that takes them below zero destroys the whole serpent and
// awards the segment's score. After it each segment has hit points of its
// own and the head keeps at most 511.
//
// A segment is no pool record of its own: the head runs each segment's
// state (again while it returns nonzero).
//
// Spawn parameter: bits 0-1 the movement script (0-2; 3 ends the record at
// once, unseen and uncounted), bits 28-31 the item the head drops. No
// generator row.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/step_script_words.h"
#include "game/play/motion/motion.h"
#include "game/play/pools/object_pool.h"

inline constexpr StageId kSerpentStage = kStage4;
inline constexpr u16 kSerpentRow = 20;
inline constexpr u32 kSerpentWeight = 0x80000;
inline constexpr u32 kSerpentRecordSize = 3568;
inline constexpr i32 kSerpentModelFile = 159;
inline constexpr i32 kSerpentSegments = 6;
inline constexpr i32 kSerpentScripts = 3;
inline constexpr i32 kSerpentHeadHitPoints = 6143;
inline constexpr i32 kSerpentSegmentHitPoints = 255;
inline constexpr i32 kSerpentReleasedHitPoints = 511;  // the head's most after the release
inline constexpr i32 kSerpentSurface = 606208;         // z of the surface plane
inline constexpr i32 kSerpentPathPoints = 12;
inline constexpr i32 kSerpentPathEnd = 40960;          // the parameter at which a glide ends
inline constexpr i16 kSerpentLeaveFrames = 420;

// SerpentRecord::flags.
inline constexpr u32 kSerpentEntered = 0x01;
inline constexpr u32 kSerpentLeaving = 0x02;
inline constexpr u32 kSerpentLockKill = 0x04;
inline constexpr u32 kSerpentReleased = 0x08;   // the segments broke loose
inline constexpr u32 kSerpentWorld = 0x10;
inline constexpr u32 kSerpentDead = 0x20;       // no targets, no shapes
inline constexpr u32 kSerpentSegmentKill = 0x40;  // destroyed through a segment
inline constexpr u32 kSerpentNoSurface = 0x80;  // surface checks off
// SerpentSegment::flags use kSerpentEntered, kSerpentLockKill, kSerpentWorld
// and kSerpentDead, and:
inline constexpr u32 kSegmentEnding = 0x100;    // the end state released the locks

// The surface crossing state of a part.
enum SerpentSurface : u8 { kSurfaceAbove = 0, kSurfaceBelow = 1, kSurfaceUndecided = 2 };

struct SerpentRecord;

// A released segment's step locals.
struct SerpentScatter {
    i32 accel[3];
    i32 speed[3];
    i32 accum[3];  // the position x 256
    i16 frames;
};
struct SerpentAttack {
    u16 wanted;     // the heading toward the player
    u16 turn;       // the flight direction (heading + 32,768)
    i16 turn_speed;
    i16 roll_speed;
    i16 homing;     // frames of homing left
    i16 shot_timer;
    i16 shots;
};

struct SerpentSegment {
    Fn32<EmbeddedState> state;  // called with (segment, owner)
    i32 position[3];
    i32 velocity[3];
    u16 angles[3];              // roll, pitch, heading
    u16 pad0;
    ModelInstance models[3];    // body, two wings
    CoordNode nodes[3];         // body (a root), wings 1 and 2
    LockTarget target;          // 255 hit points, at the target point
    CollisionShape shape;       // box 4,096 on each axis
    u32 flags;
    i32 target_point[3];
    i32 previous[3];
    u16 spare;
    i16 flash_state;
    i16 wing_angle;
    i16 wing_speed;
    i16 angle_speeds[3];
    i16 counter;
    i16 draw_bias;
    u8 index;                   // 0-5
    u8 surface;                 // SerpentSurface; nonzero hides the segment
    u8 crossing_mask;           // 0
    u8 dives, surfacings;
    u8 free;
    u8 own_damage;              // hits go to the segment's own hit points
    u8 pad1;
    StepScriptCursor cursor;
    union {
        i32 wait;
        SerpentScatter scatter;
        SerpentAttack attack;
    } step;
    Ptr32<SerpentRecord> owner;
};
static_assert(offsetof(SerpentSegment, models) == 36 && sizeof(SerpentSegment) == 480);

struct SerpentRecord {
    EnemyRecord header;  // angles: roll, pitch, heading
    ModelInstance models[4];
    CoordNode nodes[4];  // 0 the root, 1 and 2 at it, 3 at (-7, 0, -54)
    LockTarget target;   // 6,143 hit points, at the target point
    CollisionShape shape;
    u32 flags;           // kSerpent*
    i16 flash_state;
    u16 frames;
    i16 path_speed;
    i16 path_speed_target;
    i32 target_point[3];
    i32 origin[3];       // world units
    i32 last_point[3];   // the newest control point, geometry units from the origin
    SerpentSegment segments[kSerpentSegments];
    StepScriptCursor cursor;
    Ptr32<PointList> path;
    i32 path_parameter;  // 4,096 a control point
    i32 segment_damage;  // the segments' hits of this frame
    u16 step_frames;     // also the death counter
    i16 draw_bias;
    u8 surface;
    u8 crossing_mask;    // 6: both directions
    u8 dives, surfacings;
    i16 angle_speeds[3];
};
static_assert(offsetof(SerpentRecord, segments) == 516 && sizeof(SerpentRecord) <= kSerpentRecordSize);

i32 serpent_init(void* record);
i32 serpent_run(void* record);
i32 serpent_head_death(void* record);
i32 serpent_end(void* record);

i32 serpent_segment_linked(void* segment, void* owner);
i32 serpent_segment_free(void* segment, void* owner);
i32 serpent_segment_delayed_burst(void* segment, void* owner);
i32 serpent_segment_burst(void* segment, void* owner);
i32 serpent_segment_end(void* segment, void* owner);

// Movement script steps.
i32 serpent_step_start(StepScriptCursor* cursor, void* record);
i32 serpent_step_bias(StepScriptCursor* cursor, void* record);
i32 serpent_step_origin(StepScriptCursor* cursor, void* record);
i32 serpent_step_glide(StepScriptCursor* cursor, void* record);
i32 serpent_step_leave(StepScriptCursor* cursor, void* record);
// A released segment's steps.
i32 serpent_seg_step_wait(StepScriptCursor* cursor, void* segment);
i32 serpent_seg_step_scatter(StepScriptCursor* cursor, void* segment);
i32 serpent_seg_step_attack(StepScriptCursor* cursor, void* segment);

// The path's point at the parameter, in world units (or, with
// to_playfield, in the playfield).
void serpent_path_point(const SerpentRecord* s, i32 parameter, bool to_playfield, i32 out[3]);
// Head and segments placed along the path at the current parameter.
void serpent_path_update(SerpentRecord* s, bool to_playfield);

extern const std::array<EnemyKindRows, 1> g_serpent_rows;
