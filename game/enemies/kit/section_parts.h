// What the lockable pieces of the set pieces share beside their burst (a
// gun, a pod, a turret or a cradle of a stage structure, a plate in its
// face): their start as a target, their hit flash, the test that lets one
// leave the screen, their draw by a part list, their death by the lock-on
// and their target update; and the small states that only run steps.
//
// The records keep their documented layouts, which differ; these routines
// reach the fields they name by name (header, models, ot_bias, target,
// alive, may_leave, exploding, burst, flash, draw_cursor, shape), so one
// body serves every record that has them.
#pragma once
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/section_burst.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/transform.h"
#include "game/render/visibility.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

// ---- States ----------------------------------------------------------------------------------

// A state that runs the record's steps in order and returns 0.
template <class Record, void (*... Steps)(Record*)>
i32 section_steps(void* record) {
    Record* r = static_cast<Record*>(record);
    (Steps(r), ...);
    return 0;
}

// A state that only installs `next` and returns 0: the next pass runs it.
template <ObjectState* Next>
i32 section_then(void* record) {
    static_cast<EnemyRecord*>(record)->state = Next;
    return 0;
}

// A countdown's step: the count goes down by one (16 bits, wrapping) and
// its value before the step comes back.
inline i16 section_count_down(i16& count) {
    const i16 old = count;
    count = i16(old - 1);
    return old;
}
// A countdown that moves its record on: false while it runs; on the frame
// it has run out (the value before the step <= 0) the count is held at 0
// and the state becomes `next`: true.
template <class Record>
bool section_count_out(Record& r, i16& count, ObjectState* next) {
    if (section_count_down(count) > 0) return false;
    count = 0;
    r.header.state = next;
    return true;
}

// ---- Points ----------------------------------------------------------------------------------

// The point `offset` away from `origin` in the frame of m: origin + m x
// offset (world units). out may be origin.
void section_point(const Matrix& m, const i32 origin[3], const i32 offset[3], i32 out[3]);

// ---- A lockable piece ------------------------------------------------------------------------

// This frame's lock damage on a target: true when a killer hit took its
// hit points below 0.
bool section_lock_kill(LockTarget* target);

// A lockable piece's start: a camera-relative target of the hit points at
// its point (world units), alive, not bursting, drawing `list`, its burst's
// angle drawn (library_rand) and no hit flash.
template <class Piece>
void section_part_arm(Piece& p, const i32 point[3], i32 hit_points, const i8* list) {
    target_init(&p.target, reinterpret_cast<const LongVector*>(point), hit_points, 16);
    p.target.flags |= kTargetCameraRelative;
    p.alive = 1;
    p.exploding = 0;
    p.draw_cursor = list;
    p.burst = {0, u16(library_rand()), 0};
    p.flash = -1;
}

// The hit flash of a lockable piece: on while it is alive and was hit this
// frame.
template <class Piece>
void section_flash(Piece& p, const u32* pairs, const i8* parts) {
    model_parts_flash_pairs(&p.flash, p.models, p.alive && p.target.damage != 0, pairs, parts);
}

// The view test of a piece that its own states free to leave (may_leave),
// by its drawn matrix: true while its box is on screen. Once it may leave
// and, on a frame with g_frame_mod4 != 0, is wholly off screen, its locks
// (if it is lockable) are released, it counts as escaped when `escapes`,
// and its state becomes `end`.
template <class Piece>
bool section_in_view(Piece& p, const Matrix& m, const i16 box[6], ObjectState* end, bool escapes = false) {
    if (object_box_on_screen(&m, box)) return true;
    if (p.may_leave && g_frame_mod4 != 0 && !object_on_screen(&m, box)) {
        if constexpr (requires { p.target; }) target_release_locks(&p.target);
        if (escapes) enemy_escaped(&p.header);
        p.header.state = end;
    }
    return false;
}

// The piece's models of `list` (ended by -1) with the world lighting of m,
// at its ot bias.
template <class Piece>
void section_draw_list(Piece& p, const Matrix& m, const i8* list) {
    setup_object_world_lit(&m);
    for (; *list >= 0; ++list) model_draw_biased(&p.models[*list], p.ot_bias);
}

// The draw of a piece by its drawn matrix: while in view (section_in_view),
// the models of its draw cursor.
template <class Piece>
void section_part_draw(Piece& p, const Matrix& m, const i16 box[6], ObjectState* end, bool escapes = false) {
    if (section_in_view(p, m, box, end, escapes)) section_draw_list(p, m, p.draw_cursor.get());
}

// A lockable piece shot down: its locks released, no more a target, the
// destruction effect `effect` at `at` with its velocity (scale 4,096), and
// its burst under way.
template <class Piece>
void section_blow(Piece& p, const i32 at[3], u32 effect) {
    target_release_locks(&p.target);
    p.alive = 0;
    spawn_destruction_effect(&p.target, effect, reinterpret_cast<const LongVector*>(at),
                             reinterpret_cast<const LongVector*>(p.header.velocity), 4096, 0);
    p.exploding = 1;
}

// This frame's lock damage on a lockable piece. True when it was shot
// down: the score awarded, the kill counted when `counted`, then
// section_blow; the caller moves it on.
template <class Piece>
bool section_shot_down(Piece& p, u32 score, bool counted, const i32 at[3], u32 effect) {
    if (!p.alive || !section_lock_kill(&p.target)) return false;
    target_award_score(&p.target, score);
    if (counted) enemy_destroyed_by_lock(&p.header, p.target.frame_flags, 0x10000);
    section_blow(p, at, effect);
    return true;
}

// The target update of a lockable piece while it is alive, with its ram
// sphere where it has one.
template <class Piece>
void section_target_update(Piece& p) {
    if (!p.alive) return;
    target_update(&p.target);
    if constexpr (requires { p.shape; }) shape_submit_sphere(&p.shape);
}
