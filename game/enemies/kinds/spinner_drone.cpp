/*
 * Flies drones that a generator brings in at the left, right or top edge of the screen. The
 * generator derives each drone's script and shot bits from the rank and the drone's place in the
 * group, then moves the new record to its start. Each frame a drone takes its damage, checks the
 * bounds, runs its script step and draws, in that order. The steps share one union of locals,
 * which a step fills in on its first frame, while the velocity carries over from step to step.
 * Weaving, diving and sight seeking never end by themselves, so those drones leave by being
 * destroyed or by drifting out of bounds.
 */
#include "game/enemies/kinds/spinner_drone.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/script_kinds.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kExplosion[2] = {debris_rgb(168, 168, 72), debris_rgb(104, 184, 184)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, 1, -1};
constexpr ScreenBounds kDashFiring{-155, 155, -112, 80};
constexpr ScreenBounds kDiveFiring{-129, 129, -89, 69};
constexpr u16 kEscapeAfter = 120;
constexpr i16 kSpinRate = 546;
constexpr i32 kDashFrames = 181;
constexpr i64 kDashNear2 = 0x100000;  // 1,024 x 32 units, squared in 32-unit steps
constexpr i64 kSightNear2 = 0x24000;
constexpr i32 kAhead = 8192;          // the dash's goal: this y at the camera's follow x
constexpr i32 kRoamX = 24576;
constexpr i32 kSeekY = -24576, kDiveY = -20480;
constexpr i32 kTurnDown = -16384;     // straight down the screen
constexpr i32 kSightTurns[5] = {-60, 60, 240, 120, 180};

constexpr ScriptStep kScript0[] = {script_step(spinner_step_dash, 0), script_step(spinner_step_brake, 1),
                                   script_step(spinner_step_weave)};
constexpr ScriptStep kScript1[] = {
    script_step(spinner_step_dash, 0),         script_step(spinner_step_brake, 1),
    script_step(spinner_step_turn_dash, 0, 10, 0), script_step(spinner_step_turn_dash, 0, 10, 0),
    script_step(spinner_step_turn_dash, 1, 10, 0), script_step(spinner_step_turn_dash, 1, 10, 0),
    script_step(spinner_step_turn_dash, 1, 10, 0), script_step(spinner_step_turn_dash, 1, 10, 0),
    script_step(spinner_step_turn_dash, 1, 10, 0), script_step(spinner_step_turn_dash, 1, 10, 0)};
constexpr ScriptStep kScript2[] = {script_step(spinner_step_dash, 0), script_step(spinner_step_seek_sight)};
constexpr ScriptStep kScript3[] = {script_step(spinner_step_dash, 0), script_step(spinner_step_dive)};
constexpr ScriptStep kScript4[] = {
    script_step(spinner_step_dash, 0),           script_step(spinner_step_turn_dash, 0, 2, 0),
    script_step(spinner_step_turn_dash, 0, 2, 0), script_step(spinner_step_turn_dash, 1, 2, 0),
    script_step(spinner_step_turn_dash, 1, 2, 0), script_step(spinner_step_turn_dash, 1, 2, 0),
    script_step(spinner_step_turn_dash, 1, 2, 0)};
StepScriptSet<kScript0, kScript1, kScript2, kScript3, kScript4> g_scripts;

