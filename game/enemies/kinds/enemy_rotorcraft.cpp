/*
 * Runs a flying enemy through three states that hand over by writing header.state: an undrawn
 * approach, a levelling out and an attack. Init builds four models, links their nodes into a tree
 * and joins a loop sound shared by a user count, which the approach leaves on its last frame. The
 * two later states each set a velocity, move, run the bounds and hit checks and then draw. The
 * matrices are rebuilt in the draw, so the exhaust and the shots, which read them earlier in the
 * frame, work from the pose of the previous draw.
 */
#include "game/enemies/kinds/enemy_rotorcraft.h"

#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/stage4_loop_sound.h"
#include "game/enemies/kit/world_kind.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

static_assert(ends_through<ModelsAfterWord<4>>(offsetof(RotorcraftRecord, models)),
              "object_end_free_models4_after_word frees the instances");

namespace {

// By g_rank >> 4.
constexpr i16 kBurstPeriod[9] = {160, 160, 160, 160, 150, 120, 110, 100, 90};
constexpr u32 kDebris[2] = {debris_rgb(112, 168, 176), debris_rgb(200, 80, 64)};
constexpr i8 kFlashParts[] = {0, 1, -1};
constexpr u16 kFlashClut = 0x4230;
constexpr u32 kCarrierPairs[] = {clut_pair(0x4230, 0x42B0), 0};
constexpr i32 kMuzzlePoint[3] = {5760, 0, 0};
constexpr i32 kExhaustPoint[3] = {-10112, 0, 0};
constexpr i32 kPodTranslation[2][3] = {{-36, -153, 135}, {-36, 153, 135}};
constexpr LockOnlyLook kLook{.base_score = 100,
                             .effect_scale = 10240,
                             .effect_bias = -180,
                             .debris_gravity = 32,
                             .debris_size = 4096,
                             .debris_speed = 9216,
                             .flash_clut = kFlashClut,
                             .flash_parts = kFlashParts};

RotorcraftRecord& rec(void* record) { return *static_cast<RotorcraftRecord*>(record); }

// The pods turn opposite ways. A u16 holds one full turn and wraps by itself, so 0x400 a frame
// gives a turn every 64 frames.
void spin_rotors(RotorcraftRecord& r) {
    r.rotor_angles[0] = u16(r.rotor_angles[0] + 0x400);
    r.rotor_angles[1] = u16(r.rotor_angles[1] - 0x400);
}

void move_xy(EnemyRecord& e) {
    e.position[0] += e.velocity[0];
    e.position[1] += e.velocity[1];
}

}  // namespace

const std::array<EnemyKindRows, kRotorcraftCopyCount> g_enemy_rotorcraft_rows =
    kind_copy_rows<RotorcraftRecord, NoKindGenerator, 0x10000, kRotorcraftRows, enemy_rotorcraft_init, nullptr>();

