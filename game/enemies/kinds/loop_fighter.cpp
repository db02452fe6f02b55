/*
 * Flies one enemy along a scripted path in world space and settles how it ends, shot down or
 * escaped. Init builds the model and hands over to start, which arms the target, the box and the
 * script; from then on run repeats damage, escape test, script step, move and draw. The step
 * functions mostly write heading, pitch, roll, speed and smoothing into the record, and
 * loop_fighter_move turns those into velocity and position. Damage reads what the target and box
 * collected after the last draw submitted them. Both endings reach loop_fighter_end, which relies
 * on kLoopAlive having been cleared on the way.
 */
#include "game/enemies/kinds/loop_fighter.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/motion.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"

namespace {

constexpr u32 kExplosion[2] = {debris_rgb(64, 128, 192), debris_rgb(88, 160, 208)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, -1};
constexpr ScreenBounds kBounds{-224, 224, -152, 152};
// In 16.16 this is 640 units a frame, half the 1,280 that kT1 to kT5 ask for, so the fighter slows
// before and during the loop and its half circle gets tighter.
constexpr i32 kBoostSpeed = 0x2800000;
constexpr i32 kUpsideDown = 0x8000000;
// Behind the centre, since the nose points along +x, and to either side. These are position units,
// 32 to one model unit, so -3,840 is 120 model units back.
constexpr i16 kBurnerOffsets[2][3] = {{-3840, 1536, 0}, {-3840, -1536, 0}};

using S = ScriptStep;
// Heading and speed are whole numbers here because the step shifts them up itself: 1024 and 1280
// become 0x4000000 and 0x5000000, the values kT1 goes on with. The pitch is fixed at 0.
constexpr S place(i32 x, i32 y, i32 z, i32 heading, i32 speed) { return script_step(loop_step_place, x, y, z, heading, 0, speed); }
constexpr S bias(i32 b) { return script_step(loop_step_bias, b); }
// Heading target / divisor, pitch target / divisor, speed, smoothing, frames, roll target and rate.
constexpr S turn(u32 h, i32 hd, u32 p, i32 pd, i32 speed, i32 smoothing, i32 frames, u32 roll, i32 rate) {
    // Unlike place, these angles and the speed are already 16.16: 0x4000000 is 1,024, a quarter
    // turn. Negative angles are written as their unsigned bit pattern.
    return script_step(loop_step_turn, h, hd, p, pd, speed, smoothing, frames, roll, rate);
}
constexpr S boost() { return script_step(loop_step_boost); }
constexpr S loop(i32 heading, i32 frames) { return script_step(loop_step_loop, heading, frames); }
constexpr S level(i32 speed, i32 smoothing, i32 frames) { return script_step(loop_step_level, speed, smoothing, frames); }
constexpr S level_turn(i32 h, i32 hd, i32 speed, i32 smoothing, i32 frames) {
    return script_step(loop_step_level_turn, h, hd, speed, smoothing, frames);
}
// Comes last because the fighters start far off and may be outside the bounds during their
// approach; testing any earlier could count them as escaped before they arrive.
constexpr S escape_on() { return script_step(loop_step_flags, kLoopEscapeTest); }

// Scripts 0-2 share their five turns.
constexpr S kT1 = turn(0x4000000, 90, 0, 60, 0x5000000, 40, 90, 0, 0x80000);
// The frame count ends a turn, not its arrival: with divisor 90, 40 frames cover only about 36% of
// the way to the heading target, and the next turn starts from there.
constexpr S kT2 = turn(0x5800000, 90, 0x2000000, 20, 0x5000000, 40, 40, 0xFF800000, 0x80000);
constexpr S kT3 = turn(0x4000000, 90, 0, 20, 0x5000000, 40, 20, 0, 0x80000);
constexpr S kT4 = turn(0x4000000, 90, 0xFE000000, 20, 0x5000000, 40, 60, 0x1000000, 0x80000);
constexpr S kT5 = turn(0x4000000, 90, 0, 20, 0x5000000, 40, 40, 0, 0x80000);

// Scripts 0 to 2 differ in their starting x alone up to the loop, so these three fighters fly
// abreast, 14,336 and 10,240 units apart. They part afterwards through different level speeds and
// durations.
constexpr S kScript0[] = {bias(-200), place(-43008, 192512, 14336, 1024, 1280), kT1, kT2, kT3, kT4, kT5, boost(),
                          loop(0, 90), bias(0), level(0x3800000, 70, 1), level_turn(0x5000000, 92, 0x4000000, 40, 30),
                          level_turn(0x5800000, 92, 0x4800000, 92, 90), level_turn(0x5800000, 92, 0x4000000, 92, 240),
                          escape_on()};
constexpr S kScript1[] = {bias(-200), place(-28672, 192512, 14336, 1024, 1280), kT1, kT2, kT3, kT4, kT5, boost(),
                          loop(0, 90), bias(0), level(0x4000000, 80, 15), level_turn(0x5000000, 92, 0x5000000, 40, 40),
                          level_turn(0x5800000, 92, 0x4000000, 92, 300), escape_on()};
constexpr S kScript2[] = {bias(-200), place(-18432, 192512, 14336, 1024, 1280), kT1, kT2, kT3, kT4, kT5, boost(),
                          bias(-200), loop(0, 90), bias(0), level(0x4000000, 90, 34),
                          level_turn(0x5000000, 92, 0x5000000, 40, 50), level_turn(0x6000000, 92, 0x4000000, 92, 300),
                          escape_on()};
// Scripts 3 and 4 start at positive x, heading about half a turn, and swing to a quarter turn
// while banking 45 degrees (roll 0x2000000). From there they share the boost and loop of the
// others.
constexpr S kScript3[] = {bias(-100), place(121856, 294912, 26624, 2080, 1536),
                          turn(0x8000000, 90, 0, 60, 0x5000000, 40, 60, 0, 0x80000),
                          turn(0x4000000, 40, 0, 60, 0x5000000, 28, 68, 0x2000000, 0x180000),
                          turn(0x4000000, 40, 0, 60, 0x5000000, 28, 30, 0, 0x80000),
                          turn(0x4000000, 40, 0xFE000000, 60, 0x4000000, 28, 81, 0, 0x80000), boost(), loop(0, 90),
                          bias(0), level(0x5000000, 90, 56), level_turn(0x5000000, 92, 0x5000000, 40, 60),
                          level_turn(0x6000000, 92, 0x4000000, 92, 300), escape_on()};
constexpr S kScript4[] = {bias(-100), place(130048, 315392, 26624, 2048, 1536),
                          turn(0x8000000, 90, 0, 60, 0x5000000, 40, 60, 0, 0x80000),
                          turn(0x4000000, 40, 0, 60, 0x3C00000, 28, 70, 0x2000000, 0x180000),
                          turn(0x4000000, 40, 0, 60, 0x3C00000, 28, 30, 0, 0x80000),
                          turn(0x4000000, 40, 0xFE000000, 60, 0x4000000, 28, 80, 0, 0x80000), boost(), loop(0, 90),
                          bias(0), level(0x5000000, 90, 70), level_turn(0x5000000, 92, 0x5000000, 40, 70),
                          level_turn(0x5800000, 92, 0x4000000, 92, 300), escape_on()};
StepScriptSet<kScript0, kScript1, kScript2, kScript3, kScript4> g_scripts;

LoopFighterRecord& rec(void* record) { return *static_cast<LoopFighterRecord*>(record); }
LongVector* position_of(LoopFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.position); }
LongVector* velocity_of(LoopFighterRecord& f) { return reinterpret_cast<LongVector*>(f.header.velocity); }
const LoopRow& row_of(const LoopFighterRecord&) { return kLoopRows[kLoopStage2]; }

