/*
 * Flies an enemy that comes in from the side, opens its wings, fires a fixed budget of missiles,
 * closes them and leaves. The wing value links the states to the drawing: at 0 move_draw shows the
 * single closed body, otherwise the open body with two sliding wings. Enter must run first, as it
 * opens the wings and hands the bank angle and its rate to attack, which takes the muzzle from the
 * open body's matrix. The generator gives each child a start point, a side and a pattern.
 */
#include "game/enemies/kinds/enemy_f11.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

namespace {

constexpr u32 kDebris[2] = {debris_rgb(208, 160, 96), debris_rgb(208, 112, 96)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, 1, 2, 3, -1};
constexpr LongVector kMuzzle{-60, 0, -40};  // geometry units in the open body's frame
// Three start sets of four playfield points.
constexpr i16 kStartPoints[(kF11MaxStartSet + 1) * kF11StartPoints][2] = {
    {-192, -48}, {192, -48}, {-256, -24}, {256, -24},  // set 0
    {-192, -32}, {192, -40}, {-256, -24}, {256, -48},  // set 1
    {-192, -40}, {192, -32}, {-256, -48}, {256, -24},  // set 2
};

F11Record& rec(void* record) { return *static_cast<F11Record*>(record); }
u16& bank(F11Record& f) { return f.header.angles[0]; }
u16& course(F11Record& f) { return f.header.angles[2]; }

// Moves, then draws one of two model sets that share the same matrix. The target is submitted only
// while the hit points are not below 0.
void move_draw(F11Record& f) {
    EnemyRecord& e = f.header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    if (f.target.hit_points >= 0) kind_submit(kind_parts_unshaded(f));
    Matrix m{};
    kind_matrix(e, &m);
    if (f.wing == 0) {
        f.nodes[kF11ClosedBody].local = m;
        setup_object_play_depthlit_due_b(&m, &f.models[kF11ClosedBody]);
        model_draw_biased(&f.models[kF11ClosedBody], 0);
        return;
    }
    f.nodes[kF11OpenBody].local = m;
    coord_set_root(&f.nodes[kF11OpenBody]);
    for (int w : {kF11WingA, kF11WingB}) {
        CoordNode& n = f.nodes[w];
        // The local matrix is rewritten each frame, so the node is marked stale to have its world
        // matrix worked out again from the open body.
        n.valid = 0;
        n.local = g_identity_matrix;
        // The wings slide apart along the body's y axis, up to 64 units each way at the full wing
        // value of 32.
        n.local.t[1] = (w == kF11WingA ? -2 : 2) * f.wing;
    }
    // Computed once from the depth in geometry units, so the body and both wings are lit alike.
    const i32 level = depth_light_level(e.position[2] >> 5);
    for (int p : {kF11WingB, kF11WingA, kF11OpenBody}) {
        setup_node_play_levellit_due(&f.nodes[p], &f.models[p], level);
        model_draw_biased(&f.models[p], 0);
    }
}

}  // namespace

const std::array<EnemyKindRows, kF11CopyCount> g_enemy_f11_rows =
    kind_copy_rows<F11Record, F11GeneratorRecord, 0x10000, kF11Rows, enemy_f11_init, enemy_f11_generator_init>();

