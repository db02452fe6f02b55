/*
 * Runs a turreted vehicle that stands guard, or drives one straight stretch and then stands guard,
 * firing at a beat set by the rank. The parameter's low four bits choose: zero guards at once,
 * anything else goes through start, drive and brake into the guard state. Each frame of guarding
 * or driving turns the turret, tests for a shot, applies hits, draws and advances the timer, which
 * shots and exhaust share.
 */
#include "game/enemies/kinds/enemy_f8.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/world_kind.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"

static_assert(ends_through<ModelsAfterWord<3>>(offsetof(F8Record, models)),
              "object_end_free_models3_after_word frees the instances");

namespace {

// By g_rank >> 4.
constexpr i16 kShotInterval[9] = {300, 300, 300, 300, 150, 120, 110, 100, 90};
constexpr u32 kDebris[2] = {debris_rgb(184, 144, 120), debris_rgb(216, 40, 24)};
constexpr i8 kFlashParts[] = {0, 1, -1};
constexpr u16 kFlashClut = 0x413F;
constexpr u32 kCarrierPairs[] = {clut_pair(0x413F, 0x41BF), 0};
constexpr i16 kCruiseSpeed = 751;
constexpr i32 kExhaustPoint[3] = {-9472, 0, 0};
constexpr LockOnlyLook kLook{.base_score = 100,
                             .effect_scale = 9216,
                             .effect_bias = -180,
                             .debris_gravity = 16,
                             .debris_size = 6144,
                             .debris_speed = 9216,
                             .flash_clut = kFlashClut,
                             .flash_parts = kFlashParts};

F8Record& rec(void* record) { return *static_cast<F8Record*>(record); }
u16& heading(F8Record& f) { return f.header.angles[2]; }

void steer_turret(F8Record& f) { world_kind_turn_turret(f.header, &f.turret_angles[2], enemy_f8_aim_angle(&f)); }

void shot_rule(F8Record& f) {
    if (f.timer % kShotInterval[rank_row()] == 0) enemy_f8_fire(&f);
}

void drive_move(F8Record& f) {
    EnemyRecord& e = f.header;
    e.velocity[0] = (f.direction[0] * f.speed) >> 12;
    e.velocity[1] = (f.direction[1] * f.speed) >> 12;
    e.position[0] += e.velocity[0];
    e.position[1] += e.velocity[1];
}

void exhaust(F8Record& f) {
    if (!kF8Rows[f.copy].exhaust || g_stage_id != kStage4 || f.timer % 8 != 0) return;
    LongVector p{};
    matrix_point_to_world(&f.nodes[0].world, kExhaustPoint, &p.x);
    spawn_effect_at_rotated(0x11000, &p, reinterpret_cast<LongVector*>(f.header.velocity), f.header.angles, 9728,
                            -100);
}

i32 finish_frame(F8Record& f) {
    shot_rule(f);
    lock_only_hit_check<kF8Tail>(f, f.debris_colour, kLook);
    enemy_f8_draw(&f);
    ++f.timer;
    return 0;
}

}  // namespace

const std::array<EnemyKindRows, kF8CopyCount> g_enemy_f8_rows =
    kind_copy_rows<F8Record, NoKindGenerator, 0x10000, kF8Rows, enemy_f8_init, nullptr>();

i32 enemy_f8_init(void* record, F8Copy copy) {
    F8Record& f = rec(record);
    EnemyRecord& e = f.header;
    f.copy = u8(copy);
    f.unused = 0;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kF8Rows[copy].model_file, 2));
    if (!model_build_all(f.models, model)) {
        model_instances_free(f.models, 3);
        e.state = nullptr;
        return 0;
    }
    for (int k = 0; k < 3; ++k) f.models[k].node = &f.nodes[k];
    coord_init(nullptr, &f.nodes[0]);
    coord_init(&f.nodes[0], &f.nodes[1]);
    coord_init(&f.nodes[0], &f.nodes[2]);
    f.hit_points = kF8HitPoints;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    e.angles[0] = e.angles[1] = 0;
    f.turret_angles[0] = f.turret_angles[1] = f.turret_angles[2] = 0;
    // Starting at 1 keeps the first frame from firing: 0 would pass the interval test before the
    // turret's node, whose matrix places the muzzle, has been drawn once.
    f.timer = 1;
    f.flash_state = -1;
    enemy_appeared(&e);
    target_init(&f.target, reinterpret_cast<LongVector*>(e.position), kF8HitPoints, 16);
    f.target.flags |= kTargetCameraRelative;
    const bool carrier = is_item_carrier(e.parameter);
    if (carrier) {
        for (int k = 0; k < 2; ++k) {
            model_patch_clut(&f.models[k], kCarrierPairs, 0);
            model_patch_clut(&f.models[k], kCarrierPairs, 1);
        }
    }
    f.debris_colour = &kDebris[carrier ? 1 : 0];
    // Bits 4-7 give the heading in sixteenths of a turn: 4 becomes 0x4000, a quarter.
    heading(f) = u16(((e.parameter >> 4) & 0xF) * 4096);
    e.state = (e.parameter & 0xF) ? enemy_f8_state_drive_start : enemy_f8_state_guard;
    return 0;
}

