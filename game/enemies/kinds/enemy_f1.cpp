/*
 * Flies a small fighter through a chain of flight states that share one record. Init decodes the
 * spawn parameter, places the fighter and picks the sweep, side or dive state, which are thin
 * wrappers round first_pass. At frame 300 return_to_formation moves it to its slot's fixed point
 * and hands over to brake or glide, which lead to volley and then leave. Each state tests for a
 * hit first and moves and draws last; a change to the next flight state returns 1 without moving
 * and restarts the timer, because the next state counts from zero.
 */
#include "game/enemies/kinds/enemy_f1.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

namespace {

// By variant.
constexpr u32 kCarrierPairs[2][2] = {{clut_pair(0x413B, 0x41BB), 0}, {clut_pair(0x4234, 0x42B4), 0}};
constexpr i16 kModelFiles[2] = {12, 175};
// By variant x 2 + carrier.
constexpr u16 kFlashCluts[4] = {0x413B, 0x41BB, 0x4234, 0x42B4};
constexpr u32 kDebris[4] = {debris_rgb(0x70, 0xB0, 0x80), debris_rgb(0xD8, 0x58, 0x40),
                            debris_rgb(0xF0, 0xD0, 0x00), debris_rgb(0xC8, 0x30, 0x20)};
constexpr i8 kFlashParts[] = {0, -1};

// By slot (the pattern-3/4 turn by 7 - slot).
constexpr i32 kStartX0[8] = {-32768, 32768, -24576, 24576, -16384, 16384, -8192, 8192};
// Patterns 1 and 2 start in a column, 6144 apart from slot to slot.
constexpr i32 kStartY12[8] = {69632, 63488, 57344, 51200, 45056, 38912, 32768, 26624};
constexpr i32 kStartX34[8] = {57344, 40960, 24576, 8192, -8192, -24576, -40960, -57344};
constexpr i16 kTurn0[8] = {36, -36, 80, -80, 16, -16, 64, -64};
constexpr i16 kTurn12[8] = {-30, -27, -24, -20, -16, -12, -8, -4};
constexpr i16 kTurn34[8] = {120, 112, 104, 96, 88, 80, 72, 64};
// The x values are relative to the camera's follow value, which return_to_formation adds.
constexpr i32 kReturn0[8][2] = {{-104000, 90000}, {104000, 90000}, {-90000, 32000}, {90000, 32000},
                                {-54000, 113000}, {54000, 113000}, {-72000, 34000}, {72000, 34000}};
constexpr i16 kReturnHeading0[8] = {-6144, -26624, -3072, -29696, -12288, -20480, -4096, -28672};
constexpr i32 kReturnSpeed0[8] = {1536, 1536, 1024, 1024, 1152, 1152, 640, 640};
constexpr i32 kReturn14[8][2] = {{-93000, 58000},  {-96200, 51000},  {-98000, 42000},  {-99800, 31000},
                                 {-102000, 21500}, {-103300, 11000}, {-104600, 600},   {-104400, -10000}};
constexpr i16 kReturnHeading14[8] = {-5120, -4864, -4608, -4352, -4096, -3584, -3072, -2560};
constexpr i32 kReturnSpeed14[8] = {2432, 2176, 1984, 1824, 1680, 1600, 1536, 1488};
// Fans the formation out: it is added to the heading target of 16384, so slot 7 aims at 23552, or
// at 9216 when mirrored.
constexpr i32 kHeadingOffset14[8] = {0, 1024, 2048, 3072, 4096, 5120, 6144, 7168};
constexpr LongVector kFlamePoint{-144, 0, 0};
constexpr LongVector kTrailPoints[2] = {{-80, 76, 16}, {-80, -76, 16}};

constexpr u32 kMaxPattern = 9;
constexpr u32 kMaxVariant = 1;
// Also the timer value that patterns 5-9 start with, so their first state call goes straight to
// the return.
constexpr i16 kReturnFrame = 300;
// The last limit is the largest i16, so in practice only the other three edges can hide a fighter.
constexpr ScreenBounds kHideBounds{-184, 184, -132, 0x7FFF};

F1Record& rec(void* record) { return *static_cast<F1Record*>(record); }
u16& bank(F1Record& f) { return f.header.angles[0]; }
u16& course(F1Record& f) { return f.header.angles[2]; }
// Index into kFlashCluts and kDebris: a carrier of variant 1 gives 1 x 2 + 1 = 3.
u32 look(const F1Record& f) { return f.variant * 2u + (is_item_carrier(f.header.parameter) ? 1 : 0); }

// Sixteen angle units per unit of velocity, held to 6144 either way: 100 gives 1600, and 384
// already reaches the limit.
u16 bank_toward(i32 v) { return u16(std::clamp<i32>(i16(v * 16), -6144, 6144)); }

void step_roll(F1Record& f, i32 velocity_term) {
    f.roll.target = bank_toward(velocity_term);
    approach_angle(&f.roll);
    bank(f) = f.roll.current;
}

// Moves first, so the matrix and the engine effects use this frame's position. A hidden fighter is
// still submitted but not drawn.
void move_draw(F1Record& f) {
    EnemyRecord& e = f.header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    const KindParts k = kind_parts(f);
    kind_submit(k);
    Matrix m{};
    kind_matrix(e, &m);
    if (!f.hidden) kind_draw(k, m, -128);
    if (e.state != enemy_f1_state_leave) return;
    // The leave's engine: trails of variant 1, variant 0's flame.
    auto at = [&](const LongVector& model_point, LongVector* out) {
        // The matrix only turns the model point; times 32 brings it from geometry units to world
        // units before the position is added.
        apply_matrix_long(&m, &model_point, out);
        for (int i = 0; i < 3; ++i) (&out->x)[i] = e.position[i] + (&out->x)[i] * 32;
    };
    // One sprite from each trail point every fourth frame, sent along the model's negative x axis
    // as it is turned now.
    if (f.variant == 1 && f.timer % 4 == 0) {
        const LongVector back{-512, 0, 0};
        LongVector d{};
        apply_matrix_long(&m, &back, &d);
        for (const LongVector& t : kTrailPoints) {
            LongVector p{};
            at(t, &p);
            spawn_effect_at(kEffectSmallSprite5, &p, &d, 1536, -32);
        }
    } else if (f.variant == 0 && f.exhaust.slot > 0) {
        LongVector p{};
        at(kFlamePoint, &p);
        Matrix turn{}, flame{};
        rot_matrix_y(2048, &turn);
        multiply_matrix(&m, &turn, &flame);
        explosion_set_params(&p, &flame, 0, -128, &f.exhaust);
    }
}

// The jump back to the formation point once the first pass has had its 300
// frames; patterns 5-9 start there.
i32 return_to_formation(F1Record& f) {
    EnemyRecord& e = f.header;
    const u32 s = f.slot % kF1Slots;
    // The pattern is already reduced to 0-4 here, so patterns 7 and 8 are mirrored too.
    const bool mirrored = f.pattern == 2 || f.pattern == 3;
    const i32 (&point)[2] = f.pattern == 0 ? kReturn0[s] : kReturn14[s];
    e.position[0] = (mirrored ? -point[0] : point[0]) + g_camera_state.follow_value;
    e.position[1] = point[1];
    e.position[2] = 0;
    bank(f) = 0;
    u16 h = 0;
    if (f.pattern == 0) h = u16(kReturnHeading0[s]);
    else if (mirrored) h = u16(32768 - kReturnHeading14[s]);
    else h = u16(kReturnHeading14[s]);
    f.heading.current = h;
    if (f.pattern != 0) f.heading.target = u16(f.heading.target + (mirrored ? -1 : 1) * kHeadingOffset14[s]);
    velocity_along(e.velocity, h, f.pattern == 0 ? kReturnSpeed0[s] : kReturnSpeed14[s]);
    // From here the velocity lives on by itself through brake and glide. Zero is the speed from
    // which leave accelerates.
    f.speed = 0;
    f.hidden = 0;
    // Comes back banked to the other side at twice the angle, 1000 turning into -2000, and rolls
    // on from there. The roll is still 0 for patterns 6-9, which never flew a first pass.
    if (f.pattern != 0) f.roll.current = u16(-2 * i16(f.roll.current));
    f.timer = 0;
    e.state = f.pattern == 0 ? enemy_f1_state_brake : enemy_f1_state_glide;
    return 1;
}

// The first pass's frame: turn by the slot's rate, bank with the velocity,
// hide once off screen after 180 frames.
i32 first_pass(F1Record& f, i32 turn, bool bank_by_x, bool negate_bank) {
    // The hit test comes before the frame test, so the return happens only if it passes.
    if (!kind_hit_check<kF1Tail>(f)) return kind_start_explode<kF1Tail>(f);
    if (f.timer >= kReturnFrame) return return_to_formation(f);
    EnemyRecord& e = f.header;
    if (!f.hidden) {
        course(f) = u16(course(f) + turn);
        velocity_along(e.velocity, course(f), f.speed);
        const i32 v = bank_by_x ? e.velocity[0] : e.velocity[1];
        step_roll(f, negate_bank ? -v : v);
        // The delay lets a fighter that starts outside the bounds fly in before it can be hidden.
        // Once hidden it stands still while the timer runs on to 300.
        if (f.timer > 180 && !enemy_f1_hide_check(&f)) {
            f.hidden = 1;
            e.velocity[0] = e.velocity[1] = 0;
        }
    }
    ++f.timer;
    move_draw(f);
    return 0;
}

// Keeps a quarter of the velocity as a slow drift during the volley and sets the roll target to
// level.
i32 to_volley(F1Record& f) {
    f.header.velocity[0] >>= 2;
    f.header.velocity[1] >>= 2;
    f.roll.target = 0;
    f.timer = 0;
    f.header.state = enemy_f1_state_volley;
    return 1;
}

// Takes a thirty-second off per call, 1536 becoming 1488. The shift rounds down, so a positive
// velocity settles at 31 while a negative one reaches 0.
void slow_down(EnemyRecord& e) {
    e.velocity[0] -= e.velocity[0] >> 5;
    e.velocity[1] -= e.velocity[1] >> 5;
}

// Turns only the model: the course follows the heading target while the velocity keeps its own
// direction, so the fighter drifts with its nose swinging round.
void steer_back(F1Record& f, i32 bank_term) {
    step_roll(f, bank_term);
    approach_angle(&f.heading);
    course(f) = f.heading.current;
}

}  // namespace

