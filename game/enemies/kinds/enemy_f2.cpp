/*
 * Flies one kind of enemy and runs the generator that releases groups of it. Bits 24 to 27 of the
 * spawn parameter choose a free chase (mode 0: approach, chase, leave) or one of two step scripts
 * that enter and then attack. A flying state first reads hits on the shape and target submitted
 * earlier, then steers, then calls enemy_f2_move_draw, which draws and submits both again. Going
 * off screen or falling below zero hit points leads through the escaped or explode state to
 * enemy_f2_state_end, which hands the record to the model-freeing end state.
 */
#include "game/enemies/kinds/enemy_f2.h"

#include <climits>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/motion.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

// Start points (playfield), by index.
constexpr i16 kStartPoints[kF2StartPoints][2] = {{-198, -80}, {-198, -120}, {-128, -130}, {0, -130}, {128, -130},
                                                 {198, -120},  {198, -80},   {-198, -60},  {198, -60}};
// Rows of start-point indexes for pattern 14 in mode 0.
constexpr u32 kOrderLength = 7;
// Each row holds the start points 0 to 6 once, so a group of up to seven never repeats a point; a
// larger group starts the row again. Points 7 and 8 are not reached this way.
constexpr u8 kOrder[3][kOrderLength] = {{0, 6, 5, 1, 4, 2, 3}, {6, 0, 2, 4, 1, 3, 5}, {0, 6, 3, 2, 4, 1, 5}};
// The chase speed's base, by rank index.
constexpr i16 kChase[16] = {-192, -128, -64, 0, 0, 128, 128, 256, 256, 256, 384, 384, 384, 512, 512, 512};
constexpr u32 kDebris[2] = {debris_rgb(200, 96, 128), debris_rgb(248, 104, 104)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, -1};
constexpr i16 kBoundX = 208, kBoundY = 150, kLowBand = 130;
constexpr u8 kSideLeft = 0, kSideAway = 15;

F2Record& rec(void* record) { return *static_cast<F2Record*>(record); }
u16& roll(F2Record& f) { return f.header.angles[0]; }
u16& heading(F2Record& f) { return f.header.angles[2]; }
u32 mode_of(u32 parameter) { return (parameter >> 24) & 0xF; }
// The cast relies on the cursor being the one embedded at the start of the record's F2Script; a
// cursor held anywhere else would give wrong locals.
F2StepLocals& locals(StepScriptCursor* cursor) { return reinterpret_cast<F2Script*>(cursor)->locals; }
LongVector* position_of(F2Record& f) { return reinterpret_cast<LongVector*>(f.header.position); }

// The state's first run: true once, with the entry flag set.
bool entering(F2Record& f) {
    // Works as a pair with change_state, which clears the flag so that the next state runs its own
    // setup. Code that assigns header.state directly skips the clearing, which suits the explode,
    // escaped and end states because they never call this.
    if (f.flags & kF2EntryDone) return false;
    f.flags |= kF2EntryDone;
    return true;
}
i32 change_state(F2Record& f, ObjectState* next) {
    f.flags &= ~kF2EntryDone;
    f.header.state = next;
    return 1;
}

// The playfield point (x, y) on the plane, in world units.
bool plane_point(i16 x, i16 y, i32 out[3]) {
    // On failure the point has not been converted to world units, so callers must test the result
    // before using it.
    if (!screen_point_to_playfield(x, y, 0, g_camera_state.eye_offset_x_gu, out)) return false;
    geometry_to_world_units(out);
    return true;
}

// Scripts keep numbers in the same 32-bit words as step functions. A step must read exactly its
// own operands: one too few or too many and the following word would be taken for the wrong thing.
i32 read_operand(StepScriptCursor* cursor) {
    const i32 v = i32(cursor->script->addr);
    cursor->script = cursor->script.get() + 1;
    return v;
}