SpinnerDroneRecord& rec(void* record) { return *static_cast<SpinnerDroneRecord*>(record); }
// Works only for the cursor embedded in a SpinnerDroneRecord, since the record is found by
// stepping back from the cursor's address.
SpinnerLocals& locals(StepScriptCursor* cursor) {
    return reinterpret_cast<SpinnerDroneRecord*>(reinterpret_cast<u8*>(cursor) - offsetof(SpinnerDroneRecord, cursor))
        ->locals;
}
i32 follow_x() { return g_camera_state.follow_value; }
// The random number has 15 bits, so the result runs from 0 to n - 1: with n = 3 the largest draw,
// 32,767, gives 98,301 >> 15 = 2.
i32 rand_scaled(i32 n) { return (library_rand() * n) >> 15; }
// Degrees in 65,536 units, truncating toward zero.
i32 degrees(i32 d) { return d * 65536 / 360; }
// Differences are cut to 32-unit steps before squaring, so the limits are squares of steps, and a
// root must be multiplied by 32 to give units again.
i64 squared_steps(i32 dx, i32 dy) {
    const i64 x = dx >> 5, y = dy >> 5;
    return x * x + y * y;
}
u16 direction(const EnemyRecord& e, i32 x, i32 y) {
    return u16(fixed_atan2(y - e.position[1], x - e.position[0]) << 4);
}
// The roaming steps head for the side of the field away from the camera.
u16 base_heading(const EnemyRecord& e, i32 y) { return direction(e, follow_x() > 0 ? -kRoamX : kRoamX, y); }

}  // namespace

ScriptKindParts spinner_drone_parts(SpinnerDroneRecord& d) {
    const SpinnerRow& row = kSpinnerRows[d.header.pad];
    return {.enemy = &d.header,
            .model = d.models,
            .shape = &d.shape,
            .target = &d.target,
            .flags = &d.flags,
            .flash_state = &d.flash_state,
            .flash_clut = flash_clut_of(row, d.header.parameter),
            .flash_parts = kFlashParts,
            .debris = debris_of(kExplosion, d.header.parameter)};
}

namespace {

void set_change(SpinnerMotion& m, i32 change, i32 frames) {
    m.change = i16(change);
    m.change_frames = i16(frames);
}
// The total gained is change x frames: 149 for 6 frames ends at 894.
void accelerate(SpinnerMotion& m) {
    if (m.change_frames == 0) return;
    m.speed = i16(m.speed + m.change);
    --m.change_frames;
}
// Velocity eases toward the heading at the speed by 1/k, the drone moves
// and its blade turns.
void roam_move(SpinnerDroneRecord& d, const SpinnerMotion& m, i32 k) {
    EnemyRecord& e = d.header;
    const SinCos& sc = g_sincos_table[(m.heading >> 4) & 4095];
    // Only a k-th of the gap closes each frame, so a new heading bends the path instead of
    // snapping it. From rest toward 320 with k = 4 the velocity goes 80, 140, 185.
    e.velocity[0] += (sc.cos * m.speed / 4096 - e.velocity[0]) / k;
    e.velocity[1] += (sc.sin * m.speed / 4096 - e.velocity[1]) / k;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    spinner_blade_spin(&d);
}

void fire_at_player(const LongVector& from, u16 extra) {
    const AnglePair pair{0, 0};
    spawn_shot(0, &from, 1, &pair, 4, extra, 0);
}

// The dive's and the weave's one shot, when allowed, on screen and lucky.
void single_shot(SpinnerDroneRecord& d, u16 after, bool from_muzzle, u16 extra) {
    EnemyRecord& e = d.header;
    // The coin is tossed last, so only a drone that may fire and is in bounds uses up a random
    // number for it. A lost toss is repeated on the next frame.
    if (d.frames <= after || !d.single_shot || !target_in_bounds(d.target, kDiveFiring) || !(library_rand() & 1))
        return;
    LongVector at{e.position[0], e.position[1], e.position[2]};
    if (from_muzzle) {
        Matrix m{};
        rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &m);
        const ShortVector nose{0, 0, 26, 0};
        LongVector r;
        apply_matrix(&m, &nose, &r);
        at.x += r.x * 32;
        at.y += r.y * 32;
        at.z += r.z * 32;
    }
    fire_at_player(at, extra);
    d.single_shot = 0;
}

// The right-edge placement, which the others fall back to.
void place_on_edge(EnemyRecord& e, i16 edge) {
    // y comes first because unprojecting the edge depends on it. The draw gives 6 to 13 times
    // 4,096, so 24,576 to 53,248.
    e.position[1] = ((library_rand() >> 12) + 6) * 4096;
    e.position[0] = playfield_unproject_x(edge, e.position[1] >> 5, 0, g_camera_state.eye_offset_x_gu) * 32;
}

