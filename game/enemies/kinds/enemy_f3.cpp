/*
 * Flies a folding seven-part craft through timed states and lets a generator launch a wave of
 * them. Init picks one of two entries that share the enter body, and control then passes to back
 * and to dive, with the timer that the speed curves read set back to 0 at each hand-over. The hit
 * check comes after the move and before the draw, and when it returns 1 the state has already been
 * replaced, so the caller must stop there. The dive also depends on the world matrix left by the
 * draw and on the flame status stored by back.
 */
#include "game/enemies/kinds/enemy_f3.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/waves.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"

namespace {

constexpr u32 kDebris[2] = {debris_rgb(64, 128, 24), debris_rgb(168, 40, 24)};  // ordinary, carrier and variant 2
constexpr i32 kLaunchX[kF3Children] = {-15104, 3328, 21760, 40192, -40192, -21760, -3328, 15104};
constexpr i32 kLaunchY = -38912, kLaunchZ = -32768;
constexpr u32 kCarrierPairs[] = {clut_pair(0x413E, 0x41BE), 0};
constexpr u16 kFlashClut = 0x413E;
constexpr i8 kFlashParts[] = {0, 1, 2, -1};
// Folded shows parts 0, 3 and 4, unfolded shows 0, 1, 2, 5 and 6. The draw tells the two sets
// apart by part 3 alone, so that part must stay in just one of them.
constexpr i16 kFolded[kF3Parts] = {1, 0, 0, 1, 1, 0, 0};
constexpr i16 kUnfolded[kF3Parts] = {1, 1, 1, 0, 0, 1, 1};
constexpr i32 kParent[kF3Parts] = {-1, 5, 6, 0, 0, 0, 0};
constexpr i32 kFlameOffset[2] = {80, -80};
constexpr i32 kSpawnInterval = 24;

F3Record& rec(void* record) { return *static_cast<F3Record*>(record); }
u16& heading(F3Record& f) { return f.header.angles[2]; }
i32 sin12(i32 a) { return g_sincos_table[a & 4095].sin; }
i32 cos12(i32 a) { return g_sincos_table[a & 4095].cos; }
// x / 3 as the product with 21845 over 65536.
i32 third(i32 x) { return (x * 21845) >> 16; }

// Along the heading at speed s; z unchanged.
void move(F3Record& f, i32 s) {
    EnemyRecord& e = f.header;
    // Headings count 65536 to a turn and the sine table 4096, so the quarter-turn complement is
    // divided by 16. Heading 0x4000 gives 65535 / 16 = 4095, nearly pure +y, and heading 0 gives
    // 1023, nearly pure +x.
    const i32 g = (u16(16383 - heading(f)) / 16) & 4095;
    e.velocity[0] = (sin12(g) * s) >> 12;
    e.velocity[1] = (cos12(g) * s) >> 12;
    e.position[0] += e.velocity[0];
    e.position[1] += e.velocity[1];
}

// Flame k of the dive: its explosion kept at the engine, or on stage 5
// (no explosions) a small effect every fifth frame.
void flame(F3Record& f, i32 k) {
    const Matrix& world = f.nodes[0].world;
    const LongVector offset{0, kFlameOffset[k], 0};
    LongVector p{};
    apply_matrix_long(&world, &offset, &p);
    for (int i = 0; i < 3; ++i) (&p.x)[i] = (&p.x)[i] * 32 + f.header.position[i];
    if (f.flame_status[k] == 0) {
        Matrix turn{}, m{};
        rot_matrix_y(2048, &turn);
        multiply_matrix(&world, &turn, &m);
        explosion_set_params(&p, &m, 0, -20, &f.flame[k]);
    } else if (g_stage_id == kStage5 && f.timer % 5 == 0) {
        spawn_effect_at(39, &p, &g_zero_vector, 4096, -64);
    }
}

i32 enter(F3Record& f, bool turn) {
    const i32 t = f.timer;
    if (turn && t < 100) {
        // The swing starts at 3 * 4096 = 0x3000, so the heading begins at the 0x7000 or 0x1000 set
        // by init and closes on 0x4000 as t nears 100. After that it is left alone.
        const i32 swing = 3 * cos12(t * 1024 / 100);
        heading(f) = u16(0x4000 + (f.variant > 0 ? swing : -swing));
    }
    // A quarter cosine over 200 frames: 13 * 64 = 832 at t = 0, falling to 0 at t = 200.
    move(f, (13 * cos12(t * 1024 / 200) * 64) / 4096);
    if (t == 150) {
        f.unfold_timer = 0;
        enemy_f3_unfold(&f);
    } else if (t > 150) {
        ++f.unfold_timer;
    }
    // Has to come before the t == 200 change below, which would otherwise overwrite the end state
    // of a craft destroyed on that frame.
    if (enemy_f3_hit_check(&f)) return 1;
    enemy_f3_draw(&f);
    if (t == 200) {
        f.timer = 0;
        f.header.state = enemy_f3_state_back;
    } else {
        ++f.timer;
    }
    return 0;
}

void set_node(CoordNode& n, i32 rx, i32 x, i32 y) {
    rot_matrix_x(rx, &n.local);
    n.local.t[0] = x;
    n.local.t[1] = y;
    n.local.t[2] = 0;
}

}  // namespace