// The side of a script's entry: true for the right.
bool enters_right(const F2Record& f) {
    // Side 0 is left, and 15 picks the side away from player 1: a player at x = 0 or further left
    // brings it in from the right. Other nonzero values mean right.
    const u32 side = f.header.parameter & 0xF;
    if (side == kSideLeft) return false;
    if (side == kSideAway) return g_players[0].x <= 0;
    return true;
}

// The arc tangent counts 4096 to a turn; times 16 it becomes 65536 to a turn, so a u16 wraps
// exactly at a full circle.
u16 angle_to(const F2Record& f, const PlayerRecord& p) {
    return u16(fixed_atan2(p.y - f.header.position[1], p.x - f.header.position[0]) * 16);
}

// The two scripts (entry 0 holds none).
using Word = Fn32<StepFunction>;
Word op(i32 v) { return Word::from_word(u32(v)); }
// The setup step takes one operand (speed), the entry step three (cruise speed and the two rank
// ends of its duration), the attack step three (tracking time and the two rank ends of the first
// shot delay). The null word closes the script.
const Word kScript1[] = {enemy_f2_step_setup, op(896),     enemy_f2_step_enter_side, op(896), op(40), op(24),
                         enemy_f2_step_attack, op(300),    op(60),                   op(30),  nullptr};
const Word kScript2[] = {enemy_f2_step_setup, op(512),     enemy_f2_step_enter_low, op(384), op(60), op(40),
                         enemy_f2_step_attack, op(180),    op(90),                  op(90),  nullptr};
// Indexed by mode, so its length must stay kF2Modes; enemy_f2_init rejects larger modes before
// this table is read.
const Word* const kScripts[kF2Modes] = {nullptr, kScript1, kScript2};

}  // namespace

const std::array<EnemyKindRows, kF2CopyCount> g_enemy_f2_rows =
    kind_copy_rows<F2Record, F2GeneratorRecord, 0x10000, kF2Rows, enemy_f2_init, enemy_f2_generator_init>();

// Eases an angle along the shorter way round, because the difference is wrapped to a signed 16-bit
// value: from 0xFF00 to 0x0100 it is 512, not -65024. With a limit of 128 that gives a step of 64
// and a result of 0xFF40. The signed step is also stored in out when out is not null.
u16 angle_ease_toward(u16 current, u16 target, u16 limit, i16* out) {
    const i32 d = i16(u16(target - current));
    i32 step = 0;
    if (d != 0) {
        const i32 m = std::abs(d);
        // Differences of eight limits or more move by the full limit; below that the step is an
        // eighth of the difference, which slows the turn as it nears the target. With a limit of
        // 128, 2000 gives 128 and 800 gives 100.
        if (m >= 8 * limit) step = limit;
        else if (m > limit / 256) step = m * limit / (8 * limit);
        else step = limit / 256;
        // Keeps the minimum step from passing the target, for instance a step of 8 when only 3
        // remain.
        step = std::min(step, m);
        if (d < 0) step = -step;
    }
    if (out) *out = i16(step);
    return u16(current + step);
}

// ---- Init ----------------------------------------------------------------------------------------