void place(EnemyRecord& e) {
    e.position[2] = 0;
    const i32 where = rand_scaled(3);
    if (where < 2) {
        place_on_edge(e, where == 0 ? -170 : 170);
        return;
    }
    // The third case enters above the top edge, 80 to 159 pixels from the middle, with the side
    // taken from a second draw.
    const i32 offset = 80 + ((library_rand() * 5) >> 11);
    const i16 x = i16((library_rand() & 0x100) ? -offset : offset);
    i32 out[3];
    if (!screen_point_to_playfield(x, -140, 0, g_camera_state.eye_offset_x_gu, out)) {
        place_on_edge(e, 170);
        return;
    }
    e.position[0] = out[0] * 32;
    e.position[1] = out[1] * 32;
}

}  // namespace

const std::array<EnemyKindRows, kSpinnerCopyCount> g_spinner_drone_rows =
    kind_copy_rows<SpinnerDroneRecord, SpinnerGeneratorRecord, 0x10000, kSpinnerRows, spinner_drone_init,
                   spinner_generator_init>();

// ---- Generator -----------------------------------------------------------------------------------

u32 spinner_member_parameter(u32 gp, i32 n, i32 remaining, i32 total) {
    // Built from the item bits alone, so the generator's own bits 4, 5 and 7 cannot leak into the
    // drone's shot bits.
    u32 p = remaining == 1 ? gp & kItemBitsMask : 0;
    switch ((gp >> 4) & 3) {
        // Rank moves the split between two scripts: with a total of 8 the bound lies between 1 and
        // 4, so at the lower end only drone 0 gets script 4 and the others get script 3.
        case 0: p |= n < rank_lerp(1, total / 2) ? 4 : 3; break;
        case 1: p |= n < rank_lerp(1, total / 2) ? 1 : 0; break;
        case 2: p |= 2; break;
        default: break;
    }
    if (!(gp & 0x80)) {
        // remaining counts down, so it is the later drones of a group that fire during the dash,
        // and more of them as the rank grows.
        if (remaining < rank_lerp(0, total)) p |= kSpinnerDashShots;
        if (g_rank >= 256 && (remaining & 1) == 0) p |= kSpinnerSingleShot;
    }
    return p;
}

i32 spinner_generator_init(void* record, SpinnerCopy copy) {
    auto& g = *static_cast<SpinnerGeneratorRecord*>(record);
    generator_copy(g.header) = u8(copy);
    count_generator_setup(g);
    // The setup fills in remaining, so the total can be saved only after it.
    g.total = g.remaining;
    g.header.state = spinner_generator_run;
    return 1;
}

i32 spinner_generator_run(void* record) {
    return count_generator_step(*static_cast<SpinnerGeneratorRecord*>(record), [](SpinnerGeneratorRecord& g) {
        EnemyRecord& e = g.header;
        const u32 parameter = spinner_member_parameter(e.parameter, g.released, g.remaining, g.total);
        const LongVector at{e.position[0], e.position[1], e.position[2]};
        // The drone is released at the generator's position and moved to its edge straight after.
        // A failed release leaves released alone, so the next drone takes the same place in the
        // script split.
        if (EnemyRecord* drone = generator_release(&e, generator_sibling_type(e), &at, parameter)) {
            place(*drone);
            ++g.released;
        }
    });
}

// ---- Drone ---------------------------------------------------------------------------------------