i32 enemy_rotorcraft_init(void* record, RotorcraftCopy) {
    RotorcraftRecord& r = rec(record);
    EnemyRecord& e = r.header;
    r.unused = 0;
    // A failed build frees the array and clears the state before the target, the sound or its
    // count has been touched, so there is nothing else to undo.
    if (!model_build_all(r.models, reinterpret_cast<ModelData*>(resource_entry(kRotorcraftModelFile, 2)))) {
        model_instances_free(r.models, 4);
        e.state = nullptr;
        return 0;
    }
    const bool carrier = is_item_carrier(e.parameter);
    for (int k = 0; k < 4; ++k) {
        r.models[k].node = &r.nodes[k];
        if (carrier) {
            model_patch_clut(&r.models[k], kCarrierPairs, 0);
            model_patch_clut(&r.models[k], kCarrierPairs, 1);
        }
    }
    r.debris_colour = &kDebris[carrier ? 1 : 0];
    coord_init(nullptr, &r.nodes[0]);
    coord_init(&r.nodes[0], &r.nodes[1]);
    coord_init(&r.nodes[1], &r.nodes[2]);
    coord_init(&r.nodes[1], &r.nodes[3]);
    r.hit_points = kRotorcraftHitPoints;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    r.approach_speed = 1664;
    e.angles[0] = 0;
    e.angles[1] = 0xA000;
    e.angles[2] = 0;
    r.turret_angles[0] = r.turret_angles[1] = r.turret_angles[2] = 0;
    r.rotor_angles[0] = r.rotor_angles[1] = 0;
    // The low byte sets the approach length, 0 meaning 100. The timer is tested before it is
    // lowered, so 0x3C gives 61 runs of the approach, the last with the timer at 0.
    const i16 frames = i16(e.parameter & 0xFF);
    r.timer = frames ? frames : 100;
    r.flash_state = -1;
    enemy_appeared(&e);
    target_init(&r.target, reinterpret_cast<LongVector*>(e.position), kRotorcraftHitPoints, 16);
    e.state = enemy_rotorcraft_state_approach;
    r.target.flags |= kTargetCameraRelative;
    // Only the user that raises the count from 0 starts the sound. Each init that gets this far
    // owes one decrement, paid at the end of the approach.
    if (++g_loop_sound_users == 1) se_play(kRotorcraftSoundBank, kRotorcraftSoundProgram);
    return 0;
}

// Unseen, untouchable: nothing drawn, tested or hit.
i32 enemy_rotorcraft_state_approach(void* record) {
    RotorcraftRecord& r = rec(record);
    EnemyRecord& e = r.header;
    const i32* step = g_camera_state.motion;
    // Taking on the camera's motion keeps pace with the view, so approach_speed alone is the drift
    // relative to it.
    e.velocity[0] = step[0];
    e.velocity[1] = step[1] + r.approach_speed;
    e.velocity[2] = 0;
    move_xy(e);
    if (r.timer % 5 == 0) {
        const u16 angles[3] = {e.angles[0], e.angles[1], u16(e.angles[2] - 0x8000)};
        spawn_effect_at_rotated(0x11001, reinterpret_cast<LongVector*>(e.position), &g_zero_vector, angles, 22528,
                                -200);
    }
    if (r.timer == 0) {
        if (--g_loop_sound_users == 0) se_stop(kRotorcraftSoundBank, kRotorcraftSoundProgram);
        e.state = enemy_rotorcraft_state_level_out;
    } else {
        --r.timer;
    }
    return 0;
}

i32 enemy_rotorcraft_state_level_out(void* record) {
    RotorcraftRecord& r = rec(record);
    EnemyRecord& e = r.header;
    // The state ends only when this angle is exactly 0, so the turn, begun from init's 0xA000, has
    // to land on the goal and not swing past it.
    e.angles[1] = turn_toward_angle(e.angles[1], 0, 0x100, 0x280);
    // The shift rounds down and the division toward 0, so the leftovers differ: a positive x speed
    // under 32 stays, a negative one still reaches 0, and a y speed under 24 stays with either
    // sign.
    e.velocity[0] -= e.velocity[0] >> 5;
    e.velocity[1] -= e.velocity[1] / 24;
    spin_rotors(r);
    move_xy(e);
    e.position[2] += 256;
    e.velocity[2] = 256;
    const i32 turn = (library_rand() & 255) * 16;
    const SinCos& sc = g_sincos_table[turn & 4095];
    const LongVector v{(sc.cos * -768) >> 12, (sc.sin * -768) >> 12, 0};
    LongVector p{};
    world_to_camera(&p.x, e.position);
    spawn_effect_at_world_rotated(0x1000, &p, &v, e.angles, 18432, -300);
    if (e.angles[1] == 0) {
        e.state = enemy_rotorcraft_state_attack;
        r.timer = 0;
    }
    kind_bounds_check<kRotorcraftTail>(r);
    lock_only_hit_check<kRotorcraftTail>(r, r.debris_colour, kLook);
    enemy_rotorcraft_draw(&r);
    return 0;
}

