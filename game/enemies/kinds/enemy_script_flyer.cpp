/*
 * Flies enemies along stored step scripts and issues them in formations. The scripts are packed at
 * start-up into one word array; an enemy's low six parameter bits pick its script and start point.
 * The steps mostly set targets for speed and angles, which the fly state approaches, turns into a
 * velocity and moves by. Running out of hit points leads to the explode state and leaving the
 * bounds to the escape state; both wait for the trail to finish before the end state frees trail
 * and model. change_state clears the flag that gives the next state its one set-up frame.
 */
#include "game/enemies/kinds/enemy_script_flyer.h"

#include <cassert>
#include <initializer_list>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/step_script_words.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/motion/motion.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

namespace sf = script_flyer;

constexpr u16 kFlashClut = 0x413F, kCarrierClut = 0x41BF;
constexpr u32 kCarrierPairs[] = {clut_pair(kFlashClut, kCarrierClut), 0};
constexpr i8 kFlashParts[] = {0, -1};
constexpr u32 kDebris[2] = {debris_rgb(120, 168, 48), debris_rgb(184, 64, 40)};
constexpr i32 kMaxHitPoints = 511;
constexpr ScreenBounds kBounds{-192, 192, -140, 140};
constexpr u32 kDestructionEffect = 0x10015;
constexpr i16 kOffScreen = 9999;

ScriptFlyerRecord& rec(void* record) { return *static_cast<ScriptFlyerRecord*>(record); }
LongVector* position_of(ScriptFlyerRecord& r) { return reinterpret_cast<LongVector*>(r.header.position); }
LongVector* velocity_of(ScriptFlyerRecord& r) { return reinterpret_cast<LongVector*>(r.header.velocity); }

// A state's first frame: true once (it sets the entered flag, which each
// change of state clears).
bool first_frame(ScriptFlyerRecord& r) {
    if (r.flags & kFlyerEntered) return false;
    r.flags |= kFlyerEntered;
    return true;
}

// Writing header.state directly would leave the entered flag set and skip the next state's set-up.
// The 1 lets the hit and bounds checks report the change, which makes the fly state drop the rest
// of its frame.
i32 change_state(ScriptFlyerRecord& r, ObjectState* next) {
    r.flags &= ~kFlyerEntered;
    r.header.state = next;
    return 1;
}

// ---- Path table and stored scripts -----------------------------------------------------------------

struct ScriptFlyerPath {
    i16 x, y;   // playfield point (screen pixels from the centre)
    i32 depth;  // world units
};
constexpr ScriptFlyerPath path(i32 row) {
    if (row == 0) return {0, 0, -40960};
    // Rows 1 to 8 and 25 to 32 run script_step_line, whose first frame writes its own position
    // over this one; the point still has to convert, or the enemy ends.
    if (row <= 8 || row >= 25) return {0, 138, -65536};
    if (row <= 16) {
        constexpr i16 xs[8] = {-16, 16, -64, 64, -100, 100, -16, 16};
        return {xs[row - 9], 120, -16384};
    }
    constexpr i16 xs[8] = {160, 224, 288, 352, -160, -224, -288, -352};
    return {xs[row - 17], 120, 0};
}

// A turn's word: the target in the low half, the rate limit in the high.
constexpr u32 turn(i32 target, i32 limit) { return u32(u16(target)) | u32(limit) << 16; }
constexpr u32 speed_word(i32 offset, i32 heading) { return u32(u16(heading)) | u32(offset) << 16; }

