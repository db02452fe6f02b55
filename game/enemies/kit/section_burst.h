// The burst of the section objects: the run of small explosions and smoke
// that a destroyed set piece (a ground target, a gun, a hatch, a turret of
// the later stages) throws off around itself before its final blast.
//
// One routine serves them all; each kind hands it a BurstStyle:
// - counting: the counter rises by one a frame; nothing happens while its
//   old value is below 5; on the frame it reaches `end_frame` the routine
//   reports the end and puffs no more (the kind then does its final blast,
//   or whatever its burst ends in); before that it puffs on odd counts only,
//   or on every count with `every_count`;
// - a puff: the row rows[old step % row_count] (step + 1); the angle is
//   redrawn (rand) when the old step was odd, else it turns by 2048;
//   r = rand % radius (the style's radius, or the row's when that is 0; a
//   radius of 0 gives r = 0 after the same draw); the point
//   (row x + cos(a) r >> 12, row y + sin(a) r >> 12,
//    row z + z_sign (angle & 255) + z_bias), a = angle & 0xFFF, turned by
//   the rotation, x 32, plus the origin; the effect id_marked when the new
//   step & 15 is 0, else id_plain, at zero velocity, scale
//   (angle & scale_mask) + row scale base, parameter = the row's;
//   (a flame style puffs flames there instead);
// - smoke: with a smoke look, when the new step & 7 is 0 the angle moves on
//   by one and a smoke sprite of ramp[angle & mask] rises at the point;
// - by frame parity (`parity_step`): the rows come in two halves of
//   row_count, the half of g_frame_parity read; the step moves on by the
//   parity (on frames of parity 1 only) and the angle turns by 2048 when the
//   new step is even, else it is redrawn. The caller picks its origin by the
//   same parity.
//
// The random draws come in that order (angle, then radius) and the kinds
// depend on it.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// One row of a burst table: offset (model units), scale base, effect
// parameter, radius.
struct SectionBurstRow {
    i16 x, y, z;
    i16 scale_base;
    i16 parameter;
    i16 radius;
};
static_assert(sizeof(SectionBurstRow) == 12);  // (BurstRow names the effect sequence's rows)

// The counters a bursting record keeps, in this order.
struct SectionBurst {
    u16 step;
    u16 angle;  // library_rand() at the kind's init
    i16 frame;
};
static_assert(sizeof(SectionBurst) == 6);

// A moving smoke sprite of a colour ramp.
struct SmokeLook {
    const u32* ramp;  // colour words, red in the low byte
    u16 ramp_mask;    // ramp size - 1
    u16 size;
    u16 scale1, scale2;
};
inline constexpr u32 kSmokeFlags = u32(-65532);

struct BurstStyle {
    const SectionBurstRow* rows;
    u8 row_count;
    i8 z_sign;        // +1 or -1: the sign of (angle & 255) in z
    i16 z_bias;       // added to z
    u16 scale_mask;   // of the angle, for the scale
    i16 radius;       // 0: each row's own
    u32 id_marked;    // every sixteenth step
    u32 id_plain;
    bool every_count; // puffs on every count, not on odd ones only
    i16 end_frame;
    const SmokeLook* smoke;  // null: no smoke every eighth step
    // Nonzero: each puff is a flame (spawn_effect_type37 of this style at
    // the point, with the scale and the row's parameter) in place of the
    // explosion.
    u8 flame_style = 0;
    bool parity_step = false;
};

// The ids of the section objects' puffs: a world-frame explosion, and the
// same without its sound.
inline constexpr u32 kBurstBlast = 0x10015;
inline constexpr u32 kBurstBlastQuiet = 0x80010015;

enum class BurstTick { kQuiet, kPuff, kEnd };

// One frame of a burst. `rotation`'s matrix turns the offsets (its
// translation is not used); `velocity` is the smoke's.
BurstTick section_burst_step(SectionBurst* burst, const BurstStyle& style, const Matrix& rotation,
                             const LongVector& origin, const LongVector* velocity);

// The final blast of the burst: the point rotation x `at` x 32 + origin,
// effect kBurstBlast at zero velocity with the scale and parameter, the
// vibration (none for strength 0), the angle + 1 and a smoke sprite of the
// look at the point with the velocity. The point, for the caller.
struct BurstFinal {
    i16 at[3];
    u16 scale;
    i16 parameter;
    u8 vibration_strength;
    u16 vibration_frames;
};
LongVector section_burst_final(SectionBurst* burst, const BurstFinal& final_blast, const SmokeLook& smoke,
                               const Matrix& rotation, const LongVector& origin, const LongVector* velocity);

// The smoke sprite of ramp[angle & mask] at the point.
void section_smoke(const SmokeLook& smoke, u16 angle, const LongVector& at, const LongVector* velocity);

// ---- What the section objects share beside the burst -------------------------------------------

struct EnemyRecord;
struct ModelInstance;

// The instances of the entries of a resource file (object 0 of each), in
// order. When one fails all are freed and the record ends (state word 0):
// false.
bool section_models_build(EnemyRecord* e, ModelInstance* first, const i16* entries, i32 count, i32 file);
// The same for entries beyond 32,767 words.
bool section_models_build(EnemyRecord* e, ModelInstance* first, const u16* entries, i32 count, i32 file);

// The variant of a piece, its parameter's low four bits, when its tables
// hold it (first <= variant < end); else the record ends at once (state
// word 0, nothing built or counted) and -1 comes back.
i32 section_variant(EnemyRecord* e, u32 first, u32 end);

// The view test of a fixed piece: kDraw when its box is on screen (it has
// then been seen); kGone once it was seen and, on a frame with
// g_frame_mod4 != 0, is wholly off screen; else kHidden.
enum class SectionView { kDraw, kHidden, kGone };
SectionView section_view(const Matrix& m, const i16 box[6], u8* seen);

// The matrix of a piece: rot_matrix_zyx of its angles >> 4 (z, y, x),
// translation position >> 5.
void section_matrix(const EnemyRecord& e, Matrix* m);

// A spawner's one run: spawn_enemy of the type once for each parameter in
// turn (the parameter written into each), then its state word cleared.
i32 section_spawn_pieces(void* spawner, u32 type_id, const u32* parameters, i32 count);