const std::array<EnemyKindRows, kF3CopyCount> g_enemy_f3_rows =
    kind_copy_rows<F3Record, F3GeneratorRecord, 0x10000, kF3Rows, enemy_f3_init, enemy_f3_generator_init>();

i32 enemy_f3_init(void* record, F3Copy copy) {
    F3Record& f = rec(record);
    EnemyRecord& e = f.header;
    f.copy = u8(copy);
    if (!model_build_all(f.models, reinterpret_cast<ModelData*>(resource_entry(kF3Rows[copy].model_file, 2)))) {
        model_instances_free(f.models, kF3Parts);
        e.state = nullptr;
        return 0;
    }
    for (int i = 0; i < kF3Parts; ++i) {
        f.models[i].node = &f.nodes[i];
        coord_init(kParent[i] < 0 ? nullptr : &f.nodes[kParent[i]], &f.nodes[i]);
        f.part_visible[i] = kFolded[i];
    }
    f.debris_colour = &kDebris[0];
    // 0 and 1 swing in from opposite headings. 3 is the recoloured craft with a base score of
    // 4000; it and the remaining values fly straight in.
    switch (e.parameter & 0xF) {
    case 0: f.variant = 1; break;
    case 1: f.variant = -1; break;
    case 3: f.variant = 2; break;
    default: f.variant = 0; break;
    }
    if (f.variant == 2) {
        model_patch_clut(&f.models[0], kCarrierPairs, 0);
        model_patch_clut(&f.models[0], kCarrierPairs, 1);
        f.debris_colour = &kDebris[1];
    }
    f.hit_points = kF3HitPoints;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    e.angles[0] = e.angles[1] = 0;
    heading(f) = f.variant == 1 ? 0x7000 : f.variant == -1 ? 0x1000 : 0x4000;
    f.unfold_timer = 0;
    f.timer = 0;
    clut_level_init(&f.clut_level, kF3HitPoints, kF3HitPoints);
    f.flash_state = -1;
    enemy_appeared(&e);
    target_init(&f.target, reinterpret_cast<LongVector*>(e.position), kF3HitPoints, 16);
    if (is_item_carrier(e.parameter)) {
        for (ModelInstance& m : f.models) {
            model_patch_clut(&m, kCarrierPairs, 0);
            model_patch_clut(&m, kCarrierPairs, 1);
        }
        f.debris_colour = &kDebris[1];
    }
    e.state = f.variant == 1 || f.variant == -1 ? enemy_f3_state_enter_turn : enemy_f3_state_enter;
    return 0;
}

i32 enemy_f3_state_enter_turn(void* record) { return enter(rec(record), true); }
i32 enemy_f3_state_enter(void* record) { return enter(rec(record), false); }

i32 enemy_f3_state_back(void* record) {
    F3Record& f = rec(record);
    const i32 t = f.timer;
    // After the negation the shift by 12 turns a positive sine into -1, so the speed is a flat
    // -104 from t = 1 to 69 and 0 at both ends, not a curve.
    move(f, 104 * (-sin12(t * 2048 / 70) >> 12));
    if (enemy_f3_hit_check(&f)) return 1;
    enemy_f3_draw(&f);
    if (t == 70) {
        // Made on the last frame before the dive. A status other than 0 keeps flame() from using
        // the handle, and the -1 given on stage 5 selects the small effects there.
        for (int k = 0; k < 2; ++k) {
            if (g_stage_id != kStage5) {
                f.flame_status[k] = i16(spawn_explosion(90, &f.flame[k]));
            } else {
                f.flame_status[k] = -1;
            }
        }
        f.timer = 0;
        f.header.state = enemy_f3_state_dive;
    } else {
        ++f.timer;
    }
    return 0;
}

i32 enemy_f3_state_dive(void* record) {
    F3Record& f = rec(record);
    const i32 t = f.timer;
    // Flame 0 is placed before the move, from the previous frame's position and matrix, while
    // flame 1 follows the draw and uses this frame's.
    flame(f, 0);
    // A quarter sine from 0 up to 91 * 64 = 5824 at t = 200.
    move(f, (91 * sin12(t * 1024 / 200) * 64) / 4096);
    if (!kind_bounds_check<kF3Tail>(f)) {
        ++f.timer;
        return 0;
    }
    if (enemy_f3_hit_check(&f)) return 1;
    enemy_f3_draw(&f);
    flame(f, 1);
    ++f.timer;
    return 0;
}