// Each script is a run of step functions, each followed by its operands, then a zero word. Jumps
// store the address of a word in this object, so it must stay where it was built. Row 1 starts at
// index 0, so a 0 in start_ cannot mark an empty row; row() turns row 0 away itself.
class StoredScripts {
public:
    StoredScripts() {
        // Lines L1-L16: rows 1-8 and 25-32.
        for (i32 l = 0; l < 16; ++l) {
            i32 x, y, z, n;
            if (l < 4) {
                constexpr i32 xs[4] = {-1959168, -1954048, -1964288, -1969408};
                x = xs[l], y = 7241472, z = -93696, n = 300;
            } else if (l < 8) {
                constexpr i32 xs[4] = {-1916928, -1925120, -1908736, -1933312};
                x = xs[l - 4], y = 7266304, z = -65536, n = l == 6 ? 420 : 300;
            } else {
                const i32 k = l - 8;
                x = -1969408 + 8096 * k, y = 7241472 + 1056 * k, z = -77312 + 3520 * k, n = k < 3 ? 300 : 420;
            }
            start_[l < 8 ? 1 + l : 25 + (l - 8)] = here();
            step(sf::script_step_line, {u32(x), u32(y), u32(z), u32(n)});
            end();
        }
        // Tails A and B.
        const u32 tail_a = here();
        tail({17112, 16566, 15837, 16566});
        const u32 tail_b = here();
        tail({15655, 16201, 16930, 16384});
        // Rows 9-16: a hold, then a tail.
        constexpr u16 holds[8] = {1, 1, 2, 2, 3, 3, 3, 3};
        for (u32 row = 9; row <= 16; ++row) {
            start_[row] = here();
            step(sf::script_step_speed, {speed_word(1024, 0x4000)});
            step(sf::script_step_hold, {holds[row - 9]});
            const bool a = row == 9 || row == 11 || row == 13 || row == 16;
            step(sf::script_step_jump, {addr32(&words_[a ? tail_a : tail_b])});
            end();
        }
        // Swoops, rows 17-24.
        for (u32 row = 17; row <= 24; ++row) {
            start_[row] = here();
            const bool right = row <= 20;
            const u32 hold = row == 17 || row == 21 ? 4 : row == 18 || row == 22 ? 3 : 2;
            const i32 h = row == 19 || row == 24 ? 15473 : row == 20 || row == 23 ? 17294 : 16384;
            step(sf::script_step_speed, {speed_word(1024, right ? 17658 : 15109)});
            step(sf::script_step_hold, {hold});
            step(sf::script_step_turn_y, {turn(364, 91)});
            step(sf::script_step_wait, {50});
            step(sf::script_step_turn_y, {turn(546, 182)});
            step(sf::script_step_wait, {50});
            step(sf::script_step_turn_z, {turn(h, 72)});
            step(sf::script_step_turn_y, {turn(0, 54)});
            step(sf::script_step_wait, {20});
            step(sf::script_step_turn_z, {turn(16384, 72)});
            step(sf::script_step_turn_y, {turn(-1456, 182)});
            // A wait keeps only 8 bits of its operand, so a long one is split: 240 + 180 makes 420
            // frames for rows 23 and 24, 240 + 120 makes 360 for the other swoops.
            step(sf::script_step_wait, {240});
            step(sf::script_step_wait, {row >= 23 ? 180u : 120u});
            // Set last because a swoop such as row 18 starts at x 224, outside the limit of 192:
            // with the bounds test on from the start, it would go straight to escape.
            step(sf::script_step_flags, {kFlyerBounds});
            end();
        }
    }
    Fn32<StepFunction>* row(u32 path_row) {
        if (path_row == 0 || path_row >= u32(kScriptFlyerPathRows)) return nullptr;
        return &words_[start_[path_row]];
    }

private:
    // The scripts take 442 words: 96 for the lines, 58 for the tails, 56 for rows 9 to 16 and 232
    // for the swoops.
    static constexpr u32 kWords = 512;
    u32 here() const { return used_; }
    void word(u32 w) {
        assert(used_ < kWords);
        words_[used_++] = Fn32<StepFunction>::from_word(w);
    }
    void step(StepFunction* f, std::initializer_list<u32> operands) {
        assert(used_ < kWords);
        words_[used_++] = f;
        for (u32 o : operands) word(o);
    }
    void end() { word(0); }
    // The ending of rows 9-16, by its four turn-z targets.
    void tail(std::initializer_list<i32> z) {
        const i32* t = z.begin();
        step(sf::script_step_turn_y, {turn(0, 182)});
        step(sf::script_step_wait, {30});
        step(sf::script_step_turn_y, {turn(0, 182)});
        step(sf::script_step_turn_z, {turn(t[0], 163)});
        step(sf::script_step_wait, {50});
        step(sf::script_step_turn_z, {turn(t[1], 163)});
        step(sf::script_step_wait, {20});
        step(sf::script_step_turn_y, {turn(-1456, 182)});
        step(sf::script_step_turn_z, {turn(t[2], 163)});
        step(sf::script_step_wait, {50});
        step(sf::script_step_turn_y, {turn(-910, 182)});
        step(sf::script_step_turn_z, {turn(t[3], 163)});
        step(sf::script_step_wait, {104});
        step(sf::script_step_flags, {kFlyerBounds});
        end();
    }