// Bits 0-3 of the parameter give the side and bits 4-7 the pattern: 0x21 moves in +x with pattern
// 2. Patterns above 1 start off the plane, and the low bit decides whether attack turns towards
// the player.
i32 enemy_f11_init(void* record, F11Copy copy) {
    F11Record& f = rec(record);
    EnemyRecord& e = f.header;
    const u32 p = e.parameter;
    f.copy = u8(copy);
    const F11Row& row = kF11Rows[copy];
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_models_build(&e, f.models, kF11Parts, model)) return 0;
    const u32 carrier[2] = {clut_pair(row.clut, row.carrier_clut), 0};
    for (u32 i = 0; i < kF11Parts; ++i) {
        f.models[i].node = &f.nodes[i];
        if (is_item_carrier(p)) {
            model_patch_clut(&f.models[i], carrier, 0);
            model_patch_clut(&f.models[i], carrier, 1);
        }
    }
    // Two separate roots, as only one body is drawn at a time. The wings hang from the open body
    // and take over its motion.
    coord_init(nullptr, &f.nodes[kF11ClosedBody]);
    coord_init(nullptr, &f.nodes[kF11OpenBody]);
    coord_init(&f.nodes[kF11OpenBody], &f.nodes[kF11WingA]);
    coord_init(&f.nodes[kF11OpenBody], &f.nodes[kF11WingB]);
    auto* position = reinterpret_cast<LongVector*>(e.position);
    shape_init_sphere(&f.shape, position, 3072);
    target_init(&f.target, position, kF11HitPoints, 12);
    f.side = (p & 0xF) ? 1 : -1;
    f.pattern = i16((p >> 4) & 0xF);
    if (e.position[0] == 0) {
        // Starts on the side it flies away from: side 1 begins 65536 left of the follow value and
        // moves right.
        e.position[0] = g_camera_state.follow_value - f.side * 65536;
        e.position[1] = 0;
        e.position[2] = f.pattern > 1 ? 16384 : 0;
    }
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = 0x4000;
    e.velocity[0] = 896 * f.side;
    if (f.pattern > 1) {
        // An eighth more for the patterns that also descend, 896 becoming 1008.
        e.velocity[0] += e.velocity[0] >> 3;
        e.velocity[1] = 640;
        e.velocity[2] = -384;
    } else {
        e.velocity[1] = 384;
        e.velocity[2] = 0;
    }
    f.flash_state = -1;
    f.roll = {0, 0, 0, 128};
    f.heading = {0x4000, 0, 0, 256};
    f.timer = f.wing = f.shot_timer = 0;
    f.speed = 0;
    // The shot budget: in the special mode half the shots at twice the
    // interval, and the same again below rank 64.
    const i32 r = i16(g_rank);
    // At rank 128 this is 6 shots with an interval of 24, or 3 with 48 in the special mode. At
    // rank 32 in the special mode it is 1 shot with 120, so both halvings together still leave
    // one.
    i32 interval = 32 - (r >> 4), shots = (r >> 6) + 4;
    if (g_game_mode != 0) {
        interval *= 2;
        shots >>= 1;
    }
    if (r <= 63) {
        interval *= 2;
        shots >>= 1;
    }
    f.shot_interval = i16(interval);
    f.shots_left = i16(shots);
    enemy_appeared(&e);
    e.state = enemy_f11_state_enter;
    return 0;
}

i32 enemy_f11_state_enter(void* record) {
    F11Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF11Tail>(f)) return kind_start_explode<kF11Tail>(f);
    if (f.timer > 64) {
        // Enter wrote the bank directly, so the roll must take it over before attack lets it
        // approach level.
        f.roll.current = bank(f);
        e.velocity[0] >>= 2;
        f.timer = 0;
        e.state = enemy_f11_state_attack;
        return 1;
    }
    if (f.pattern > 1) {
        if (e.velocity[2] > -64) e.velocity[2] -= e.velocity[2] >> 4;
        // From 16384 at -384 a frame the plane is passed after 43 frames, before enter ends.
        if (e.position[2] < 0) {
            e.position[2] = 0;
            f.pattern = i16(f.pattern - 2);  // landed: counts as 0 or 1 from now on
            e.velocity[2] = 0;
        }
    }
    if (f.timer >= 33) {
        e.velocity[0] -= e.velocity[0] >> 4;
        e.velocity[1] -= e.velocity[1] >> 4;
        // The angle runs from 16 to 512 of 4096 over frames 33 to 64. The added 512 makes 8192 of
        // bank, close to the 8448 that the first 33 frames have built up, so the sine takes over
        // smoothly.
        const i32 s = g_sincos_table[((f.timer - 32) * 16) & 0xFFF].sin;
        const u16 angle = u16((s + 512) * f.side * 16);
        // Must be taken before the bank is overwritten: it is the last frame's change, with which
        // attack starts its roll back.
        f.roll.speed = i16(angle - bank(f));
        bank(f) = angle;
        // Thirty-two frames remain, just enough to open the wings fully before attack.
        if (f.wing < 32) ++f.wing;
    } else {
        bank(f) = u16(bank(f) + f.side * 256);
    }
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f11_state_attack(void* record) {
    F11Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF11Tail>(f)) return kind_start_explode<kF11Tail>(f);
    // Prepares everything leave reads: the side from the half of the screen it is on, a heading a
    // sixteenth of a turn away, and a standstill to speed up from.
    if (f.shots_left == 0) {
        f.timer = 0;
        f.heading.speed = 0;
        e.velocity[0] = e.velocity[1] = 0;
        f.side = f.target.screen_x <= 0 ? 1 : -1;
        f.heading.current = course(f);
        f.heading.target = u16(course(f) + f.side * 4096);
        f.heading.max_speed = 512;
        e.state = enemy_f11_state_leave;
        return 1;
    }
    if (f.shot_timer > f.shot_interval) {
        // This is the matrix of the last draw, as the new one is made in move_draw at the end. It
        // is valid because the wings are open throughout attack.
        const Matrix& w = f.nodes[kF11OpenBody].world;
        LongVector muzzle{};
        apply_matrix_long(&w, &kMuzzle, &muzzle);
        for (int i = 0; i < 3; ++i) (&muzzle.x)[i] = ((&muzzle.x)[i] + w.t[i]) * 32;
        project_to_playfield_screen(&muzzle, &muzzle);
        // Missiles leave opposite to the course, since the muzzle is on that side of the model.
        const AnglePair a{u16(course(f) + 0x8000), 0};
        spawn_shot(kShotMissile, &muzzle, 0, &a, 640, u16(-128), 0);
        --f.shots_left;
        f.shot_timer = 0;
    }
    // Odd patterns keep turning towards the player, even ones hold their course. The half turn
    // added to the aim (2048 of 4096) cancels the one added to the missile's angle, so the
    // missiles point at the player once the turn is done.
    if (f.pattern & 1) {
        AimPoint from{e.position[0], e.position[1], e.position[2], 0};
        f.heading.target = u16((aim_at_player(3, &from) + 2048) * 16);
        approach_angle(&f.heading);
        course(f) = f.heading.current;
    }
    if (f.roll.current != f.roll.target) {
        approach_angle(&f.roll);
        bank(f) = f.roll.current;
    }
    ++f.shot_timer;
    ++f.timer;
    move_draw(f);
    return 0;
}

