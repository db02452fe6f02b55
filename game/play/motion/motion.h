// Movement arithmetic shared by enemies, bosses, effects and stage scripts:
// eased approach of a value toward a target with bounded acceleration,
// interpolation of tuning values by the rank, points on quadratic B-splines,
// keyframe tracks with tension, continuity and bias on the Hermite basis,
// clipping a line to a rectangle, and the motion byte code that drives an
// object along keyframe tracks, straight headings and turning arcs.
//
// Integer fixed point throughout: 4.12, 16.16 and positions with 5 fraction
// bits; 64-bit intermediates only inside the keyframe evaluation.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/render/projection.h"
#include "host/ptr32.h"
#include "host/types.h"

// Moves current toward target: the speed accelerates by limit / 64 a step up
// to the limit, and brakes by limit / 32 (not below limit / 32) once the
// distance is within 16 steps; never overshoots (the last step is the rest
// of the distance, left in *speed).
i32 approach_value(i32 current, i32 target, i32* speed, i32 limit);
// The 16-bit form (wrapping differences, for angles): packed = the limit in
// the low 16 bits and a signed shift k in bits 16-19 that scales the near
// threshold (x 2^k) and the steps (/ 2^k).
i16 approach_value_limited(i16 current, i16 target, i16* speed, i32 packed);
i16 approach_value_packed(i16 current, i16 target, i16* speed, i16 limit);

// The gameplay core's name of ease_toward_value (game/render/projection.h).
inline constexpr auto& ease_toward_noresult = ease_toward_value;

// Interpolation by g_rank, rounded through 4 fraction bits: low at rank 0,
// mid at 64 and high at 256; low to high over 0..256; and the two pairs split
// at rank 64.
i32 rank_lerp3(i32 low, i32 mid, i32 high);
i32 rank_lerp(i32 low, i32 high);
i32 rank_lerp_split(i32 low1, i32 high1, i32 low2, i32 high2);

// A count and `count` points of three i32 (an open path holds one point
// more after them).
struct PointList {
    i32 count;
    LongVector points[1];
};
// The point at t (4,096 a segment) on the quadratic B-spline through the
// list, closed when loop is nonzero.
void bspline_point(i32 t, const PointList* list, LongVector* out, i32 loop);

// A keyframe track of the stage scripts and motion scripts: its keys are
// 40-byte stored records (little-endian):
//   0  six i32 channels (x, y, z in geometry units, three angles 4,096 a turn)
//   24 i32 tension, 28 i32 continuity, 32 i32 bias (16.16)
//   36 u16 linear flag (nonzero: straight to the next key)
//   38 u16 frame (the first key at 0, frames ascending)
struct SplineTrack {
    Ptr32<const u8> keys;
    u16 key_count;
    i16 last_frame;
};
static_assert(sizeof(SplineTrack) == 8);
inline constexpr u32 kSplineKeyBytes = 40;
inline constexpr u32 kSplineKeyTensionAt = 24, kSplineKeyLinearAt = 36, kSplineKeyFrameAt = 38;

// Tension, continuity and bias within +-kSplineKeyShapeLimit (16.0) keep
// every product of the evaluation inside 64 bits; a reader of stored tracks
// refuses keys beyond it (spline_keys_in_range over the count keys at keys).
inline constexpr i32 kSplineKeyShapeLimit = 1 << 20;
bool spline_keys_in_range(const u8* keys, u32 count);

// The Hermite basis at s (16.16).
void hermite_basis(i32 s, i32* h1, i32* h2, i32* h3, i32* h4);
// The six channels at the frame. A frame outside the track gives the nearest
// end key's values; keys on one frame give the earlier key's. The keys'
// shape values lie within kSplineKeyShapeLimit.
void keyframe_spline_eval(const SplineTrack* track, i16 frame, i32 out[6]);