    Fn32<StepFunction> words_[kWords] = {};
    u16 start_[kScriptFlyerPathRows] = {};
    u32 used_ = 0;
};

StoredScripts g_stored_scripts;

}  // namespace

Fn32<StepFunction>* script_flyer_path_script(u32 row) { return g_stored_scripts.row(row); }

const std::array<EnemyKindRows, kScriptFlyerCopyCount> g_enemy_script_flyer_rows =
    kind_copy_rows<ScriptFlyerRecord, NoKindGenerator, 0x20000, kScriptFlyerRows, enemy_script_flyer_init, nullptr>();
const std::array<EnemyKindRows, kScriptFlyerCopyCount> g_enemy_formation_rows =
    kind_copy_rows<FormationSpawnerRecord, NoKindGenerator, 0, kFormationSpawnerRows, enemy_formation_init,
                   nullptr>();

i32 camera_speed_plus(i32 offset) {
    const i32* m = g_camera_state.motion;
    // Dropping 5 bits before squaring keeps the sum small and the * 32 restores the scale; the
    // clamp guards the narrowing to i32. A motion of (0, 640, 0) gives 20, squared 400, root 20,
    // so 640, and an offset of 1024 makes 1664.
    const i64 x = m[0] >> 5, y = m[1] >> 5, z = m[2] >> 5;
    const i64 sum = x * x + y * y + z * z;
    return fixed_sqrt(i32(std::min<i64>(sum, 0x7FFFFFFF))) * 32 + offset;
}

// ---- Steps -----------------------------------------------------------------------------------------

namespace script_flyer {

i32 script_step_wait(StepScriptCursor* cursor, void* owner) {
    i32& count = rec(owner).step_locals[0];
    if (step_first_frame(cursor)) {
        count = step_operand(cursor) & 0xFF;
        // A wait of n ends on its nth run, and an operand whose low byte is 0 counts as 256.
        if (count == 0) count = 256;
    }
    if (--count <= 0) step_end(cursor);
    return 0;
}

i32 script_step_speed(StepScriptCursor* cursor, void* owner) {
    ScriptFlyerRecord& r = rec(owner);
    const u32 w = u32(step_operand(cursor));
    // Speed and heading jump straight to their values, with no easing. The camera's speed is read
    // once, so a later change of it does not carry over.
    r.speed = r.target_speed = i16(camera_speed_plus(i16(w >> 16)));
    r.speed_step = 0;
    r.header.angles[2] = r.angle_targets[2] = u16(w);
    step_end(cursor);
    return 1;
}

namespace {
// Only records the goal: the fly state does the turning frame by frame, so the scripts put waits
// between turns of one axis. turn(364, 91) asks for 2 degrees at up to half a degree a frame.
i32 turn_step(StepScriptCursor* cursor, void* owner, u32 axis) {
    ScriptFlyerRecord& r = rec(owner);
    const u32 w = u32(step_operand(cursor));
    r.angle_targets[axis] = u16(w);
    r.rate_limits[axis] = i16(w >> 16);
    step_end(cursor);
    return 1;
}
}  // namespace

i32 script_step_turn_z(StepScriptCursor* cursor, void* owner) { return turn_step(cursor, owner, 2); }
i32 script_step_turn_y(StepScriptCursor* cursor, void* owner) { return turn_step(cursor, owner, 1); }

i32 script_step_hold(StepScriptCursor* cursor, void* owner) {
    rec(owner).hold = u16(step_operand(cursor));
    step_end(cursor);
    return 1;
}

i32 script_step_jump(StepScriptCursor* cursor, void*) {
    // Read first, since the operand is fetched through the script pointer that the next line
    // replaces.
    const u32 to = u32(step_operand(cursor));
    cursor->script = Ptr32<Fn32<StepFunction>>::from_word(to);
    step_end(cursor);
    return 1;
}

i32 script_step_flags(StepScriptCursor* cursor, void* owner) {
    rec(owner).flags |= u32(step_operand(cursor));
    step_end(cursor);
    return 1;
}

// Never ends its step: the enemy slides 1024 along y on each run until it is destroyed or leaves
// the bounds. Speed is held at 0 so that the fly state's own move adds nothing. A counter of 300
// sets the bounds flag on the 300th run, and the fly state tests it the next frame; a counter of 0
// never sets it.
i32 script_step_line(StepScriptCursor* cursor, void* owner) {
    ScriptFlyerRecord& r = rec(owner);
    EnemyRecord& e = r.header;
    if (step_first_frame(cursor)) {
        for (int i = 0; i < 3; ++i) e.position[i] = step_operand(cursor);
        r.line_counter = u16(step_operand(cursor));
        e.angles[2] = r.angle_targets[2] = 0x4000;
    }
    if (r.line_counter != 0 && --r.line_counter == 0) r.flags |= kFlyerBounds;
    r.speed = r.target_speed = 0;
    e.position[1] += 1024;
    return 0;
}

}  // namespace script_flyer