u16 enemy_f8_aim_angle(F8Record* f) { return world_kind_aim_angle(f->header); }

i32 enemy_f8_fire(F8Record* f) {
    if (!world_kind_may_fire(f->target, -28)) return -1;
    const i32 k = g_stage_id == kStage4 ? 10 : 7;
    // The muzzle lies in the turret's own frame, at (12800, 0, 6400) in stage 4 and (8960, 0,
    // 4480) elsewhere. The turret angle is relative to the hull, so the shot's angle adds the
    // heading and the quarter turn the hull is drawn with.
    const i32 point[3] = {1280 * k, 0, 640 * k};
    world_kind_fire(f->nodes[1].world, point, {.type = 1, .plane = -2048, .speed_class = 1, .extra = -10},
                    u16(heading(*f) + f->turret_angles[2] + 0x4000));
    return 0;
}

i32 enemy_f8_state_guard(void* record) {
    F8Record& f = rec(record);
    steer_turret(f);
    shot_rule(f);
    // The drive and brake states make no such check, so a vehicle that starts outside the bounds
    // can drive in.
    kind_bounds_check<kF8Tail>(f);
    lock_only_hit_check<kF8Tail>(f, f.debris_colour, kLook);
    enemy_f8_draw(&f);
    ++f.timer;
    return 0;
}

i32 enemy_f8_state_drive_start(void* record) {
    F8Record& f = rec(record);
    const u32 p = f.header.parameter;
    f.speed = 0;
    // The cast wraps the angle before it indexes the table: 0xC000 plus the quarter turn comes to
    // 0, which is +x. Drive and brake only scale this direction, so changing the heading later
    // would turn the hull but not its course.
    const SinCos& sc = g_sincos_table[u16(heading(f) + 0x4000) >> 4];
    f.direction[0] = sc.cos;
    f.direction[1] = sc.sin;
    f.cruise_time = i16((p >> 8) & 0xFF);
    f.delay = i16(((p >> 16) & 0xFF) * 16);
    f.header.state = enemy_f8_state_drive;
    return 1;
}

i32 enemy_f8_state_drive(void* record) {
    F8Record& f = rec(record);
    steer_turret(f);
    drive_move(f);
    if (f.speed < kCruiseSpeed) {
        if (f.delay != 0) {
            --f.delay;
            return finish_frame(f);  // waiting: no exhaust
        }
        // Steps of 25 pass 751 on the 31st, so the vehicle really cruises at 775; braking takes
        // the same 31 steps back to 0.
        f.speed = i16(f.speed + 25);
    } else if (f.cruise_time == 0) {
        // This frame has already moved at full speed, so a cruise time of n gives n + 1 frames at
        // 775 before the brake takes over.
        f.header.state = enemy_f8_state_brake;
    } else {
        --f.cruise_time;
    }
    exhaust(f);
    return finish_frame(f);
}

i32 enemy_f8_state_brake(void* record) {
    F8Record& f = rec(record);
    steer_turret(f);
    drive_move(f);
    f.speed = i16(f.speed - 25);
    if (f.speed < 1) f.header.state = enemy_f8_state_guard;
    // Brake runs finish_frame's steps itself, with the exhaust after the shot; calling
    // finish_frame as well would fire, apply hits and draw twice.
    shot_rule(f);
    exhaust(f);
    lock_only_hit_check<kF8Tail>(f, f.debris_colour, kLook);
    enemy_f8_draw(&f);
    ++f.timer;
    return 0;
}

void enemy_f8_draw(F8Record* f) {
    EnemyRecord& e = f->header;
    f->nodes[1].valid = 0;
    f->nodes[2].valid = 0;
    Matrix& hull = f->nodes[0].local;
    rot_matrix_zyx((e.angles[2] >> 4) + 1024, e.angles[1] >> 4, e.angles[0] >> 4, &hull);
    for (int i = 0; i < 3; ++i) hull.t[i] = e.position[i] >> 5;
    coord_set_root(&f->nodes[0]);
    // The turret's matrix is relative to the hull, so the turret swings round with it; node 2 has
    // no turn or offset of its own and stays fixed to the hull.
    rot_matrix_zyx(f->turret_angles[2] >> 4, f->turret_angles[1] >> 4, f->turret_angles[0] >> 4, &f->nodes[1].local);
    f->nodes[2].local = g_identity_matrix;
    for (int k = 2; k >= 0; --k) {
        setup_node_world_lit(f->models[k].node.get());
        model_draw_biased(&f->models[k], -800);
    }
}
