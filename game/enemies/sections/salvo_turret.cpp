/*
 * Runs a turret as a chain of states held in the record's header. The init builds two models and a
 * two-node hierarchy and installs the run state, which takes damage, checks for escape, fires and
 * draws, in that order. Being destroyed or escaping skips the rest of that run and leads through
 * short end states to the freeing of the models. The draw comes last and refreshes the matrix, the
 * camera position and the screen position, so the checks and the salvo work with the values of the
 * previous draw.
 */
#include "game/enemies/sections/salvo_turret.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"
#include "game/runtime/random.h"

// The shared end function looks for the instances right behind the header, so no field may be put
// before parts.
static_assert(ends_through<ModelsAfterHeader<2>>(offsetof(SalvoTurretRecord, parts)),
              "object_end_free_models2 frees the parts");

namespace {

// Each copy keeps these with the same values.
constexpr i32 kMuzzle[3] = {0, 0, 320};
// Indexed by mount slot, so a slot must stay within 0 to 4. Slots 1 to 4 open fire 30 frames
// apart.
constexpr i16 kStartDelay[5] = {60, 520, 550, 580, 610};
constexpr i8 kPartList[] = {0, 1, -1};
constexpr u32 kSmokeColour = debris_rgb(0x90, 0x90, 0x90);
constexpr AnglePair kMuzzleAngles{1, 0};
// 65,536 / 256 makes one turn in 256 frames.
constexpr u16 kSpinStep = 256;
constexpr i16 kEscapeY = 168;
constexpr i16 kBandTop = -40, kBandBottomMounted = 64, kBandBottomFree = 32;

SalvoTurretRecord& rec(void* record) { return *static_cast<SalvoTurretRecord*>(record); }
bool mounted(const SalvoTurretRecord& t) { return t.mount_slot != 0; }
u32 shot_style(const SalvoTurretRecord& t) { return (t.header.parameter >> 24) & 15; }
LongVector* position_copy(SalvoTurretRecord& t) { return reinterpret_cast<LongVector*>(&t.target.x); }
LongVector* velocity_of(SalvoTurretRecord& t) { return reinterpret_cast<LongVector*>(t.header.velocity); }

void fire(SalvoTurretRecord& t, const LongVector& muzzle) {
    // Only zero or nonzero matters here; styles 1 to 15 all fire the same shot.
    if (shot_style(t) != 0)
        spawn_shot(6, &muzzle, 3, &kMuzzleAngles, 4, u16(-64), 3);
    else
        spawn_shot_ex(7, nullptr, &muzzle, 3, &kMuzzleAngles, 0, 0, u16(-128), 1);
}

// The timer runs only past the start delay and strictly inside the band, so a turret that leaves
// the band keeps its count and resumes from it.
void salvo(SalvoTurretRecord& t) {
    const i32 start_delay = kStartDelay[mounted(t) ? t.mount_slot : 0];
    const i16 band_bottom = mounted(t) ? kBandBottomMounted : kBandBottomFree;
    if (t.age <= start_delay || t.target.screen_y <= kBandTop || t.target.screen_y >= band_bottom) return;
    const LongVector v{kMuzzle[0], kMuzzle[1], kMuzzle[2]};
    LongVector muzzle{};
    // The muzzle offset is turned by the base matrix, scaled by 32 to world units and added to the
    // turret's camera position.
    apply_matrix_long(&t.base_node.local, &v, &muzzle);
    muzzle = {muzzle.x * 32 + t.camera_position[0], muzzle.y * 32 + t.camera_position[1],
              muzzle.z * 32 + t.camera_position[2]};
    if (t.shots_left != 0) {
        // The test precedes the increment. With an interval of 120 the first shot comes on the
        // 122nd counted frame; the timer then goes on from 1, so later shots are 121 frames apart.
        if (t.shot_timer > i32(t.fire_interval)) {
            fire(t, muzzle);
            --t.shots_left;
            t.shot_timer = 0;
        }
        ++t.shot_timer;
    }
    // The glow starts when the timer meets half the interval, once per shot (60 for 120), and
    // follows the muzzle from the next count on. It is left alone while the handle holds no slot.
    if (shot_style(t) == 0 && t.shots_left != 0) {
        const i32 half = i32(t.fire_interval) >> 1;
        if (t.shot_timer == half) spawn_effect_type27(&t.charge, 2);
        if (t.shot_timer > half && t.charge.slot > 0) effect27_set(&t.charge, &muzzle, 6144, -256);
    }
}

}  // namespace