// ---- States ----------------------------------------------------------------------------------------

i32 enemy_script_flyer_init(void* record, ScriptFlyerCopy) {
    ScriptFlyerRecord& r = rec(record);
    EnemyRecord& e = r.header;
    // Cleared ahead of the early exits; the end state calls flyer_trail_free even when the fly
    // state gave up before flyer_trail_init.
    r.trail_points = nullptr;
    r.trail_packets = nullptr;
    r.trail_state = nullptr;
    if (g_stage_id != kStage3) {
        e.state = nullptr;
        return 0;
    }
    // The record has room for one instance: the model's first object.
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kScriptFlyerModelFile, 2));
    if (!model_instance_build(&r.model, model, 0)) {
        model_instance_free(&r.model);
        e.state = nullptr;
        return 0;
    }
    if (is_item_carrier(e.parameter)) {
        model_patch_clut(&r.model, kCarrierPairs, 0);
        model_patch_clut(&r.model, kCarrierPairs, 1);
    }
    for (int i = 0; i < 3; ++i) e.position[i] = 0;
    e.angles[0] = e.angles[1] = e.angles[2] = 0;
    r.flags = 0;
    r.frame_counter = 0;
    r.flash_state = -1;
    r.hold = 0;
    r.line_counter = 0;
    r.speed = r.target_speed = r.speed_step = 0;
    for (i16& limit : r.rate_limits) limit = 0;
    r.trail_count = r.trail_head = 0;
    clut_level_init(&r.clut_level, kMaxHitPoints, kMaxHitPoints);
    e.state = enemy_script_flyer_state_fly;
    return 1;
}

i32 enemy_script_flyer_state_fly(void* record) {
    ScriptFlyerRecord& r = rec(record);
    EnemyRecord& e = r.header;
    if (first_frame(r)) {
        const u32 row = e.parameter & 63;
        for (int i = 0; i < 3; ++i) r.angle_rates[i] = 0, r.angle_targets[i] = 0;
        Fn32<StepFunction>* script = script_flyer_path_script(row);
        const ScriptFlyerPath p = row < u32(kScriptFlyerPathRows) ? path(i32(row)) : ScriptFlyerPath{};
        i32 at[3] = {};
        // A row without a script ends it unseen and uncounted.
        if (!script || !screen_point_to_playfield(p.x, p.y, p.depth >> 5, g_camera_state.eye_offset_x_gu, at))
            return change_state(r, enemy_script_flyer_end);
        const i32 playfield[3] = {at[0] * 32, at[1] * 32, at[2] * 32};
        camera_to_world(e.position, playfield);
        // The camera's rotation is kept from this frame, so script headings stay relative to the
        // view at entry however the camera turns later.
        r.base_matrix = g_camera_rotation;
        step_script_init(&r.cursor, script);
        if (!flyer_trail_init(&r)) return change_state(r, enemy_script_flyer_end);
        r.flags |= kFlyerSampling;
        // With a 15-bit random value this gives 255 to 509: 16384 adds 127 and makes 382.
        target_init(&r.target, position_of(r), 255 + (library_rand() * 255 >> 15), 16);
        r.flash_state = -1;
        r.target.screen_x = r.target.screen_y = kOffScreen;
        // Used up by the test just below, so the set-up frame neither moves nor draws and the
        // script starts on the next one.
        r.hold = 1;
        enemy_appeared(&e);
    }
    if (r.hold != 0) {
        --r.hold;
        return 0;
    }
    // The checks come before the script and the move. A 1 means the state has already changed, so
    // the rest of this frame must not run.
    if (enemy_script_flyer_hit_check(&r)) return 1;
    if ((r.flags & kFlyerBounds) && enemy_script_flyer_bounds_check(&r)) return 1;
    step_script_run(&r.cursor, &r);
    enemy_script_flyer_spin(&r);
    for (int i = 0; i < 3; ++i)
        e.angles[i] = u16(approach_value_limited(i16(e.angles[i]), i16(r.angle_targets[i]), &r.angle_rates[i],
                                                 u16(r.rate_limits[i])));
    Matrix turn{};
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &turn);
    if (r.speed < r.target_speed) r.speed = i16(std::min(r.speed + r.speed_step, i32(r.target_speed)));
    else if (r.speed > r.target_speed) r.speed = i16(std::max(r.speed - r.speed_step, i32(r.target_speed)));
    // Speed points along local x; the angles turn it, then base_matrix takes it to the world. A z
    // angle of 0x4000 alone swings it onto the y axis.
    const ShortVector forward{r.speed, 0, 0, 0};
    LongVector local, velocity;
    apply_matrix(&turn, &forward, &local);
    apply_matrix_long(&r.base_matrix, &local, &velocity);
    e.velocity[0] = velocity.x, e.velocity[1] = velocity.y, e.velocity[2] = velocity.z;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    enemy_script_flyer_move_draw(&r);
    flyer_trail_substate_run(&r);
    ++r.frame_counter;
    return 0;
}