i32 enemy_f2_init(void* record, F2Copy copy) {
    F2Record& f = rec(record);
    EnemyRecord& e = f.header;
    const u32 p = e.parameter;
    const u32 mode = mode_of(p), index = p & 0xF;
    f.copy = u8(copy);
    // Both values index fixed tables later (kScripts and kStartPoints), so they are checked before
    // anything is built. Scripted modes may carry a larger index, such as side 15, since their
    // entry step does not use the start-point table.
    if (mode >= kF2Modes || (mode == 0 && index >= kF2StartPoints)) {
        e.state = nullptr;  // out of the kind's tables: ends unseen and uncounted
        return 0;
    }
    const F2Row& row = kF2Rows[copy];
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_models_build(&e, &f.model, 1, model)) return 0;
    f.flags = 0;
    e.angles[0] = e.angles[1] = e.angles[2] = 0;
    f.turn_rate = 0;
    // A side of the scripts past the table: the entry step places it.
    if (e.position[0] == 0 && e.position[1] == 0 && e.position[2] == 0 && index < kF2StartPoints) {
        i32 at[3] = {};
        if (!plane_point(kStartPoints[index][0], kStartPoints[index][1], at)) {
            // The model is already built here, and with a null state this record will not reach
            // enemy_f2_state_end, so it has to be freed on the spot.
            model_instances_free(&f.model, 1);
            e.state = nullptr;
            return 0;
        }
        e.position[0] = at[0];
        e.position[1] = at[1];
        e.position[2] = 0;
    }
    f.base_speed = f.chase_speed = 0;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    shape_init_sphere(&f.shape, position_of(f), 3200);
    target_init(&f.target, position_of(f), kF2HitPoints, 16);
    // Places the target far outside the screen limits until target_update first runs, so code
    // testing screen_x or screen_y does not take an unset position for a visible one.
    f.target.screen_x = f.target.screen_y = 9999;
    f.flash_state = -1;
    clut_level_init(&f.clut_level, kF2HitPoints, kF2HitPoints);
    f.model.node = &f.node;
    if (is_item_carrier(p)) {
        const u32 pairs[2] = {clut_pair(row.clut, row.carrier_clut), 0};
        model_patch_clut(&f.model, pairs, 0);
        model_patch_clut(&f.model, pairs, 1);
    }
    f.timer = 0;
    e.state = mode != 0 ? enemy_f2_state_scripted : enemy_f2_state_approach;
    return 0;
}

// ---- Mode 0 ----------------------------------------------------------------------------------------

i32 enemy_f2_state_approach(void* record) {
    F2Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (entering(f)) {
        f.base_speed = 10240;
        f.chase_speed = 5120;
        i32 aim[3] = {};
        // Aims at the screen point (0, -35). If that has no playfield point, the enemy goes to its
        // end state before enemy_appeared has been called.
        if (!screen_point_to_playfield(0, -35, 0, g_camera_state.eye_offset_x_gu, aim)) {
            return change_state(f, enemy_f2_state_end);
        }
        // Positions are in world units, 32 to a playfield unit, so they are shifted down by 5 to
        // match the aim point.
        const i32 dx = aim[0] - (e.position[0] >> 5), dy = aim[1] - (e.position[1] >> 5);
        heading(f) = u16(fixed_atan2(dy, dx) * 16);
        // The squares are summed in 64 bits and capped, since a distance beyond about 46340 units
        // would overflow the 32-bit argument of the square root.
        const i64 d2 = i64(dx) * dx + i64(dy) * dy;
        const i32 distance = fixed_sqrt(i32(std::min<i64>(d2, INT_MAX)));
        // The lower clamp of 1 keeps the division for decel below valid when the enemy starts on
        // its aim point; the upper one keeps the time within 16 bits.
        f.timer = i16(std::clamp<i64>(i64(distance) * 16 / ((f.base_speed + f.chase_speed) / 16), 1, SHRT_MAX));
        // Spreads a loss of 6144 over the approach, taking base_speed from 10240 down to about the
        // 4096 the chase sets. With a timer of 20 the change is -307 per run, and after 19 runs
        // the speed is 4407.
        f.decel = i16(-6144 / f.timer);
        // Clamped because it indexes the 16 entries of kChase.
        f.rank_index = i16(std::clamp(rank_lerp(0, 15), 0, 15));
        f.shots_left = i16(rank_lerp_split(0, 0, 0, 4));
        f.shot_interval = i16(library_rand() * 20 / 32768 + rank_lerp(40, 70));
        f.target_player = &g_players[0];
        // The random term is 0 to 49, so the first shot waits 25 to 74 counts. They are counted in
        // the chase, and only while the enemy is on screen.
        f.shot_timer = i16(library_rand() * 50 / 32768 + 25);
        enemy_appeared(&e);
    }
    // Comes before any movement: a return of 1 means the state has already been changed to
    // explode, so this run must not steer or draw.
    if (enemy_f2_hit_check(&f)) return 1;
    if (--f.timer > 0) {
        f.base_speed = i16(f.base_speed + f.decel);
        enemy_f2_move_draw(&f);
        return 0;
    }
    return change_state(f, enemy_f2_state_chase);
}