const std::array<EnemyKindRows, kSalvoTurretCopyCount> g_salvo_turret_rows =
    kind_copy_rows_weighted<SalvoTurretRecord, kSalvoTurretRows, salvo_turret_init>();

i32 salvo_turret_init(void* record, SalvoTurretCopy copy) {
    SalvoTurretRecord& t = rec(record);
    EnemyRecord& e = t.header;
    t.copy = u8(copy);
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kSalvoTurretRows[copy].model_file,
                                                              kSalvoTurretModelEntry[copy]));
    // On failure both instances are released and the state is cleared before anything else has
    // been set up.
    if (!model_build_all(t.parts, model)) {
        model_instances_free(t.parts, 2);
        e.state = nullptr;
        return 0;
    }
    t.parts[0].node = &t.spin_node;
    t.parts[1].node = &t.base_node;
    coord_init(nullptr, &t.base_node);
    coord_init(&t.base_node, &t.spin_node);
    // Must be set before the hit points and the interval are chosen, since mounted() reads it.
    t.mount_slot = u8((e.parameter >> 16) & 15);
    target_init(&t.target, reinterpret_cast<LongVector*>(t.camera_position),
                mounted(t) ? kSalvoTurretMountedHitPoints : kSalvoTurretHitPoints, 32);
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    e.angles[0] = e.angles[1] = e.angles[2] = 0;
    // Free-standing turrets vary by 0 to 9 frames and fire sooner as the rank rises; below rank 64
    // the result is doubled. With parameter 0, rank 40 and a random 5: 120 + 5 - 10 = 115, doubled
    // to 230.
    i32 interval = (e.parameter & 255) != 0 ? i32(e.parameter & 255) : 120;
    if (!mounted(t)) interval += library_rand() % 10 - (i32(g_rank) >> 2);
    if (g_rank < 64) interval *= 2;
    t.fire_interval = u16(interval);
    const i32 size = (e.parameter >> 8) & 255;
    t.shots_left = i16(size != 0 ? size : 6);
    t.age = t.shot_timer = 0;
    t.spin_angle = 0;
    t.crash_flag = 0;
    t.flash_state = -1;
    t.charge = {kNoSlot, 0};
    // Reported only once the models exist; every way out of the run state then reports either a
    // destruction or an escape.
    enemy_appeared(&e);
    e.state = salvo_turret_run;
    return 0;
}

i32 salvo_turret_run(void* record) {
    SalvoTurretRecord& t = rec(record);
    // The damage check leaves the change of state to its caller, whereas the exit check installs
    // the next state itself.
    if (!salvo_turret_damage(&t)) {
        t.header.state = salvo_turret_death;
        return 1;
    }
    if (!salvo_turret_exit_check(&t)) return 1;
    salvo(t);
    t.spin_angle = u16(t.spin_angle + kSpinStep);
    ++t.age;
    salvo_turret_draw(&t);
    return 0;
}