void enemy_script_flyer_spin(ScriptFlyerRecord* r) {
    // The goal moves on 1092 a frame, a full turn in about 60 frames; the limit of 1820 lies above
    // that, so the roll can keep up.
    r->angle_targets[0] = u16(r->angle_targets[0] + 1092);
    r->rate_limits[0] = 1820;
}

void enemy_script_flyer_move_draw(ScriptFlyerRecord* r) {
    EnemyRecord& e = r->header;
    // Only the roll is taken from the angles: the y and z angles steer the path but do not show on
    // the model.
    rot_matrix_zyx(0x400, 0, e.angles[0] >> 4, &r->draw_matrix);
    for (int i = 0; i < 3; ++i) r->draw_matrix.t[i] = e.position[i] >> 5;
    setup_object_world_lit_due(&r->draw_matrix, &r->model);
    if (r->flags & kFlyerDrawnOnce) model_draw(&r->model);
    else r->flags |= kFlyerDrawnOnce;
    r->target.flags |= kTargetCameraRelative;
    target_update(&r->target);
}

i32 enemy_script_flyer_hit_check(ScriptFlyerRecord* r) {
    EnemyRecord& e = r->header;
    const bool carrier = is_item_carrier(e.parameter);
    const u8 lock_hit = r->target.frame_flags & kTargetKillerMask;
    if (lock_hit) {
        r->target.hit_points -= r->target.damage;
        // Exactly 0 survives: 255 points less 255 damage leave the enemy flying until it is hit
        // again.
        if (r->target.hit_points < 0) {
            enemy_destroyed_by_lock(&e, r->target.frame_flags, 0);
            r->flags |= kFlyerDestroyed;
            // The award comes before the drop because the drop takes the score.
            const u32 score = target_award_score(&r->target, carrier ? 600 : 300);
            item_drop_world(position_of(*r), e.parameter, i32(score));
            target_release_locks(&r->target);
            return change_state(*r, enemy_script_flyer_state_explode);
        }
    }
    model_parts_flash(&r->flash_state, &r->model, lock_hit, carrier ? kCarrierClut : kFlashClut, kFlashParts);
    if (lock_hit) clut_level_set(&r->clut_level, r->target.hit_points, kMaxHitPoints);
    clut_level_apply(&r->clut_level, &r->model, g_packet_buffer_index);
    return 0;
}

i32 enemy_script_flyer_bounds_check(ScriptFlyerRecord* r) {
    if (target_in_bounds(r->target, kBounds)) return 0;
    target_release_locks(&r->target);
    return change_state(*r, enemy_script_flyer_state_escape);
}

i32 enemy_script_flyer_state_explode(void* record) {
    ScriptFlyerRecord& r = rec(record);
    if (first_frame(r)) {
        if (!(r.flags & kFlyerTrailEnding)) r.trail_state = flyer_trail_dissolve_start;
        r.hold = 0;
    }
    // hold, reset on entry, serves here as a frame count: 0 marks the frame of the effects, and
    // the test below needs at least six runs even if the trail is done sooner.
    const u16 c = r.hold++;
    if (c == 0 && (r.flags & kFlyerDestroyed)) {
        spawn_destruction_effect(&r.target, kDestructionEffect, position_of(r), velocity_of(r), 3276, 0);
        spawn_sprite_effect_moving(position_of(r), velocity_of(r), 16, debris_of(kDebris, r.header.parameter), 0);
    }
    ++r.frame_counter;
    flyer_trail_substate_run(&r);
    if (!r.trail_state && r.hold > 5) change_state(r, enemy_script_flyer_end);
    return 0;
}