i32 spinner_drone_init(void* record, SpinnerCopy copy) {
    SpinnerDroneRecord& d = rec(record);
    EnemyRecord& e = d.header;
    e.pad = u8(copy);
    if ((e.parameter & 15) >= u32(kSpinnerScripts)) {
        e.state = nullptr;  // no such script: ends unseen and uncounted
        return 0;
    }
    const SpinnerRow& row = kSpinnerRows[copy];
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_models_build(&e, d.models, 2, model)) return 0;
    d.flags = 0;
    for (i32& v : e.velocity) v = 0;
    for (u16& a : e.angles) a = 0;
    for (u16& a : d.blade_angles) a = 0;
    shape_init_sphere(&d.shape, reinterpret_cast<LongVector*>(e.position), 3200);
    target_init(&d.target, reinterpret_cast<LongVector*>(e.position), kSpinnerHitPoints, 16);
    d.flash_state = -1;
    // This also empties turn_dash.target, at byte 12 of the union. The dash and the brake write
    // only within the first 8 bytes, so the null lasts until a turn-dash sets the target.
    d.locals = {};
    if (is_item_carrier(e.parameter))
        for (ModelInstance& m : d.models)
            for (u32 b = 0; b < 2; ++b) model_replace_clut(&m, row.clut, row.carrier_clut, b);
    e.state = spinner_drone_run;
    return 1;
}

i32 spinner_drone_run(void* record) {
    SpinnerDroneRecord& d = rec(record);
    EnemyRecord& e = d.header;
    // This part waits for the first run because the spin direction needs the x that the generator
    // sets after the release. A rate of 546 is one turn in about 120 frames.
    if (!(d.flags & 1)) {
        d.flags |= 1;
        step_script_init(&d.cursor, g_scripts.start(e.parameter & 15));
        enemy_appeared(&e);
        d.single_shot = (e.parameter & kSpinnerSingleShot) ? 1 : 0;
        d.frames = 0;
        d.spin_rate = e.position[0] < 1 ? i16(-kSpinRate) : kSpinRate;
    }
    if (script_kind_damage<kSpinnerTail>(d)) return 1;
    // Drones start near or beyond the edge: the top placement at row -140 lies outside the tail's
    // -128 to 128. The bounds therefore count only after 120 frames.
    if (d.frames > kEscapeAfter && !script_kind_onscreen<kSpinnerTail>(d)) return 1;
    if (step_script_run(&d.cursor, &d) == 0) {
        spinner_drone_draw(&d);
        ++d.frames;
        return 0;
    }
    // Reached when the script has run out, as after the last turn-dash of scripts 1 and 4: the
    // drone counts as escaped even if it is still in view.
    enemy_escaped(&e);
    d.flags &= ~1u;
    e.state = script_kind_release<kSpinnerTail>;
    return 1;
}

void spinner_blade_spin(SpinnerDroneRecord* d) { d->blade_angles[2] = u16(d->blade_angles[2] + d->spin_rate); }

void spinner_drone_draw(SpinnerDroneRecord* d) {
    EnemyRecord& e = d->header;
    Matrix m{};
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    setup_object_play_lit_due_b(&m, &d->models[0]);
    model_draw(&d->models[0]);
    // Only the rotation is replaced; the translation set for the body stays. The blade's angles
    // are not combined with the body's.
    rot_matrix_zyx(d->blade_angles[2] >> 4, d->blade_angles[1] >> 4, d->blade_angles[0] >> 4, &m);
    setup_object_play_lit_due_b(&m, &d->models[1]);
    model_draw_biased(&d->models[1], 32);
    shape_submit_sphere(&d->shape);
    target_update(&d->target);
}

// ---- Steps ---------------------------------------------------------------------------------------