const std::array<EnemyKindRows, kF1CopyCount> g_enemy_f1_rows =
    kind_copy_rows<F1Record, GeneratorRecord, 0x10000, kF1Rows, enemy_f1_init, enemy_f1_generator_init>();

// The parameter holds the slot in bits 0-7, the pattern in bits 8-15, the variant in bits 16-19
// and the item bits at the top. 0x00010603 is variant 1, pattern 6, slot 3: it skips the first
// pass and returns as pattern 1.
i32 enemy_f1_init(void* record, F1Copy copy) {
    F1Record& f = rec(record);
    EnemyRecord& e = f.header;
    const u32 p = e.parameter;
    f.copy = u8(copy);
    f.variant = u8((p >> 16) & 0xF);
    f.slot = u16(p & 0xFF);
    const u32 pattern = (p >> 8) & 0xFF;
    // Patterns 1-4 (and 6-9) take the slot mod 8; the sweep's tables of
    // patterns 0 and 5 are read by the slot itself.
    const bool sweep = pattern % 5 == 0;
    if (f.variant > kMaxVariant || pattern > kMaxPattern || (sweep && f.slot >= kF1Slots)) {
        e.state = nullptr;  // out of the tables: ends unseen and uncounted
        return 0;
    }
    const u32* patch = is_item_carrier(p) ? kCarrierPairs[f.variant] : nullptr;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kModelFiles[f.variant], 2));
    const KindParts k = kind_parts(f);
    // On failure the state has not been set and the fighter has not been reported as appeared.
    if (!kind_model_init(k, model, 0, patch)) return 0;
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&f.shape, position, 3584);
    target_init(&f.target, position, kF1HitPoints, 14);
    const i32 pan = g_camera_state.follow_value;
    const u32 s = f.slot % kF1Slots;
    switch (pattern) {
    case 0:
        e.position[0] = pan + kStartX0[s];
        e.position[1] = -40960;
        course(f) = 16384;
        f.speed = 1536;
        break;
    case 1:
    case 2:
        e.position[1] = kStartY12[s];
        e.position[0] = pan + (pattern == 1 ? 0x20000 : -0x20000);
        course(f) = pattern == 1 ? 32768 : 0;
        f.speed = 1792;
        break;
    case 3:
    case 4:
        e.position[0] = pan + (pattern == 3 ? -kStartX34[s] : kStartX34[s]);
        e.position[1] = -40960;
        course(f) = 16384;
        f.speed = 1280;
        break;
    default:  // 5-9: where the spawner put it
        break;
    }
    bank(f) = 0;
    e.angles[1] = 2048;
    e.velocity[2] = 0;
    // Only a zero depth is replaced, so a depth given by the spawner stays for the first pass. The
    // return sets it to 0.
    if (e.position[2] == 0) e.position[2] = -49152;
    f.flash_state = -1;
    clut_level_init(&f.clut_level, kF1HitPoints, kF1HitPoints);
    // Current, target, speed and maximum speed, in that order; the same holds for the heading
    // below.
    f.roll = {0, 0, 0, 128};
    f.heading = {course(f), 16384, 0, 384};
    f.shot_timer = 0;
    // A random spread of ten frames, shortened as the rank rises: 38 to 47 at rank 64, 36 to 45 at
    // rank 128.
    f.shot_interval = i16(library_rand() % 10 - (g_rank >> 5) + 40);
    f.exhaust.slot = -1;
    const bool skip_first_pass = pattern >= 5;
    f.hidden = skip_first_pass ? 1 : 0;
    f.timer = skip_first_pass ? kReturnFrame : 0;
    // The states and the return know patterns 0-4 only; 5-9 are the same five with the first pass
    // left out.
    f.pattern = i16(skip_first_pass ? pattern - 5 : pattern);
    enemy_appeared(&e);
    e.state = f.pattern == 0 ? enemy_f1_state_sweep : f.pattern <= 2 ? enemy_f1_state_side : enemy_f1_state_dive;
    return 0;
}