i32 enemy_f11_state_leave(void* record) {
    F11Record& f = rec(record);
    EnemyRecord& e = f.header;
    if (!kind_hit_check<kF11Tail>(f)) return kind_start_explode<kF11Tail>(f);
    if (!kind_bounds_check<kF11Tail>(f)) return 1;
    if (f.speed < 2048) f.speed = i16(f.speed + 32);
    velocity_along(e.velocity, course(f), f.speed);
    // The roll's maximum speed serves as the spin rate here, as leave no longer lets the roll
    // approach a target. It grows from 128 to 1024 in 28 frames.
    bank(f) = u16(bank(f) - f.side * f.roll.max_speed);
    if (f.roll.max_speed < 1024) f.roll.max_speed = u16(f.roll.max_speed + 32);
    approach_angle(&f.heading);
    course(f) = f.heading.current;
    // At 0, after 32 frames, move_draw goes back to the closed body.
    if (f.wing != 0) --f.wing;
    ++f.timer;
    move_draw(f);
    return 0;
}

KindLook enemy_f11_look(const F11Record& f) {
    const u32 p = f.header.parameter;
    return {.base_score = 200, .max_hit_points = kF11HitPoints, .flash_clut = flash_clut_of(kF11Rows[f.copy], p),
            .flash_pairs = nullptr, .flash_parts = kFlashParts, .debris = debris_of(kDebris, p)};
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f11_generator_init(void* record, F11Copy copy) {
    auto& r = *static_cast<F11GeneratorRecord*>(record);
    GeneratorRecord& g = r.g;
    r.copy = u8(copy);
    generator_setup(&g, 0xF, kFirstSlotFromParameter);
    // Bits 20-23 choose the set of start points; the pattern and first point come from the common
    // setup.
    r.start_set = i16((g.header.parameter >> 20) & 0xF);
    // More children than points left in the set, a first point or a start
    // set past the table: nothing spawned, nothing reported.
    generator_begin(g.header,
                    g.remaining <= kF11StartPoints - g.index && g.index < kF11StartPoints &&
                        r.start_set <= kF11MaxStartSet,
                    enemy_f11_generator_run);
    return 0;
}

i32 enemy_f11_generator_run(void* record) {
    auto& r = *static_cast<F11GeneratorRecord*>(record);
    GeneratorRecord& g = r.g;
    if (!generator_turn(&g)) return 0;
    // Each set takes four rows, so point 1 of set 2 is row 9.
    const i16(&point)[2] = kStartPoints[g.index + r.start_set * kF11StartPoints];
    // The same depths that init uses for these patterns.
    const i32 depth = g.pattern < 2 ? 0 : 16384;
    i32 at[3] = {};
    // If no playfield point is found, the position stays as it was.
    if (screen_point_to_playfield(point[0], point[1], depth >> 5, g_camera_state.eye_offset_x_gu, at)) {
        geometry_to_world_units(at);
        for (int i = 0; i < 3; ++i) g.header.position[i] = at[i];
    }
    // A child at x 0 or less gets side 1 and flies in +x, so it crosses inward. Pattern 2 on the
    // left gives 0x21.
    u32 child = u32(g.pattern) << 4 | (g.header.position[0] < 1 ? 1 : 0);
    // The last child alone takes the item bits.
    if (g.remaining == 1) child |= g.header.parameter & kItemBitsMask;
    generator_spawn(&g, kind_type_id(kF11Rows[r.copy]), child);
    return 0;
}
