/*
 * Flies a formation of eight small craft and the generator that places them. The generator's init
 * picks the formation; its one run spawns the members, writes their places at depth and ends. A
 * member's init reads the position already in its record, so the place has to be written first.
 * One state function then steps the member through rise, hover and run. The fields brake, drift
 * and range_left change meaning with the phase, so a handover must rewrite those the next phase
 * reads.
 */
#include "game/enemies/kinds/enemy_f5.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

// By g_rank >> 4 (rank_row).
constexpr i16 kShotInterval[9] = {390, 390, 390, 390, 180, 160, 140, 120, 100};
constexpr u32 kDebris[2] = {debris_rgb(176, 136, 56), debris_rgb(224, 64, 56)};  // ordinary, carrier
constexpr i8 kFlashParts[] = {0, -1};
// Member offsets (world units) of formations 1-3.
constexpr i32 kFormations[kF5Formations][kF5Members][2] = {
    {{-24576, 2048}, {-15872, 12800}, {-6144, 20992}, {-25088, -5120},
     {24576, 2048}, {15872, 12800}, {6144, 20992}, {25088, -5120}},
    {{-6656, 16896}, {-14848, 5632}, {-21504, 17408}, {-23552, -3072},
     {6656, 16896}, {14848, 5632}, {21504, 17408}, {23552, -3072}},
    {{-5120, 10240}, {-12800, 18944}, {-20992, 12288}, {-28672, 2048},
     {5120, 10240}, {12800, 18944}, {20992, 12288}, {28672, 2048}},
};
constexpr i32 kStartDepth = 45056;

F5Record& rec(void* record) { return *static_cast<F5Record*>(record); }
LongVector* position_of(F5Record& f) { return reinterpret_cast<LongVector*>(f.header.position); }
i32 pan() { return g_camera_state.follow_value; }

// The sideways drift of the rise and the hover: toward the view centre
// while the counter is 0 or below, away from it after.
void drift(F5Record& f) {
    EnemyRecord& e = f.header;
    // The step follows the distance: 24576 units from the centre gives 53 a frame, and below 460
    // the division truncates to 0. While drifting away the step grows, so the craft speeds up
    // outward.
    const i32 toward = (pan() - e.position[0]) / 460;
    e.velocity[0] = f.drift <= 0 ? toward : -toward;
    e.position[0] += e.velocity[0];
    ++f.drift;
}

void climb_on(F5Record& f) {
    f.header.velocity[1] = f.climb;
    f.header.position[1] += f.climb;
}

}  // namespace

const std::array<EnemyKindRows, kF5CopyCount> g_enemy_f5_rows =
    kind_copy_rows<F5Record, F5GeneratorRecord, 0x10000, kF5Rows, enemy_f5_init, enemy_f5_generator_init>();

i32 enemy_f5_init(void* record, F5Copy copy) {
    F5Record& f = rec(record);
    EnemyRecord& e = f.header;
    f.copy = copy;
    const F5Row& row = kF5Rows[copy];
    auto* model = reinterpret_cast<ModelData*>(resource_entry(row.model_file, 2));
    if (!kind_models_build(&e, &f.model, 1, model)) return 0;
    f.hit_points = kF5HitPoints;
    shape_init_sphere(&f.shape, position_of(f), 4096);
    f.phase = kF5Rise;
    e.angles[0] = e.angles[1] = e.angles[2] = 0;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    f.timer = 0;
    // Taken off the climb on frames 50 to 55 of the rise, six times: from 1200 the y speed comes
    // down to 330 with a brake of 145, to 216 with 164.
    f.brake = i16(145 + library_rand() % 20);
    f.climb = 1200;
    f.drift = library_rand() % 60 - 30;
    f.range_left = e.position[2];
    clut_level_init(&f.clut_level, kF5HitPoints, kF5HitPoints);
    f.flash_state = -1;
    enemy_appeared(&e);
    target_init(&f.target, position_of(f), kF5HitPoints, 16);
    const bool carrier = is_item_carrier(e.parameter);
    if (carrier) {
        const u32 pairs[2] = {clut_pair(row.clut, row.carrier_clut), 0};
        model_patch_clut(&f.model, pairs, 0);
        model_patch_clut(&f.model, pairs, 1);
    }
    f.debris_colour = &kDebris[carrier ? 1 : 0];
    e.state = enemy_f5_state_run;
    return 0;
}

void enemy_f5_rise(F5Record* f) {
    EnemyRecord& e = f->header;
    const i32 t = f->timer;
    if (t >= 50) f->climb -= f->brake;
    climb_on(*f);
    // The angle reaches 1024, a quarter turn, at t = 55, where the sine is 4096 and z lands on
    // exactly 0. Working from the fixed start depth keeps rounding from adding up.
    const i32 a = t * 1024 / 55;
    const i32 z = f->range_left - i32(i64(f->range_left) * fixed_sin(a) / 4096);
    e.velocity[2] = z - e.position[2];
    e.position[2] = z;
    drift(*f);
    if (t >= 55) {
        f->phase = kF5Hover;
        // The state function adds 1 after the phase has run, so the hover begins at 0.
        f->timer = -1;
        f->brake = kShotInterval[rank_row()];
        f->drift = library_rand() % 60 - 30;
    }
}