i32 enemy_f2_state_chase(void* record) {
    F2Record& f = rec(record);
    if (entering(f)) {
        f.timer = 300;
        f.base_speed = 4096;
    }
    // The bounds check has to come before the test below and enemy_f2_shoot, as it sets the
    // kF2SeenLow and kF2OnScreen flags they read.
    if (enemy_f2_hit_check(&f)) return 1;
    if (enemy_f2_bounds_check(&f)) return 1;
    // The chase ends after 300 steered runs, when the target player is no longer active, or once
    // the enemy has been seen in the low band of the screen.
    if (--f.timer >= 0 && f.target_player->active == 1 && !(f.flags & kF2SeenLow)) {
        enemy_f2_steer(&f);
        enemy_f2_shoot(&f);
        enemy_f2_move_draw(&f);
        return 0;
    }
    return change_state(f, enemy_f2_state_leave);
}

// Turns toward the player and trades speed for aim. Pointing within 5120 (about 28 degrees) of the
// player, it gains 64 per run up to base + 7680; otherwise it drops by 64 down to base + 5120. At
// rank index 15 the base is 512, so the limits are 8192 and 5632.
void enemy_f2_steer(F2Record* f) {
    const PlayerRecord& p = *f->target_player;
    const u16 wanted = angle_to(*f, p);
    heading(*f) = u16(approach_value_limited(i16(heading(*f)), i16(wanted), &f->turn_rate, 0xF0100));
    const i32 difference = i16(u16(heading(*f) - wanted));
    const i32 base = kChase[f->rank_index];
    if (std::abs(difference) < 5120) {
        if (f->chase_speed < base + 7680) f->chase_speed = i16(std::min(f->chase_speed + 64, base + 7680));
    } else if (f->chase_speed > base + 5120) {
        f->chase_speed = i16(std::max(f->chase_speed - 64, base + 5120));
    }
    i32 wanted_roll = 0;
    // Banks against the turn by 7168, about 39 degrees, once the turn rate passes 192 either way;
    // gentler turns level the wings.
    if (std::abs(f->turn_rate) > 192) wanted_roll = f->turn_rate > 0 ? -7168 : 7168;
    roll(*f) = angle_ease_toward(roll(*f), u16(wanted_roll), 128, nullptr);
}

void enemy_f2_shoot(F2Record* f) {
    if (f->shots_left <= 0 || !(f->flags & kF2OnScreen)) return;
    // The timer is only reached with shots left and the enemy on screen, so it stands still
    // otherwise. A value of 25 fires on the 26th such run.
    if (--f->shot_timer >= 0) return;
    --f->shots_left;
    const AnglePair a{1, 0};
    spawn_shot(kShotSpinningBullet, position_of(*f), 1, &a, 4, u16(-20), 0);
    f->shot_timer = i16(library_rand() * 10 / 32768 + f->shot_interval);
}

i32 enemy_f2_state_leave(void* record) {
    F2Record& f = rec(record);
    entering(f);
    if (enemy_f2_hit_check(&f)) return 1;
    if (enemy_f2_bounds_check(&f)) return 1;
    // Gains 16 per run until it reaches 16384; chase_speed stays as the chase left it and is still
    // added in enemy_f2_move_draw.
    if (f.base_speed < 16384) f.base_speed = i16(f.base_speed + 16);
    const i16 r = i16(roll(f));
    // Levels the roll by 128 per run and snaps to zero inside the last 128, so it does not swing
    // past level and back.
    roll(f) = std::abs(r) <= 128 ? 0 : u16(r > 0 ? r - 128 : r + 128);
    // Sheds a 64th of the turn rate per run, so 640 becomes 630 and the path straightens gradually
    // instead of kinking.
    f.turn_rate = i16(f.turn_rate - (f.turn_rate >> 6));
    heading(f) = u16(heading(f) + f.turn_rate);
    enemy_f2_move_draw(&f);
    return 0;
}