// The level flight's height hold, pitch and drawn attitude.
void hold_level(LoopFighterRecord& f) {
    EnemyRecord& e = f.header;
    // With the pitch held at half a turn, loop_fighter_move flies the fighter opposite to its
    // heading: heading 0 moves it toward -x.
    f.pitch = kUpsideDown;
    const i32 d = kLoopLevelHeight - e.position[2];
    // Closes 1/64 of the height error a frame and stops within 256 units: 6,400 too low gives 100.
    // The move that follows still eases this value toward the level course, so with smoothing 70
    // it becomes 99.
    e.velocity[2] = std::abs(d) >= 257 ? d >> 6 : 0;
    f.drawn_heading = f.heading;
    // Minus half a turn continues the loop step's negated pitch without a jump. Together with the
    // half roll of the level steps it shows the fighter upright, nose along its real course.
    f.drawn_pitch = i32(0xF8000000u);
}

// A step that lasts its frames: true on the frame it ends.
bool step_frames_done(LoopFighterRecord& f, StepScriptCursor* cursor) {
    // Counts before comparing, so a step of N frames acts N times, its first frame included,
    // provided that frame reset step_frame to 0.
    if (++f.step_frame < f.step.frames) return false;
    step_end(cursor);
    return true;
}

}  // namespace