void enemy_f5_hover(F5Record* f) {
    EnemyRecord& e = f->header;
    const i32 t = f->timer;
    // With t from 0 to 85 the sum covers 160 to 245, so at most one shot falls in a hover: an
    // interval of 180 fires at t = 20, 100 at t = 40, and 390 not at all.
    if ((t + 160) % f->brake == 0) enemy_f5_shoot(f);
    climb_on(*f);
    f->climb = std::max(f->climb - 3, 32);
    drift(*f);
    if (t >= 85) {
        f->phase = kF5Run;
        f->drift = 0;
        // A member farther from the centre gets a shorter straight run. At 544 a frame, one on the
        // centre flies 83 frames before it swoops, one 12000 units out 61.
        const i32 x = e.position[0];
        if (x > pan()) {
            f->brake = 1;
            f->range_left = kStartDepth - (x - pan());
        } else {
            f->brake = -1;
            f->range_left = kStartDepth - (pan() - x);
        }
    }
}

void enemy_f5_shoot(F5Record* f) {
    // The random part is -64 to 63 steps of 16, about 5.6 degrees either way with 65536 to the
    // turn.
    const i32 angle = angle_to_player(&f->header) + (library_rand() % 128 - 64) * 16;
    const AnglePair a{u16(angle), 0};
    spawn_shot(kShotSpinningBullet, position_of(*f), 0, &a, 3, u16(-20), 0);
}

void enemy_f5_swoop(F5Record* f) {
    EnemyRecord& e = f->header;
    // Side times drift is both the x speed and the roll step: 32 on the first frame, 320 on the
    // tenth, by when the craft has moved 1760 units outward.
    f->drift += 32;
    f->climb += 4;
    e.velocity[0] = f->brake * f->drift;
    e.angles[0] = u16(e.angles[0] + f->brake * f->drift);
    e.velocity[1] = f->climb;
    e.position[0] += e.velocity[0];
    e.position[1] += e.velocity[1];
}

i32 enemy_f5_state_run(void* record) {
    F5Record& f = rec(record);
    EnemyRecord& e = f.header;
    switch (f.phase) {
    case kF5Rise: enemy_f5_rise(&f); break;
    case kF5Hover: enemy_f5_hover(&f); break;
    default:
        // The straight run keeps the x velocity left by the last hover frame. The bounds are
        // tested in the swoop alone, so a member outside them earlier is not ended.
        if (f.range_left >= 0) {
            climb_on(f);
            e.position[0] += e.velocity[0];
            f.range_left -= 544;
        } else {
            enemy_f5_swoop(&f);
            kind_bounds_check<kF5Tail>(f);
        }
        break;
    }
    clut_level_apply(&f.clut_level, &f.model, g_packet_buffer_index);
    enemy_f5_hit_check(&f);
    enemy_f5_draw(&f);  // also in the frame of its death
    ++f.timer;
    return 0;
}

i32 enemy_f5_hit_check(F5Record* f) {
    kind_hit_check_own<kF5Tail>(*f, {.base_score = 100, .max_hit_points = kF5HitPoints,
                                     .debris_colour = f->debris_colour, .flash_clut = kF5Rows[f->copy].clut,
                                     .flash_parts = kFlashParts});
    return 0;
}

void enemy_f5_draw(F5Record* f) {
    EnemyRecord& e = f->header;
    Matrix m{};
    rot_matrix_zyx((e.angles[2] >> 4) + 1024, e.angles[1] >> 4, e.angles[0] >> 4, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    // The rise ends on exactly 0 and the later phases leave z alone, so a craft stays with the
    // plain lit setup once it has landed on the plane.
    if (e.position[2] == 0) setup_object_play_lit_due(&m, &f->model);
    else setup_object_play_depthlit_due(&m, &f->model);
    model_draw(&f->model);
}

// ---- Generator -----------------------------------------------------------------------------------

i32 enemy_f5_generator_init(void* record, F5Copy copy) {
    auto& g = *static_cast<F5GeneratorRecord*>(record);
    g.copy = u8(copy);
    // The nibble gives 0 to 15. A 0 becomes a random 1 to 3 and 4 to 15 end the generator, so the
    // run can index the table with formation - 1.
    g.formation = i16(g.header.parameter & 0xF);
    if (g.formation == 0) g.formation = i16(1 + library_rand() % 3);
    if (g.formation > i16(kF5Formations)) {
        g.header.state = nullptr;  // no such formation: nothing spawned, nothing reported
        return 0;
    }
    g.header.state = enemy_f5_generator_run;
    return 0;
}

i32 enemy_f5_generator_run(void* record) {
    auto& g = *static_cast<F5GeneratorRecord*>(record);
    const u32 type = kind_type_id(kF5Rows[g.copy]);
    // The state a fresh F5 holds until its init runs; comparing with it tells whether the spawn
    // gave this kind.
    const Fn32<ObjectState> entry = g_enemy_f5_rows[g.copy].entry;
    for (u32 i = 0; i < kF5Members; ++i) {
        EnemyRecord* child = spawn_enemy(type);
        if (!child) continue;  // the formation has a gap
        enemy_group_add(g.header.group_id, child);
        // The member's place is written before its init runs: only into an
        // F5 (another kind at the row keeps its record as spawned).
        if (child->state != entry) continue;
        const i32(&offset)[2] = kFormations[g.formation - 1][i];
        child->position[0] = offset[0] + g_camera_state.follow_value / 2;
        child->position[1] = offset[1] - 53300;
        child->position[2] = kStartDepth;
        child->parameter = i == kF5Members - 1 ? g.header.parameter & kItemBitsMask : 0;
    }
    enemy_group_count_issued(g.header.group_id);
    g.header.state = nullptr;
    return 0;
}