// ---- Modes 1 and 2 ---------------------------------------------------------------------------------

i32 enemy_f2_state_scripted(void* record) {
    F2Record& f = rec(record);
    if (entering(f)) {
        f.target_player = &g_players[0];
        step_script_init(&f.script.cursor, const_cast<Fn32<StepFunction>*>(kScripts[mode_of(f.header.parameter)]));
        enemy_appeared(&f.header);
        f.timer = 0;
    }
    if (enemy_f2_hit_check(&f)) return 1;
    // Bounds are ignored for the first 120 runs because the low entry starts beyond the screen
    // limits and would count as an escape at once.
    if (f.timer > 120 && enemy_f2_bounds_check(&f)) return 1;
    if (step_script_run(&f.script.cursor, &f)) return change_state(f, enemy_f2_state_end);  // no escape counted
    enemy_f2_move_draw(&f);
    ++f.timer;
    return 0;
}

i32 enemy_f2_step_setup(StepScriptCursor* cursor, void* record) {
    F2Record& f = rec(record);
    F2StepLocals& l = locals(cursor);
    const i32 speed = read_operand(cursor);
    l.step_turn_rate = l.step_roll_rate = 0;
    // Speed is kept in sixteenths so that the small changes in enemy_f2_step_move are not lost to
    // rounding; 896 is stored as 14336.
    l.speed = speed * 16;
    const i32 shots = (f.header.parameter >> 16) & 0xF;
    // Bits 16 to 19 set the number of shots: 15 means none, 0 lets the rank choose from 1 to 4,
    // and other values are the count itself.
    l.step_shots_left = i16(shots == 15 ? 0 : shots == 0 ? rank_lerp(1, 4) : shots);
    cursor->step = nullptr;
    return 0;
}

namespace {

// The entry steps' common frame: the step ends when its time is up.
i32 entry_frame(StepScriptCursor* cursor, F2Record& f) {
    F2StepLocals& l = locals(cursor);
    // The run that brings the timer to zero ends the step without turning or moving, so a time of
    // 40 gives 39 moving runs.
    if (--l.step_timer <= 0) {
        cursor->step = nullptr;
        return 0;
    }
    enemy_f2_step_turn(cursor, &f);
    enemy_f2_step_move(cursor, &f, l.cruise);
    return 0;
}

}  // namespace

i32 enemy_f2_step_enter_side(StepScriptCursor* cursor, void* record) {
    F2Record& f = rec(record);
    F2StepLocals& l = locals(cursor);
    // Bit 0 marks the step as set up. Without it the operands would be read again on the next run,
    // and the script pointer would move on into the following step.
    if (!(cursor->flags & 1)) {
        cursor->flags |= 1;
        const bool right = enters_right(f);
        i32 at[3] = {};
        if (plane_point(right ? 198 : -198, -80, at))
            for (int i = 0; i < 3; ++i) f.header.position[i] = at[i];
        // 0x8000 is half a turn, so an enemy from the right flies left and one from the left flies
        // right. Setting heading to the same value starts it without a turn.
        l.aim_heading = right ? 0x8000 : 0;
        l.heading = l.aim_heading;
        l.cruise = i16(read_operand(cursor));
        const i32 low = read_operand(cursor), high = read_operand(cursor);
        l.step_timer = i16(rank_lerp(low, high));
    }
    return entry_frame(cursor, f);
}