// Clipping a segment to a rectangle of a frame.
struct ClipFrame {
    Matrix m0;  // turns the chosen points back
    Matrix m1;  // turns the segment into the rectangle's space
    i16 x0, y0, x1, y1;
};
struct ClipPoint {
    i32 x, y, spare[2];
};
struct ClipLine {
    u32 flags;                    // bit 0: turn all four candidates back
    Ptr32<const ClipFrame> frame;
    Ptr32<const i32> segment;     // x, y of its first point at words 0-1, of its second at 4-5
    ClipPoint candidates[4];
    Ptr32<ClipPoint> chosen[2];
};
inline constexpr u32 kClipAllCandidates = 0x01;
// 1 with the two points where the segment's line crosses the rectangle's
// edges chosen; 0 when it misses.
i32 line_clip_to_rect(ClipLine* clip);

// ---- Motion scripts ----------------------------------------------------------

// A motion script is a sequence of 32-bit words: an opcode word (its low
// byte counts) and its operands.
enum MotionOpcode : u8 {
    kMotionFetch = 0,        // internal: fetch the next opcode word
    kMotionTrack = 1,        // track, start frame, end frame: start a track motion; continue
    kMotionWait = 2,         // n: wait n + 1 frames
    kMotionWaitMotion = 3,   // wait until the motion has finished; continue
    kMotionStop = 4,         // stop here for good
    kMotionSetBit = 5,       // bit: set that flag bit; end of the frame's commands
    kMotionClearBit = 6,     // bit: clear it; end of the frame's commands
    kMotionOrFlags = 7,      // mask: flags |= mask; end of the frame's commands
    kMotionAndFlags = 8,     // mask: flags &= mask; end of the frame's commands
    kMotionHeading = 9,      // heading, speed, steps: start a heading motion; continue
    kMotionTurn = 10,        // start heading, final heading, speed, steps: start a turn; continue
    kMotionWaitClock = 11,   // value: wait until g_stage_clock equals it; continue
};

// MotionScriptCursor::flags; the other bits are signals for the owner.
inline constexpr u32 kMotionRuns = 0x01;
inline constexpr u32 kMotionMoving = 0x02;

enum MotionKind : u32 { kMotionKindNone = 0, kMotionKindTrack = 1, kMotionKindHeading = 9, kMotionKindTurn = 10 };

struct TrackMotion {
    u32 track;         // a SplineTrack
    u16 frame, end_frame;
    u16 fraction;      // 4,096 = one frame
    u16 speed;         // 4,096 = one frame a step
    u16 acceleration;
};
struct HeadingMotion {
    u16 speed, steps_left, heading;
};
struct TurnMotion {
    u16 speed, heading;
    i16 step, steps_left;
    u16 final_heading;
};
// One motion at a time (addresses as plain words: a union member has no
// constructor).
union MotionState {
    TrackMotion track;
    HeadingMotion heading;
    TurnMotion turn;
};

struct MotionScriptCursor {
    Ptr32<const u32> next;  // the next script word
    u8 opcode;              // 0 = fetch the next one
    u8 sub_state;
    i16 wait;
    MotionState motion;
    u32 flags;
    u32 kind;               // MotionKind
};

void motion_script_init(MotionScriptCursor* cursor, const u32* script);
// Runs the script for one frame and moves the position; velocity = the
// frame's displacement (0 when no motion runs); the angles take the motion's
// orientation.
void motion_script_step(MotionScriptCursor* cursor, LongVector* position, u16 angles[3], LongVector* velocity);

// The motions: a step returns 1 while moving, 0 once it has ended.
void motion_track_start(MotionState* state, const SplineTrack* track, u16 start, u16 end, LongVector* position);
i32 motion_track_step(MotionState* state, LongVector* position, u16 angles[3], LongVector* velocity);
void motion_heading_start(MotionState* state, u16 heading, u16 speed, u16 steps);
i32 motion_heading_step(MotionState* state, LongVector* position, u16 angles[3], LongVector* velocity);
void motion_turn_start(MotionState* state, u16 start, u16 final, u16 speed, u16 steps);
i32 motion_turn_step(MotionState* state, LongVector* position, u16 angles[3], LongVector* velocity);