const std::array<EnemyKindRows, kLoopCopyCount> g_loop_fighter_rows =
    kind_copy_rows<LoopFighterRecord, NoKindGenerator, 0x10000, kLoopRows, loop_fighter_init, nullptr>();

// The divisor must not be zero. Because the division truncates, a gap smaller than the divisor is
// never closed: with divisor 32, a value 31 short of its target stays there.
i32 ease_div(i32 value, i32 target, i32 divisor) { return value + (target - value) / divisor; }

// ---- Init and the run ------------------------------------------------------------------------------

i32 loop_fighter_init(void* record, LoopCopy copy) {
    LoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    const LoopRow& row = kLoopRows[copy];
    if (g_stage_id != row.stage || (e.parameter & 15) >= u32(kLoopScripts)) {
        e.state = nullptr;  // another stage, or no such script: ends unseen and uncounted
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_models_build(&e, &f.model, 1, model)) return 0;
    // The model draws through the record's own node, which has no parent, so the draw can write
    // world placement straight into it.
    f.model.node = &f.node;
    coord_init(nullptr, &f.node);
    if (is_item_carrier(e.parameter))
        for (u32 b = 0; b < 2; ++b) model_replace_clut(&f.model, row.clut, row.carrier_clut, b);
    for (u16& a : e.angles) a = 0;
    for (i32& v : e.velocity) v = 0;
    f.frames = 0;
    f.flags = 0;
    clut_level_init(&f.clut_level, kLoopHitPoints, kLoopHitPoints);
    e.state = loop_fighter_start;
    return 1;
}

i32 loop_fighter_start(void* record) {
    LoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    f.speed = 0;
    f.bias = 0;
    f.flags |= kLoopAlive;
    // The move divides by this every frame, so it must be nonzero before a script step supplies
    // its own value; the scripts open with a bias step, which does not.
    f.smoothing = 32;
    f.pitch = f.heading = f.roll = f.roll_speed = f.drawn_pitch = f.drawn_heading = 0;
    step_script_init(&f.cursor, g_scripts.start(e.parameter & 15));
    shape_init_box(&f.shape, 6400, 6400, 12800);
    target_init(&f.target, position_of(f), kLoopHitPoints, 16);
    f.target.flags |= kTargetCameraRelative;
    // Far outside kBounds, so the target has no on-screen place until the first draw updates it.
    f.target.screen_x = f.target.screen_y = 9999;
    f.flash_state = -1;
    enemy_appeared(&e);
    // Nonzero means no flame is running, so the draw passes over both handles until the loop step
    // has spawned something into them.
    f.burner_status[0] = f.burner_status[1] = 1;
    e.state = loop_fighter_run;
    return 1;
}

i32 loop_fighter_run(void* record) {
    LoopFighterRecord& f = rec(record);
    // Hits come first, so a fighter killed by them neither steps nor draws again. The escape test
    // likewise works on the screen place from the previous draw.
    if (loop_fighter_damage(&f)) return 1;
    if ((f.flags & kLoopEscapeTest) && !loop_fighter_onscreen(&f)) return 1;
    // The script must run before the move, which uses its heading, pitch and speed at once, and
    // also the climb velocity that hold_level writes.
    step_script_run(&f.cursor, &f);
    loop_fighter_move(&f);
    loop_fighter_draw(&f);
    return 0;
}