i32 enemy_f2_step_enter_low(StepScriptCursor* cursor, void* record) {
    F2Record& f = rec(record);
    F2StepLocals& l = locals(cursor);
    if (!(cursor->flags & 1)) {
        cursor->flags |= 1;
        l.cruise = i16(read_operand(cursor));
        // 8192 world units is 256 playfield units, past the lower edge. It is set before x because
        // x is unprojected for that same height of 256.
        f.header.position[1] = 8192;
        const bool right = enters_right(f);
        f.header.position[0] = playfield_unproject_x(right ? 192 : -192, 256, 0, g_camera_state.eye_offset_x_gu) * 32;
        // These are about 205 and 335 degrees. Both have a negative sine, so the enemy climbs
        // inward at roughly 25 degrees from whichever side it starts.
        l.aim_heading = right ? 0x91C7 : 0xEE39;
        l.heading = l.aim_heading;
        const i32 low = read_operand(cursor), high = read_operand(cursor);
        l.step_timer = i16(rank_lerp(low, high));
    }
    return entry_frame(cursor, f);
}

i32 enemy_f2_step_attack(StepScriptCursor* cursor, void* record) {
    F2Record& f = rec(record);
    F2StepLocals& l = locals(cursor);
    if (!(cursor->flags & 1)) {
        cursor->flags |= 1;
        // Reads target_player, which enemy_f2_state_scripted sets before it starts the script.
        l.aim_heading = angle_to(f, *f.target_player);
        l.step_timer = i16(read_operand(cursor));
        const i32 low = read_operand(cursor), high = read_operand(cursor);
        l.step_shot_timer = i16(rank_lerp(low, high));
    }
    // The order of the tests matters: the delay counts down only while shots remain and the enemy
    // is above screen height 56, so it holds its shots when low.
    if (l.step_shots_left > 0 && f.target.screen_y < 56 && --l.step_shot_timer <= 0) {
        --l.step_shots_left;
        l.step_shot_timer = i16(rank_lerp(16, 24));
        const AnglePair a{0, 0};
        LongVector at{f.header.position[0], f.header.position[1], f.header.position[2]};
        spawn_shot(kShotMine, &at, 1, &a, i16(rank_lerp(0, 2)), 0, 0xB405);
    }
    // The aim follows the player until the tracking time runs out, then stays fixed, so the enemy
    // settles on its last heading and flies off.
    if (--l.step_timer > 0) l.aim_heading = angle_to(f, *f.target_player);
    enemy_f2_step_turn(cursor, &f);
    const i32 off = std::abs(i32(i16(l.heading)) - i32(i16(l.aim_heading)));
    enemy_f2_step_move(cursor, &f, off > 7281 ? 512 : 896);
    return 0;  // flies on until it leaves the screen or is destroyed
}

void enemy_f2_step_turn(StepScriptCursor* cursor, void* record) {
    F2Record& f = rec(record);
    F2StepLocals& l = locals(cursor);
    l.heading = u16(approach_value_limited(i16(l.heading), i16(l.aim_heading), &l.step_turn_rate, 320));
    heading(f) = l.heading;
    // Banks opposite to the turn in proportion to its rate: a rate of 100 asks for a roll of
    // -3000, about 16 degrees.
    roll(f) = u16(approach_value_limited(i16(roll(f)), i16(l.step_turn_rate * -30), &l.step_roll_rate, 192));
}

// Smooths twice: speed closes a 160th of its gap to the cruise speed, then each velocity component
// closes a 12th of its gap to the heading. From 14336 with a cruise of 512, speed drops by 38 to
// 14298, used as 893; at heading 0 with no velocity, x gains 74. The lag in velocity makes the
// enemy drift outward in turns.
void enemy_f2_step_move(StepScriptCursor* cursor, void* record, i32 cruise) {
    F2Record& f = rec(record);
    F2StepLocals& l = locals(cursor);
    i32* v = f.header.velocity;
    l.speed += (cruise * 16 - l.speed) / 160;
    const i32 speed = l.speed >> 4;
    const SinCos& sc = g_sincos_table[(l.heading >> 4) & 0xFFF];
    v[0] += (sc.cos * speed / 4096 - v[0]) / 12;
    v[1] += (sc.sin * speed / 4096 - v[1]) / 12;
    for (int i = 0; i < 3; ++i) f.header.position[i] += v[i];
}