// Reads the table by the slot without a modulo, which relies on init turning away slots of 8 and
// more for patterns 0 and 5.
i32 enemy_f1_state_sweep(void* record) {
    F1Record& f = rec(record);
    return first_pass(f, kTurn0[f.slot], true, false);
}

// Pattern 2 is pattern 1 seen in a mirror: it starts on the other side with both the turn and the
// bank negated.
i32 enemy_f1_state_side(void* record) {
    F1Record& f = rec(record);
    const bool mirrored = f.pattern == 2;
    const i32 turn = kTurn12[f.slot % kF1Slots];
    return first_pass(f, mirrored ? -turn : turn, false, mirrored);
}

// Slot 0 turns slowest at 64 a frame and slot 7 fastest at 120. Pattern 3 negates the turn because
// its start x values are negated too.
i32 enemy_f1_state_dive(void* record) {
    F1Record& f = rec(record);
    const i32 turn = kTurn34[7 - f.slot % kF1Slots];
    return first_pass(f, f.pattern == 3 ? -turn : turn, false, f.pattern == 4);
}

// Flies 101 frames, the last 51 of them slowing down.
i32 enemy_f1_state_brake(void* record) {
    F1Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF1Tail>(f)) return kind_start_explode<kF1Tail>(f);
    if (f.timer > 100) return to_volley(f);
    if (f.timer >= 50) slow_down(e);
    steer_back(f, -e.velocity[0]);
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f1_state_glide(void* record) {
    F1Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF1Tail>(f)) return kind_start_explode<kF1Tail>(f);
    if (f.timer > 100) return to_volley(f);
    // The pull along y is strongest for slot 0, 16 a frame, and weakest for slot 7, 2 a frame,
    // which spreads the curves of the formation.
    e.velocity[1] += 2 * (8 - f.slot % kF1Slots);
    if (f.timer >= 25) slow_down(e);
    steer_back(f, e.velocity[0]);
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f1_state_volley(void* record) {
    F1Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF1Tail>(f)) return kind_start_explode<kF1Tail>(f);
    if (f.timer >= 60) {
        f.timer = 0;
        // The flame is taken here, one state ahead, because move_draw places it only while the
        // state is leave.
        if (f.variant == 0) spawn_explosion(40, &f.exhaust);  // a failure leaves slot -1
        e.state = enemy_f1_state_leave;
        return 1;
    }
    // Timer 0 occurs once in this state, so there is one volley, and none below rank 64.
    if (f.timer == 0 && g_rank >= 64) {
        auto* position = reinterpret_cast<LongVector*>(e.position);
        AimPoint from{e.position[0], e.position[1], e.position[2], 0};
        const i32 a = aim_at_player(1, &from);
        // Pairs of shots beside the centre one: none at rank 64, one at 384 either side at rank
        // 128, two at 192 and 384 at rank 192. With n = 0 the loop does not run, so 384 / n is not
        // evaluated.
        const i32 n = (g_rank >> 6) - 1;
        const i16 speed = i16((g_rank >> 1) + 384);
        auto shot = [&](i32 angle) {
            // The aim has 4096 steps a turn and the shot's angle 65,536, hence the factor 16.
            const AnglePair pair{u16(angle * 16), 0};
            spawn_shot(0, position, 5, &pair, speed, u16(-128), 0);
        };
        shot(a);
        for (i32 k = 1; k <= n; ++k) {
            shot(a + k * (384 / n));
            shot(a - k * (384 / n));
        }
    }
    f.roll.current = bank(f);
    approach_angle(&f.roll);
    bank(f) = f.roll.current;
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f1_state_leave(void* record) {
    F1Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF1Tail>(f)) return kind_start_explode<kF1Tail>(f);
    if (!kind_bounds_check<kF1Tail>(f)) return 1;
    // The test comes before the step, so the speed ends at 2080 after 65 frames.
    if (f.speed <= 2048) {
        f.speed += 32;
        velocity_along(e.velocity, course(f), f.speed);
    }
    if (f.shot_timer >= f.shot_interval && g_rank >= 64) {
        const AnglePair pair{0, 0};
        spawn_shot(0, reinterpret_cast<LongVector*>(e.position), 3, &pair, 4, 0, 0);
        f.shot_timer = 0;
    }
    // Runs on below rank 64 as well, so a shot may already be due when the rank gets there.
    ++f.shot_timer;
    ++f.timer;
    move_draw(f);
    return 0;
}