void loop_fighter_move(LoopFighterRecord* f) {
    EnemyRecord& e = f->header;
    Matrix m{};
    rot_matrix_zy(f->heading >> 16, -f->pitch >> 16, &m);
    const ShortVector ahead{i16(f->speed >> 16), 0, 0, 0};
    LongVector desired;
    apply_matrix(&m, &ahead, &desired);
    const i32 d[3] = {desired.x, desired.y, desired.z};
    for (int i = 0; i < 3; ++i) {
        // From rest at speed 1,280 with smoothing 40, the first frame gives 1280 / 40 = 32 units,
        // the second 32 + 1248 / 40 = 63. A larger divisor makes the path lag more behind the nose
        // and widens its corners.
        e.velocity[i] = ease_div(e.velocity[i], d[i], f->smoothing);
        e.position[i] += e.velocity[i];
    }
}

void loop_fighter_draw(LoopFighterRecord* f) {
    EnemyRecord& e = f->header;
    CoordNode& node = f->node;
    rot_matrix_zyx(f->drawn_heading >> 16, f->drawn_pitch >> 16, f->roll >> 16, &node.local);
    for (int i = 0; i < 3; ++i) node.local.t[i] = e.position[i] >> 5;
    coord_set_root(&node);
    setup_node_world_lit_due(&node, &f->model);
    model_draw_biased(&f->model, f->bias);
    i32 camera[3];
    world_to_camera(camera, e.position);
    // The box is placed in camera space by its corner, so half of each size set in
    // loop_fighter_start is taken off: 3,200, 3,200 and 6,400. Change both together or the box
    // slips off the ship.
    f->shape.box.x = camera[0] - 100 * 32;
    f->shape.box.y = camera[1] - 100 * 32;
    f->shape.box.z = camera[2] - 200 * 32;
    shape_submit_box(&f->shape);
    target_update(&f->target);
    if (f->flags & kLoopBurners) {
        for (int k = 0; k < 2; ++k) {
            if (f->burner_status[k] != 0) continue;
            const ShortVector offset{kBurnerOffsets[k][0], kBurnerOffsets[k][1], kBurnerOffsets[k][2], 0};
            LongVector at;
            apply_matrix(&node.local, &offset, &at);
            // The matrix call only rotated the offset. The node's own translation is in model
            // units, so the position is added from the record instead.
            at.x += e.position[0];
            at.y += e.position[1];
            at.z += e.position[2];
            Matrix turn{};
            rot_matrix_z(2048, &turn);
            Matrix flame = node.local;
            multiply_matrix_left(&flame, &turn);
            const LongVector scale{2048, 4096, 4096};
            scale_matrix(&flame, &scale);
            // Repeated each frame because the flame is an object of its own and has to be carried
            // along with the ship.
            explosion_set_params(&at, &flame, 1, -20, &f->burners[k]);
        }
    }
    ++f->frames;
}

// ---- Damage and the end ------------------------------------------------------------------------

i32 loop_fighter_damage(LoopFighterRecord* f) {
    EnemyRecord& e = f->header;
    const u32 base = score_double_if_flagged(200, e.parameter);
    const u8 killer = f->target.frame_flags & kTargetKillerMask;
    if (killer) {
        f->target.hit_points -= f->target.damage;
        // Zero hit points still live: from 43, damage of 43 leaves the fighter flying and 44
        // destroys it. Lock and shot damage draw on the same count, and a lock kill returns before
        // a shot in the same frame is looked at.
        if (f->target.hit_points < 0) {
            enemy_destroyed_by_lock(&e, f->target.frame_flags, 0);
            f->flags |= kLoopLockKill;
            item_drop_world(position_of(*f), e.parameter, i32(target_award_score(&f->target, base)));
            target_release_locks(&f->target);
            e.state = loop_fighter_explode;
            f->flags &= ~kLoopAlive;
            return 1;
        }
    }
    const u8 weapon = f->shape.result & 3;
    if (weapon) {
        f->target.hit_points -= f->shape.damage;
        if (f->target.hit_points < 0) {
            enemy_destroyed_by_shot(&e, f->shape.result, 0);
            item_drop_world(position_of(*f), e.parameter, i32(shape_award_score(&f->shape, base)));
            target_release_locks(&f->target);
            e.state = loop_fighter_explode;
            f->flags &= ~kLoopAlive;
            return 1;
        }
    }
    const i32 on = killer | weapon;
    // Called on frames without a hit too, so that the flash state can run on after the frame that
    // started it.
    model_parts_flash(&f->flash_state, &f->model, on, flash_clut_of(row_of(*f), e.parameter), kFlashParts);
    if (on) {
        clut_level_set(&f->clut_level, f->target.hit_points, kLoopHitPoints);
        clut_level_apply(&f->clut_level, &f->model, g_packet_buffer_index);
    }
    return 0;
}