// ---- Every mode ----------------------------------------------------------------------------------

void enemy_f2_move_draw(F2Record* f) {
    EnemyRecord& e = f->header;
    Matrix& m = f->node.local;
    // The matrix must be built before the mode 0 branch, which rotates the forward vector with it,
    // while its translation is filled in after the position has moved.
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &m);
    // Only mode 0 moves here; the scripts have already moved the position in enemy_f2_step_move
    // and would otherwise move twice. At the start of the approach the forward speed is (10240 +
    // 5120) >> 4 = 960 world units, or 30 playfield units.
    if (mode_of(e.parameter) == 0) {
        const ShortVector forward{i16((f->base_speed + f->chase_speed) >> 4), 0, 0, 0};
        LongVector v{};
        apply_matrix(&m, &forward, &v);
        e.velocity[0] = v.x;
        e.velocity[1] = v.y;
        e.velocity[2] = v.z;
        for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    }
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    f->node.parent = nullptr;
    coord_set_root(&f->node);
    // Submitted after the move, so collisions are tested at the drawn position; enemy_f2_hit_check
    // reads the results at the start of a later run.
    shape_submit_sphere(&f->shape);
    target_update(&f->target);
    setup_node_play_lit_due(&f->node, &f->model);
    model_draw(&f->model);
}

i32 enemy_f2_bounds_check(F2Record* f) {
    const LockTarget& t = f->target;
    // Judges by the screen position from the last target_update. Inside, edges included, it marks
    // the enemy as on screen and notes for good if it went below 130; outside, it drops the locks,
    // counts the escape and returns 1 so the caller stops.
    if (t.screen_x >= -kBoundX && t.screen_x <= kBoundX && t.screen_y >= -kBoundY && t.screen_y <= kBoundY) {
        f->flags |= kF2OnScreen;
        if (t.screen_y > kLowBand) f->flags |= kF2SeenLow;
        return 0;
    }
    f->flags &= ~kF2OnScreen;
    target_release_locks(&f->target);
    enemy_escaped(&f->header);
    f->header.state = enemy_f2_state_escaped;
    return 1;
}

// Applies lock damage, then shot damage, and returns 1 if either destroys the enemy. It dies only
// below zero: 30 hit points less 30 damage survives. A lock kill returns before the shot part, so
// score, item and kill count are given once even when both hit together.
i32 enemy_f2_hit_check(F2Record* f) {
    EnemyRecord& e = f->header;
    const u8 lock_hit = f->target.frame_flags & kTargetKillerMask;
    const u8 shot_hit = f->shape.result & 3;
    const u32 base = is_item_carrier(e.parameter) ? 200 : 100;
    if (lock_hit) {
        f->target.hit_points -= f->target.damage;
        if (f->target.hit_points < 0) {
            enemy_destroyed_by_lock(&e, f->target.frame_flags, 0x10000);
            // Remembered for enemy_f2_state_explode, which picks a different effect for a lock
            // kill.
            f->flags |= kF2LockKilled;
            const u32 score = target_award_score(&f->target, base);
            item_drop(position_of(*f), e.parameter, i32(score));
            target_release_locks(&f->target);
            e.state = enemy_f2_state_explode;
            return 1;
        }
    }
    if (shot_hit) {
        f->target.hit_points -= f->shape.damage;
        if (f->target.hit_points < 0) {
            const u32 score = shape_award_score(&f->shape, base);
            item_drop(position_of(*f), e.parameter, i32(score));
            enemy_destroyed_by_shot(&e, f->shape.result, 0x10000);
            target_release_locks(&f->target);
            e.state = enemy_f2_state_explode;
            return 1;
        }
    }
    // Reached only by a survivor, so the colour level follows remaining hit points and changes
    // only on a hit; the flash and level are still applied on runs without one.
    if (lock_hit || shot_hit) clut_level_set(&f->clut_level, f->target.hit_points, kF2HitPoints);
    const F2Row& row = kF2Rows[f->copy];
    model_parts_flash(&f->flash_state, &f->model, lock_hit | shot_hit,
                      flash_clut_of(row, e.parameter), kFlashParts);
    clut_level_apply(&f->clut_level, &f->model, g_packet_buffer_index);
    return 0;
}