i32 enemy_f3_hit_check(F3Record* f) {
    // A craft that is already ending is skipped, so its score, effects and item cannot be given
    // twice.
    if (f->header.state == kind_end_next_frame<kF3Tail>) return 0;
    EnemyRecord& e = f->header;
    const i32 d = f->target.damage;
    if (d > 0) {
        f->hit_points = i16(f->hit_points - d);
        // Destroyed only below zero: 255 points of damage leave 0 and the craft lives, 256 destroy
        // it.
        if (f->hit_points < 0) {
            auto* position = reinterpret_cast<LongVector*>(e.position);
            auto* velocity = reinterpret_cast<LongVector*>(e.velocity);
            spawn_destruction_effect_world(&f->target, kEffectExplosionSprite2, position, velocity, 6144, 0);
            spawn_effect_at_point(position, velocity, 16, f->debris_colour.get(), 6144, 6144, 4);
            const u32 base = f->variant == 2 ? 4000 : 100;
            const u32 score = target_award_score(&f->target, score_double_if_flagged(base, e.parameter));
            enemy_destroyed_by_lock(&e, f->target.frame_flags, 0x10000);
            target_release_locks(&f->target);
            item_drop(position, e.parameter, i32(score));
            e.state = kind_end_next_frame<kF3Tail>;
            return 1;
        }
        f->target.hit_points -= d;
        clut_level_set(&f->clut_level, f->hit_points, kF3HitPoints);
    }
    model_parts_flash(&f->flash_state, f->models, d, kFlashClut, kFlashParts);
    target_update(&f->target);
    return 0;
}

void enemy_f3_unfold(F3Record* f) {
    for (int i = 0; i < kF3Parts; ++i) f->part_visible[i] = kUnfolded[i];
    for (int i : {1, 2, 5, 6}) f->models[i].refresh_flags = g_refresh_mask;
}

void enemy_f3_draw(F3Record* f) {
    EnemyRecord& e = f->header;
    for (int i = 1; i < kF3Parts; ++i) f->nodes[i].valid = 0;
    Matrix& root = f->nodes[0].local;
    rot_matrix_zyx(e.angles[2] >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &root);
    for (int i = 0; i < 3; ++i) root.t[i] = e.position[i] >> 5;
    coord_set_root(&f->nodes[0]);
    if (f->part_visible[3]) {
        set_node(f->nodes[3], 512, 0, 50);
        set_node(f->nodes[4], -512, 0, -50);
    } else {
        set_node(f->nodes[5], 512, 0, 50);
        set_node(f->nodes[6], -512, 0, -50);
        // The timer runs from 0 to 50 during the entry, taking the sine up to 4096. A third of
        // that is 1365 units of 4096 to a turn, so parts 1 and 2 swing about 120 degrees in
        // opposite senses and then stay there.
        const i32 s = sin12(f->unfold_timer * 1024 / 50);
        set_node(f->nodes[1], third(-s), 50, 70);
        set_node(f->nodes[2], third(s), 50, -70);
    }
    for (int i = kF3Parts - 1; i >= 0; --i) {
        if (f->part_visible[i] != 1) continue;
        const Matrix& l = f->nodes[i].local;
        const ShortVector point = i == 0 ? ShortVector{} : ShortVector{i16(l.t[0]), i16(l.t[1]), i16(l.t[2]), 0};
        setup_node_play_depthlit_point_due(&f->nodes[i], &f->models[i], &point);
        model_draw_biased(&f->models[i], 200);
    }
}

i32 enemy_f3_free(void* record) {
    model_instances_free(rec(record).models, kF3Parts);
    rec(record).header.state = nullptr;
    return 0;
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f3_generator_init(void* record, F3Copy copy) {
    auto& g = *static_cast<F3GeneratorRecord*>(record);
    g.copy = u8(copy);
    const u32 threshold = (g.header.parameter >> 16) & 0xFF;
    // A rank equal to the threshold launches nothing: with 32 in the parameter the wave needs rank
    // 33.
    if (threshold >= u32(g_rank)) {
        g.header.state = nullptr;
        return 0;
    }
    g.counter = 0;
    g.header.state = enemy_f3_generator_run;
    return 0;
}

i32 enemy_f3_generator_run(void* record) {
    auto& g = *static_cast<F3GeneratorRecord*>(record);
    // Launches at counter 0, 24 and so on up to 168, where n = 7 ends the generator before n can
    // run past kLaunchX. A failed spawn is not retried: that launch is lost and the count goes on.
    if (g.counter % kSpawnInterval == 0) {
        const i32 n = g.counter / kSpawnInterval;
        EnemyRecord* child = spawn_enemy(kind_type_id(kF3Rows[g.copy]));
        if (child) {
            enemy_group_add(g.header.group_id, child);
            child->position[0] = kLaunchX[n];
            child->position[1] = kLaunchY;
            child->position[2] = kLaunchZ;
            child->parameter = n < 4 ? 0 : 1;
        }
        if (n == kF3Children - 1) {
            enemy_group_count_issued(g.header.group_id);
            g.header.state = nullptr;
            return 0;
        }
    }
    ++g.counter;
    return 0;
}