i32 salvo_turret_damage(SalvoTurretRecord* t) {
    LockTarget& lt = t->target;
    EnemyRecord& e = t->header;
    const u8 killer = lt.frame_flags & kTargetKillerMask;
    if (killer != 0) {
        lt.hit_points -= lt.damage;
        // Destruction needs a value below zero: 511 points survive 511 damage and fall to 512.
        // This test comes before the crash flag, so a kill on the crash frame still scores.
        if (lt.hit_points < 0) {
            target_release_locks(&lt);
            enemy_destroyed_by_lock(&e, lt.frame_flags, 0x10000);
            target_award_score(&lt, g_stage_id == kStage2 ? 100 : 200);
            spawn_destruction_effect_world(&lt, kEffectExplosionSprite2, position_copy(*t), velocity_of(*t), 8192, -128);
            return 0;
        }
    }
    if (t->crash_flag != 0) {
        target_release_locks(&lt);
        enemy_destroyed_by_lock(&e, lt.frame_flags, 0x10000);
        spawn_effect_at_world(kEffectExplosionSprite2, position_copy(*t), velocity_of(*t), 8192, -128);
        return 0;
    }
    model_parts_flash(&t->flash_state, t->parts, killer, kSalvoTurretRows[t->copy].flash_clut, kPartList);
    return 1;
}

i32 salvo_turret_exit_check(SalvoTurretRecord* t) {
    // Both limits are inclusive: 168 stays, 169 escapes.
    if (t->target.screen_y >= -kEscapeY && t->target.screen_y <= kEscapeY) return 1;
    target_release_locks(&t->target);
    enemy_escaped(&t->header);
    t->header.state = object_end_next_frame_models2;
    return 0;
}

i32 salvo_turret_death(void* record) {
    SalvoTurretRecord& t = rec(record);
    t.age = 0;
    spawn_sprite_effect_sized_moving(reinterpret_cast<LongVector*>(t.header.position), velocity_of(t), 16,
                                     &kSmokeColour, 8192, 2048, 8);
    t.header.state = object_end_next_frame_models2;
    return 0;
}

// Puts one state between the last draw and the release of the instances.
i32 object_end_next_frame_models2(void* record) {
    static_cast<EnemyRecord*>(record)->state = object_end_free_models2;
    return 0;
}

void salvo_turret_camera_position(SalvoTurretRecord* t) {
    // The matrix offset is added before the rotation and is in units of 32 world units: z 48,000
    // with an offset of -1,000 gives 16,000.
    const LongVector v{t->header.position[0] + g_camera_matrix.t[0] * 32,
                       t->header.position[1] + g_camera_matrix.t[1] * 32,
                       t->header.position[2] + g_camera_matrix.t[2] * 32};
    LongVector out{};
    apply_matrix_long(&g_camera_matrix, &v, &out);
    t->camera_position[0] = out.x;
    t->camera_position[1] = out.y;
    t->camera_position[2] = out.z;
}

void salvo_turret_draw(SalvoTurretRecord* t) {
    EnemyRecord& e = t->header;
    salvo_turret_camera_position(t);
    // Needs the camera position just computed, which is the target's source.
    target_update(&t->target);
    Matrix& base = t->base_node.local;
    if (mounted(*t)) {
        base = t->mount_matrix;
    } else {
        rot_matrix_xyz(e.angles[0] >> 4, e.angles[1] >> 4, e.angles[2] >> 4, &base);
        for (int i = 0; i < 3; ++i) base.t[i] = e.position[i] >> 5;
    }
    coord_set_root(&t->base_node);
    t->spin_node.valid = 0;
    Matrix& spin = t->spin_node.local;
    // The spin angle turns only a free-standing turret; a mounted one takes the carrier's
    // rotation, though the run keeps counting the angle.
    if (mounted(*t)) {
        spin = t->mount_matrix;
    } else {
        rot_matrix_z(t->spin_angle >> 4, &spin);
    }
    // The upper part turns about the base's origin, so the carrier's translation must not be
    // applied a second time.
    spin.t[0] = spin.t[1] = spin.t[2] = 0;
    // Mounted turrets use a fixed depth, so their light does not change with distance.
    const i32 level = depth_light_level(mounted(*t) ? -512 : t->camera_position[2] >> 5);
    const i32 bias = mounted(*t) ? -256 : 0;
    setup_node_world_camlit_level_due(&t->spin_node, &t->parts[0], level);
    model_draw_biased(&t->parts[0], bias);
    setup_node_world_camlit_level_due(&t->base_node, &t->parts[1], level);
    model_draw_biased(&t->parts[1], bias);
}