i32 loop_fighter_onscreen(LoopFighterRecord* f) {
    if (target_in_bounds(f->target, kBounds)) return 1;
    target_release_locks(&f->target);
    enemy_escaped(&f->header);
    f->flags &= ~kLoopAlive;
    f->header.state = loop_fighter_escape_wait;
    return 0;
}

i32 loop_fighter_escape_wait(void* record) {
    rec(record).header.state = loop_fighter_end;
    return 0;
}

i32 loop_fighter_explode(void* record) {
    LoopFighterRecord& f = rec(record);
    // A lock kill gets just the debris burst below from this state.
    if (!(f.flags & kLoopLockKill))
        spawn_effect_at_world(kEffectExplosionSprite1b | kEffectIdWorld, position_of(f), velocity_of(f), 6144, 0);
    spawn_effect_at_point_moving(position_of(f), velocity_of(f), 16, debris_of(kExplosion, f.header.parameter), 0);
    f.flags &= ~kLoopAlive;
    f.header.state = loop_fighter_end;
    return 0;
}

// Two frames: the locks go on the first, the model on the second.
i32 loop_fighter_end(void* record) {
    LoopFighterRecord& f = rec(record);
    // kLoopAlive doubles as a pass marker. Each way into this state clears it, the first pass sets
    // it again and the second finds it set. Entering with it still set would free the model at
    // once and skip the release here.
    if (!(f.flags & kLoopAlive)) {
        f.flags |= kLoopAlive;
        target_release_locks(&f.target);
        return 0;
    }
    return object_end_free_model(record);
}

// ---- Steps ---------------------------------------------------------------------------------------

i32 loop_step_flags(StepScriptCursor* cursor, void* record) {
    rec(record).flags |= u32(step_operand(cursor));
    step_end(cursor);
    return 0;
}

i32 loop_step_place(StepScriptCursor* cursor, void* record) {
    LoopFighterRecord& f = rec(record);
    EnemyRecord& e = f.header;
    for (i32& p : e.position) p = step_operand(cursor);
    f.heading = step_operand(cursor) << 16;
    f.pitch = step_operand(cursor) << 16;
    f.speed = step_operand(cursor) << 16;
    f.drawn_heading = f.heading;
    f.drawn_pitch = f.pitch;
    f.roll = f.roll_speed = 0;
    f.smoothing = 32;
    step_end(cursor);
    return 0;
}

i32 loop_step_bias(StepScriptCursor* cursor, void* record) {
    rec(record).bias = i16(step_operand(cursor));
    step_end(cursor);
    return 0;
}