i32 enemy_script_flyer_state_escape(void* record) {
    ScriptFlyerRecord& r = rec(record);
    if (first_frame(r) && !(r.flags & kFlyerTrailEnding)) r.trail_state = flyer_trail_fade_start;
    ++r.frame_counter;
    flyer_trail_substate_run(&r);
    if (!r.trail_state) {
        // The escape is reported only once the trail has finished, not when the bounds were
        // crossed.
        enemy_escaped(&r.header);
        change_state(r, enemy_script_flyer_end);
    }
    return 0;
}

i32 enemy_script_flyer_end(void* record) {
    ScriptFlyerRecord& r = rec(record);
    // Takes two runs: the first only releases the locks, the second frees the memory and clears
    // the state.
    if (first_frame(r)) {
        target_release_locks(&r.target);
        return 0;
    }
    flyer_trail_free(&r);
    model_instances_free(&r.model, 1);
    r.header.state = nullptr;
    return 0;
}

// ---- Formation spawner ----------------------------------------------------------------------------

namespace {
constexpr FormationRow formation_row(u32 parameter) {
    return {.time = 0, .heap = 0, .type_id = i16(kind_type_id(kScriptFlyerRows[kScriptFlyerStage3])), .y = 0,
            .parameter = parameter};
}
constexpr FormationRow kFormationEnd{.time = -1, .heap = 0, .type_id = 0, .y = 0, .parameter = 0};
}  // namespace

// The low six bits are the path row: 0x1311 gives 17 and 0x619 gives 25, so the first formation
// flies the swoops and the second the lines of rows 25 to 32.
const FormationRow g_flyer_formations[kFormations][kFormationRows] = {
    {formation_row(0x1311), formation_row(0x1412), formation_row(0x1513), formation_row(0x1514),
     formation_row(0x1315), formation_row(0x1416), formation_row(0x1517), formation_row(0x1518), kFormationEnd},
    {formation_row(0x619), formation_row(0x71A), formation_row(0x81B), formation_row(0x91C), formation_row(0xA1D),
     formation_row(0xB1E), formation_row(0xC1F), formation_row(0xD20), kFormationEnd},
};

i32 enemy_formation_init(void* record, ScriptFlyerCopy) {
    auto& f = *static_cast<FormationSpawnerRecord*>(record);
    f.index = f.clock = 0;
    // Only two formations are stored: any other ends the spawner unheard.
    if ((f.header.parameter & 15) >= u32(kFormations)) {
        f.header.state = nullptr;
        return 0;
    }
    f.header.state = enemy_formation_run;
    return 1;
}

i32 enemy_formation_run(void* record) {
    auto& f = *static_cast<FormationSpawnerRecord*>(record);
    EnemyRecord& e = f.header;
    const FormationRow* rows = g_flyer_formations[e.parameter & 15];
    // Rows must be in order of time: one earlier than the clock never matches, and the spawner
    // would wait on it for ever. Equal times go out in the same frame.
    while (f.index < kFormationRows && rows[f.index].time == f.clock) {
        const FormationRow& row = rows[f.index];
        e.position[1] = row.y;
        u32 parameter = row.parameter;
        // Only the first child takes the spawner's item bits, so a formation passes them on once.
        if (f.index == 0) parameter |= e.parameter & kItemBitsMask;
        EnemyRecord* child = spawn_enemy_at(u32(row.type_id), reinterpret_cast<LongVector*>(e.position), parameter, row.heap);
        // A failed spawn is not retried: the index moves on either way.
        if (child) enemy_group_add(e.group_id, child);
        ++f.index;
    }
    if (f.index >= kFormationRows || rows[f.index].time < 0) {
        // Reached in the same run that issues the last member, since the end row's -1 is seen
        // right after the loop.
        enemy_group_count_issued(e.group_id);
        e.state = nullptr;
    } else {
        ++f.clock;
    }
    return 0;
}