KindLook enemy_f1_look(const F1Record& f) {
    return {.base_score = 100, .max_hit_points = kF1HitPoints, .flash_clut = kFlashCluts[look(f)],
            .flash_pairs = nullptr, .flash_parts = kFlashParts, .debris = &kDebris[look(f)]};
}

// Returns 1 while the target is in bounds. Otherwise it drops the locks, so that none stays on a
// fighter about to be hidden.
i32 enemy_f1_hide_check(F1Record* f) {
    if (target_in_bounds(f->target, kHideBounds)) return 1;
    target_release_locks(&f->target);
    return 0;
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f1_generator_init(void* record, F1Copy) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    // The first slot may be above 0, and the children must fit in the slots after it: a start at 5
    // leaves room for three.
    generator_setup(&g, 0xF, kFirstSlotFromParameter);
    // More children than slots left: nothing spawned, nothing reported.
    generator_begin(g.header, g.remaining <= kF1Slots - g.index, enemy_f1_generator_run);
    return 0;
}

i32 enemy_f1_generator_run(void* record) {
    auto& g = *static_cast<GeneratorRecord*>(record);
    if (!generator_turn(&g)) return 0;
    const u32 p = g.header.parameter;
    // Packed the way enemy_f1_init unpacks it: slot 3, pattern 2, variant 1 gives 0x00010203. The
    // variant comes from bits 20-23 of the generator's own parameter.
    u32 child = u32(g.index) | u32(g.pattern) << 8 | ((p >> 20) & 0xF) << 16;
    // Only the last child gets the item bits, so a formation has at most one carrier.
    if (g.remaining == 1) child |= p & kItemBitsMask;
    generator_spawn(&g, stage_type_id(kF1EnemyRow), child);
    return 0;
}