i32 loop_step_turn(StepScriptCursor* cursor, void* record) {
    LoopFighterRecord& f = rec(record);
    LoopStepLocals& s = f.step;
    // Operands are read from the script once, on the step's first frame, in the order the builder
    // wrote them; later frames work from the copies in the record.
    if (step_first_frame(cursor)) {
        s.heading_target = step_operand(cursor);
        s.heading_divisor = step_operand(cursor);
        s.pitch_target = step_operand(cursor);
        s.pitch_divisor = step_operand(cursor);
        f.speed = step_operand(cursor);
        f.smoothing = i16(step_operand(cursor));
        s.frames = step_operand(cursor);
        s.roll_target = step_operand(cursor);
        s.roll_rate = step_operand(cursor);
        f.step_frame = 0;
    }
    // Eases straight through the numbers without wrapping at a full turn, so the size of a target,
    // not just its direction, decides which way the fighter turns.
    f.heading = ease_div(f.heading, s.heading_target, s.heading_divisor);
    f.pitch = ease_div(f.pitch, s.pitch_target, s.pitch_divisor);
    f.drawn_heading = f.heading;
    // Only half the pitch is shown: flying at 45 degrees, the model tilts 22.5.
    f.drawn_pitch = -f.pitch >> 1;
    f.roll = approach_value(f.roll, s.roll_target, &f.roll_speed, s.roll_rate);
    step_frames_done(f, cursor);
    return 0;
}

i32 loop_step_boost(StepScriptCursor* cursor, void* record) {
    LoopFighterRecord& f = rec(record);
    if (step_first_frame(cursor)) {
        f.speed = kBoostSpeed;
        f.smoothing = 20;
        f.step_frame = 0;
        f.step.frames = 20;
    }
    step_frames_done(f, cursor);
    return 0;
}

i32 loop_step_loop(StepScriptCursor* cursor, void* record) {
    LoopFighterRecord& f = rec(record);
    LoopStepLocals& s = f.step;
    if (step_first_frame(cursor)) {
        const i32 target = step_operand(cursor);
        s.frames = std::max(1, step_operand(cursor));
        f.step_frame = 0;
        f.speed = kBoostSpeed;
        f.smoothing = 2;
        // These two fields hold increments during this step, not targets. From level over 90
        // frames the pitch gains about 2 degrees a frame; the remainder lost in the division goes
        // when hold_level sets the exact half turn.
        s.pitch_target = (kUpsideDown - f.pitch) / s.frames;  // the steps per frame
        s.heading_target = (target - f.heading) / s.frames;
        for (int k = 0; k < 2; ++k) f.burner_status[k] = spawn_explosion(0x8023, &f.burners[k]) == 0 ? 0 : 1;
        f.flags |= kLoopBurners;
    }
    f.pitch += s.pitch_target;
    f.heading += s.heading_target;
    f.drawn_heading = f.heading;
    f.drawn_pitch = -f.pitch;
    // Rolls toward a quarter turn during the loop; the level steps carry it on to the half turn
    // that rights the ship.
    f.roll = approach_value(f.roll, i32(0xFC000000u), &f.roll_speed, 0x160000);
    if (step_frames_done(f, cursor)) f.flags &= ~kLoopBurners;
    return 0;
}

i32 loop_step_level(StepScriptCursor* cursor, void* record) {
    LoopFighterRecord& f = rec(record);
    if (step_first_frame(cursor)) {
        f.speed = step_operand(cursor);
        f.smoothing = i16(step_operand(cursor));
        f.step.frames = step_operand(cursor);
        f.step_frame = 0;
    }
    hold_level(f);
    f.roll = approach_value(f.roll, i32(0xF8000000u), &f.roll_speed, 0x80000);
    step_frames_done(f, cursor);
    return 0;
}

i32 loop_step_level_turn(StepScriptCursor* cursor, void* record) {
    LoopFighterRecord& f = rec(record);
    LoopStepLocals& s = f.step;
    if (step_first_frame(cursor)) {
        s.heading_target = step_operand(cursor);
        s.heading_divisor = step_operand(cursor);
        f.speed = step_operand(cursor);
        f.smoothing = i16(step_operand(cursor));
        s.frames = step_operand(cursor);
        f.step_frame = 0;
    }
    f.heading = ease_div(f.heading, s.heading_target, s.heading_divisor);
    // Must follow the heading's easing, since it copies the heading for the drawing.
    hold_level(f);
    // The roll target is 2,560 below zero, 512 past the half turn, so the upright ship banks 45
    // degrees while turning.
    f.roll = approach_value(f.roll, i32(0xF6000000u), &f.roll_speed, 0x70000);
    step_frames_done(f, cursor);
    return 0;
}