i32 spinner_step_dash(StepScriptCursor* cursor, void* record) {
    SpinnerDroneRecord& d = rec(record);
    EnemyRecord& e = d.header;
    auto& s = locals(cursor).dash;
    if (step_first_frame(cursor)) {
        step_operand(cursor);  // not used
        for (i32& v : e.velocity) v = 0;
        // The speed covers a 150th of the starting distance per frame: 1,500 steps x 32 / 150 =
        // 320 units. The goal moves with the camera and may stay out of reach, so the dash also
        // ends after 181 frames.
        const i64 d2 = squared_steps(follow_x() - e.position[0], kAhead - e.position[1]);
        s.speed = i16(i32(fixed_sqrt_wide(d2)) * 32 / 150);
        s.shots = i16(rank_lerp3(0, 0, 3));
        s.shot_timer = 0;
        s.frame = 0;
    }
    if (squared_steps(follow_x() - e.position[0], kAhead - e.position[1]) < kDashNear2 || s.frame >= kDashFrames) {
        step_end(cursor);
        return 0;
    }
    // The timer runs only from frame 11 and while shots are left. Once below zero it stays due, so
    // a shot held back by the bounds leaves on the first frame inside them; the next is due 11
    // frames later.
    if (s.frame >= 11 && s.shots > 0 && --s.shot_timer < 0 && (e.parameter & kSpinnerDashShots) &&
        target_in_bounds(d.target, kDashFiring)) {
        fire_at_player(LongVector{e.position[0], e.position[1], e.position[2]}, u16(-20));
        --s.shots;
        s.shot_timer = 10;
    }
    const u16 heading = u16(fixed_atan2(kAhead - e.position[1], follow_x() - e.position[0]) * 16);
    spinner_blade_spin(&d);
    const SinCos& sc = g_sincos_table[(heading >> 4) & 4095];
    e.velocity[0] = sc.cos * s.speed / 4096;
    e.velocity[1] = sc.sin * s.speed / 4096;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    ++s.frame;
    return 0;
}

i32 spinner_step_brake(StepScriptCursor* cursor, void* record) {
    SpinnerDroneRecord& d = rec(record);
    EnemyRecord& e = d.header;
    auto& s = locals(cursor).brake;
    if (step_first_frame(cursor)) {
        s.frames = 30;
        s.spin = step_operand(cursor) != 0 ? 1 : 0;
    }
    // Thirty frames of losing a 32nd leave a little under two fifths of the speed, which the next
    // step inherits.
    for (int i = 0; i < 2; ++i) e.velocity[i] = e.velocity[i] * 31 / 32;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    if (s.spin) spinner_blade_spin(&d);
    if (--s.frames <= 0) step_end(cursor);
    return 0;
}

i32 spinner_step_turn_dash(StepScriptCursor* cursor, void* record) {
    SpinnerDroneRecord& d = rec(record);
    EnemyRecord& e = d.header;
    auto& s = locals(cursor).turn_dash;
    SpinnerMotion& m = s.motion;
    if (step_first_frame(cursor)) {
        const i32 mode = step_operand(cursor);
        // At least 1, because the speed is divided by it below.
        s.accelerate_frames = i16(std::max(1, step_operand(cursor)));
        step_operand(cursor);  // not used
        if (mode == 0) {
            s.target = &g_players[0];
            m.heading = u16(direction(e, s.target->x, s.target->y) + degrees(((library_rand() * 5) >> 11) - 40));
        } else {
            m.heading = u16(kTurnDown + degrees(rand_scaled(60) - 30));
        }
        if (!s.target) s.target = &g_players[0];
        m.speed = 0;
        // Within 640 steps of the target the dash is the slower one. 512 over 10 frames is 51 a
        // frame, so the speed peaks at 510.
        const i32 top = squared_steps(s.target->x - e.position[0], s.target->y - e.position[1]) < 409600 ? 320 : 512;
        set_change(m, top / s.accelerate_frames, s.accelerate_frames);
        s.frames = i16(((library_rand() >> 14) + 2) * 30);
    }
    // Braking starts with as many frames left as the acceleration took: 510 falls by 51 for ten
    // frames and the dash ends at speed 0.
    if (s.frames == s.accelerate_frames) set_change(m, -(m.speed / s.accelerate_frames), s.accelerate_frames);
    accelerate(m);
    roam_move(d, m, 4);
    if (--s.frames <= 0) step_end(cursor);
    return 0;
}