i32 enemy_f2_state_explode(void* record) {
    F2Record& f = rec(record);
    EnemyRecord& e = f.header;
    auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
    const LongVector at{f.target.x, f.target.y, f.target.z};
    if (f.flags & kF2LockKilled) spawn_destruction_effect_world(&f.target, kEffectExplosionSprite2, &at, velocity, 4096, 0);
    else spawn_effect_at_world(kEffectExplosionSprite1b, &at, velocity, 4096, 0);
    spawn_effect_at_point_moving(position_of(f), velocity, 16, debris_of(kDebris, e.parameter), 0);
    e.state = enemy_f2_state_end;
    return 0;
}

i32 enemy_f2_state_escaped(void* record) {
    rec(record).header.state = enemy_f2_state_end;
    return 1;
}

i32 enemy_f2_state_end(void* record) {
    F2Record& f = rec(record);
    // Releases locks again because some ways here, such as a finished script or a failed aim, have
    // not done so.
    target_release_locks(&f.target);
    f.header.state = object_end_free_models1;
    return 0;
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f2_generator_init(void* record, F2Copy copy) {
    auto& g = *static_cast<F2GeneratorRecord*>(record);
    const u32 p = g.header.parameter;
    g.copy = u8(copy);
    g.remaining = i16(p & 0xF);
    g.pattern = u8((p >> 4) & 0xF);
    if (mode_of(p) != 0) {
        // For the scripts, pattern 15 is resolved to a side here, once, so the whole group enters
        // away from where player 1 stood at this moment.
        if (g.pattern == 14) g.side = kSideLeft;  // the children alternate
        else if (g.pattern == 15) g.side = g_players[0].x > 0 ? 0 : 1;
        else g.side = g.pattern;
    } else if (g.pattern == 14) {
        g.order_row = u8(library_rand() % 3);
    } else {
        g.side = g.pattern;
    }
    g.index = 0;
    g.wait = 0;
    g.header.state = enemy_f2_generator_run;
    return 1;
}

i32 enemy_f2_generator_run(void* record) {
    auto& g = *static_cast<F2GeneratorRecord*>(record);
    const u32 p = g.header.parameter;
    // A wait of 0 passes at once, so the first child appears on the first run. An interval of 30
    // puts children 31 runs apart.
    if (--g.wait >= 0) return 0;
    // The generator ends one interval after its last child, reporting the group as fully issued; a
    // count of 0 does so on the first run.
    if (--g.remaining < 0) {
        enemy_group_count_issued(g.header.group_id);
        g.header.state = nullptr;
        return 0;
    }
    // Passes on the mode, shot count and bits 20 to 23; the low nibble is filled below with a side
    // or start point, and the item bits are held back.
    u32 child = p & 0x0FFF0000;
    if (g.pattern == 14 && mode_of(p) != 0) {
        child |= u32(g.index & 1);
        ++g.index;
    } else if (g.pattern == 14) {
        child |= kOrder[g.order_row][g.index];
        g.index = i16((g.index + 1) % kOrderLength);
    } else {
        child |= g.side;
    }
    // Only the last child carries the item, so a group drops at most one.
    if (g.remaining == 0) child |= p & kItemBitsMask;
    // The zero position makes enemy_f2_init take its place from the start-point table. A failed
    // spawn is not added to the group but still uses up one of the count.
    if (EnemyRecord* c = spawn_enemy_at(kind_type_id(kF2Rows[g.copy]), &g_zero_vector, child, 0))
        enemy_group_add(g.header.group_id, c);
    g.wait = i16((p >> 8) & 0xFF);
    return 0;
}