i32 enemy_rotorcraft_state_attack(void* record) {
    RotorcraftRecord& r = rec(record);
    EnemyRecord& e = r.header;
    world_kind_turn_turret(e, &r.turret_angles[2], enemy_rotorcraft_aim_angle(&r));
    spin_rotors(r);
    e.velocity[2] = 0;
    // With bits 8 to 11 clear, the craft falls back from the camera by twice bits 16 to 23:
    // 0x200000 gives 32, so 64 units a frame. Its x speed stays as level_out left it. Otherwise
    // both speeds decay toward rest.
    if ((e.parameter & 0xF00) == 0) {
        e.velocity[1] = g_camera_state.motion[1] - 2 * i32((e.parameter >> 16) & 0xFF);
    } else {
        e.velocity[0] -= e.velocity[0] >> 4;
        e.velocity[1] -= e.velocity[1] >> 3;
    }
    move_xy(e);
    const i32 period = kBurstPeriod[rank_row()];
    // Fires in the last 20 frames of a period on each tenth count: a period of 160 fires at 140
    // and 150, one of 90 at 70 and 80. The period is looked up again each frame, so a change of
    // rank moves the phase.
    if (r.timer % period >= period - 20 && r.timer % 10 == 0) enemy_rotorcraft_fire(&r);
    if (e.velocity[1] > 100 && r.timer % 8 == 0) {
        LongVector p{};
        matrix_point_to_world(&r.nodes[0].world, kExhaustPoint, &p.x);
        spawn_effect_at_rotated(0x11000, &p, reinterpret_cast<LongVector*>(e.velocity), e.angles, 12288, -120);
    }
    kind_bounds_check<kRotorcraftTail>(r);
    lock_only_hit_check<kRotorcraftTail>(r, r.debris_colour, kLook);
    enemy_rotorcraft_draw(&r);
    ++r.timer;
    return 0;
}

u16 enemy_rotorcraft_aim_angle(RotorcraftRecord* r) { return world_kind_aim_angle(r->header); }

i32 enemy_rotorcraft_fire(RotorcraftRecord* r) {
    // A refused volley is dropped, not put off: the attack state ignores the -1 and its timer runs
    // on.
    if (!world_kind_may_fire(r->target, -28)) return -1;
    // The quarter turn of 0x4000 matches the 1024 that the draw adds to the hull after its shift
    // by 4, so the shots follow the drawn turret.
    const u16 angle = u16(r->header.angles[2] + r->turret_angles[2] + 0x4000);
    for (int pod = 2; pod <= 3; ++pod)
        world_kind_fire(r->nodes[pod].world, kMuzzlePoint, {.type = 1, .plane = -768, .speed_class = 3, .extra = -10},
                        angle);
    return 0;
}

void enemy_rotorcraft_draw(RotorcraftRecord* r) {
    EnemyRecord& e = r->header;
    for (int k = 1; k < 4; ++k) r->nodes[k].valid = 0;
    Matrix& hull = r->nodes[0].local;
    rot_matrix_zyx((e.angles[2] >> 4) + 1024, e.angles[1] >> 4, e.angles[0] >> 4, &hull);
    for (int i = 0; i < 3; ++i) hull.t[i] = e.position[i] >> 5;
    coord_set_root(&r->nodes[0]);
    Matrix& turret = r->nodes[1].local;
    rot_matrix_zyx(r->turret_angles[2] >> 4, r->turret_angles[1] >> 4, r->turret_angles[0] >> 4, &turret);
    turret.t[0] = -90;
    turret.t[1] = turret.t[2] = 0;
    for (int pod = 0; pod < 2; ++pod) {
        Matrix& m = r->nodes[2 + pod].local;
        rot_matrix_x(r->rotor_angles[pod] >> 4, &m);
        for (int i = 0; i < 3; ++i) m.t[i] = kPodTranslation[pod][i];
    }
    for (int k = 3; k >= 0; --k) {
        setup_node_world_lit(r->models[k].node.get());
        model_draw_biased(&r->models[k], -900);
    }
}