i32 spinner_step_seek_sight(StepScriptCursor* cursor, void* record) {
    SpinnerDroneRecord& d = rec(record);
    EnemyRecord& e = d.header;
    auto& s = locals(cursor).roam;
    SpinnerMotion& m = s.motion;
    if (step_first_frame(cursor)) {
        s.base = m.heading = base_heading(e, kSeekY);
        m.speed = 0;
        set_change(m, 0, 0);
        s.timer = 0;
        s.seeking = 1;
        s.bounces = 0;
    }
    // A bounce switches seeking off until the next leg, so one meeting with the sight counts once.
    // After three bounces the drone just flies its legs.
    if (s.seeking && s.bounces < 3) {
        const PlayerRecord& p = g_players[0];
        i32 out[3];
        if (screen_point_to_playfield(i16(p.sight_right - p.sight_width / 2), i16(p.sight_lower - p.sight_height / 2),
                                      0, g_camera_state.eye_offset_x_gu, out)) {
            const i32 x = out[0] * 32, y = out[1] * 32;
            if (squared_steps(x - e.position[0], y - e.position[1]) < kSightNear2) {
                ++s.bounces;
                // The turn is measured from the direction to the sight: 60 either way slants past
                // it, while 120, 180 and 240 lead away.
                m.heading = u16(direction(e, x, y) + degrees(kSightTurns[rand_scaled(5)]));
                m.speed = 0;
                set_change(m, 149, 6);
                s.timer = 30;
                s.seeking = 0;
            }
        }
    }
    if (--s.timer < 0) {
        m.speed = 0;
        set_change(m, 76, 10);
        s.timer = 50;
        m.heading = u16(s.base + degrees(((library_rand() * 5) >> 11) - 40));
        s.seeking = 1;
    }
    // Set again each frame from the current speed, so about a tenth goes each time (760, 684, 616)
    // and the leg fades without reaching 0.
    if (s.timer < 11) set_change(m, -(m.speed / 10), 10);
    accelerate(m);
    roam_move(d, m, 8);
    return 0;
}

i32 spinner_step_dive(StepScriptCursor* cursor, void* record) {
    SpinnerDroneRecord& d = rec(record);
    EnemyRecord& e = d.header;
    auto& s = locals(cursor).roam;
    SpinnerMotion& m = s.motion;
    if (step_first_frame(cursor)) {
        s.base = m.heading = base_heading(e, kDiveY);
        m.speed = 0;
        set_change(m, 0, 0);
        // The timer falls below zero on this same frame, so the first leg is chosen at once and
        // the heading set above never steers.
        s.timer = 0;
    }
    if (--s.timer < 0) {
        if (library_rand() & 0x4000) m.heading = u16(s.base + degrees(rand_scaled(60) - 30));
        else m.heading = u16(kTurnDown + degrees(rand_scaled(50) - 25));
        m.speed = 0;
        set_change(m, ((library_rand() & 0x4000) ? 512 : 256) / 2, 2);
        s.timer = i16(50 + 40 * rand_scaled(3));
    }
    // The speed halves on each of the last three frames: 512, 256, 128, 64.
    if (s.timer < 3) set_change(m, -(m.speed / 2), 2);
    accelerate(m);
    single_shot(d, 180, true, u16(-64));
    roam_move(d, m, 3);
    return 0;
}

i32 spinner_step_weave(StepScriptCursor* cursor, void* record) {
    SpinnerDroneRecord& d = rec(record);
    EnemyRecord& e = d.header;
    auto& s = locals(cursor).roam;
    SpinnerMotion& m = s.motion;
    if (step_first_frame(cursor)) {
        s.base = m.heading = base_heading(e, kDiveY);
        m.speed = 0;
        set_change(m, 0, 0);
        s.timer = 0;
    }
    if (--s.timer < 0) {
        m.speed = 0;
        set_change(m, 76, 10);
        s.timer = 50;
        // The base was fixed on the step's first frame, so the weave keeps to that side even if
        // the camera moves across later.
        m.heading = u16(s.base + degrees(rand_scaled(70) - 35));
    }
    if (s.timer < 11) set_change(m, -(m.speed / 10), 10);
    accelerate(m);
    // Fired before the move, so the shot starts where the drone was last drawn.
    single_shot(d, 240, false, u16(-20));
    roam_move(d, m, 4);
    return 0;
}
