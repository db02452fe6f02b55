/*
 * Drives a tank along a byte-code script and turns its turret on its own. The run state checks for
 * hits and for leaving the screen, steps the script, adds the script's offset to the spawn point,
 * then runs the turret, the fire control and the hull's drawing, in that order. The script steers
 * the rest through bits in `cursor.flags`: when to aim, to fire, to allow escape and to finish.
 * Hull and turret share one record, and hits on the hull also flash the turret. Every ending
 * passes through the release and free states, which give up the locks and then the models.
 */
#include "game/enemies/kinds/enemy_tank.h"

#include <cstdlib>

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

namespace {

// ---- The stage-2 scripts ---------------------------------------------------------------------
//
// Motion byte-code: each drives the tank along headings at ground speed,
// with the control bits set as it goes. A heading of 16384 runs up the
// screen, with the camera's path; 49152 down it, toward the camera.

constexpr u32 kOr = kMotionOrFlags, kGo = kMotionHeading, kTurn = kMotionTurn, kWaitGo = kMotionWaitMotion,
              kWait = kMotionWait, kStop = kMotionStop;
// Scripts only add bits with kOr and none of them clears any, so whatever is set here holds until
// the tank ends.
constexpr u32 kArmed = kTankAimAtPlayer | kTankMayFire;

// Drives a leg, may escape from then on, turns onto a second heading and
// drives on until the script ends.
#define TANK_LEG_TURN_LEG(h1, speed, n1, h2, turn_steps, n2)                                                     \
    {kOr, kArmed, kGo, h1, speed, n1, kWaitGo, kOr, kTankMayEscape, kTurn, h1, h2, speed, turn_steps, kWaitGo, \
     kGo, h2, speed, n2, kWaitGo, kOr, kTankScriptDone, kStop}

// Up the screen at 256 for a count of 120, a turn to heading 0 (toward +x) in 32 steps, then 400
// more. Script 1 is its mirror, ending toward -x; the pairs up to row 9 are built the same way.
constexpr u32 kScript0[] = TANK_LEG_TURN_LEG(16384, 256, 120, 0, 32, 400);
constexpr u32 kScript1[] = TANK_LEG_TURN_LEG(16384, 256, 120, 32768, 32, 400);
constexpr u32 kScript2[] = TANK_LEG_TURN_LEG(49152, 192, 90, 0, 24, 400);
constexpr u32 kScript3[] = TANK_LEG_TURN_LEG(49152, 192, 90, 32768, 24, 400);
constexpr u32 kScript4[] = TANK_LEG_TURN_LEG(0, 224, 150, 16384, 32, 300);
constexpr u32 kScript5[] = TANK_LEG_TURN_LEG(32768, 224, 150, 16384, 32, 300);
constexpr u32 kScript6[] = TANK_LEG_TURN_LEG(0, 160, 200, 49152, 48, 300);
constexpr u32 kScript7[] = TANK_LEG_TURN_LEG(32768, 160, 200, 49152, 48, 300);
constexpr u32 kScript8[] = TANK_LEG_TURN_LEG(8192, 256, 160, 24576, 64, 300);
constexpr u32 kScript9[] = TANK_LEG_TURN_LEG(24576, 256, 160, 8192, 64, 300);
// Both headings are equal, so the turn changes nothing; the row is a straight run that may escape
// after its first 60.
constexpr u32 kScript10[] = TANK_LEG_TURN_LEG(16384, 320, 60, 16384, 1, 600);
#undef TANK_LEG_TURN_LEG
// Rows 11-13 stand guard: aim and fire in place, then leave or stay.
constexpr u32 kScript11[] = {kOr, kArmed | kTankMayEscape, kWait, 600, kOr, kTankScriptDone, kStop};
// Aims for a count of 90 before the fire bit is added, so the turret has time to come round first.
constexpr u32 kScript12[] = {kOr, kTankAimAtPlayer | kTankMayEscape, kWait, 90, kOr, kTankMayFire, kWait, 600,
                             kOr, kTankScriptDone, kStop};
constexpr u32 kScript13[] = {kOr, kArmed | kTankMayEscape, kWait, 300, kGo, 16384, 256, 300, kWaitGo,
                             kOr, kTankScriptDone, kStop};

// The second value is the depth bias for hull and turret, used when the spawn parameter gives
// none.
constexpr TankScriptRow kStage2Scripts[kTankStage2Scripts] = {
    {kScript0, -200, 0},  {kScript1, -200, 0},  {kScript2, -200, 0},  {kScript3, -200, 0},  {kScript4, -200, 0},
    {kScript5, -200, 0},  {kScript6, -200, 0},  {kScript7, -200, 0},  {kScript8, -200, 0},  {kScript9, -200, 0},
    {kScript10, -200, 0}, {kScript11, -50, 0},  {kScript12, -50, 0},  {kScript13, -50, 0},
};

// ---- Looks -------------------------------------------------------------------------------------

constexpr u32 kCarrierPairs[] = {clut_pair(0x413C, 0x41BC), 0};
// Indexed by is_item_carrier. The second entry is the colour table that kCarrierPairs patches into
// a carrier's models, so the flash has to match it.
constexpr u16 kFlashClut[2] = {0x413C, 0x41BC};
constexpr i8 kFlashParts[] = {0, -1};
// By g_game_mode, then the carrier's.
constexpr u32 kDebris[3] = {debris_rgb(0x20, 0x80, 0x40), debris_rgb(0x70, 0x60, 0xB8), debris_rgb(0xF8, 0x48, 0x40)};
// Multiplied by 32 to reach world units when a shot is placed.
constexpr i32 kMuzzle[3] = {209, 0, 129};  // turret units
constexpr i16 kHoldRank = 31;
// The countdown runs to below zero, so the target is picked again every 31 frames.
constexpr i16 kRetargetFrames = 30;
constexpr i16 kTurnLimit = 448;
constexpr i32 kTurnEasing = 15;
constexpr i16 kScreenX = 192, kScreenY = 140;  // on screen
// Lies inside the on-screen box, so a tank near the edge can be seen but does not shoot.
constexpr i16 kFireX = 160, kFireY = 110;      // the turret fires
constexpr i32 kTooClose2 = 1024;               // squared screen distance

TankRecord& rec(void* record) { return *static_cast<TankRecord*>(record); }
u16 flash_clut(const TankRecord& t) { return kFlashClut[is_item_carrier(t.header.parameter) ? 1 : 0]; }
const u32* debris_colour(const TankRecord& t) {
    return &kDebris[is_item_carrier(t.header.parameter) ? 2 : (g_game_mode ? 1 : 0)];
}
LongVector* position_of(TankRecord& t) { return reinterpret_cast<LongVector*>(t.header.position); }

// The tank's point in the camera's frame (world units).
LongVector camera_point(const i32 position[3]) {
    LongVector p{};
    world_to_camera(&p.x, position);
    return p;
}

}  // namespace

// `count` is written on both paths, so a caller can read it even when the result is null.
const TankScriptRow* tank_script_table(i32 stage_id, i32* count) {
    if (stage_id == kStage2) {
        *count = kTankStage2Scripts;
        return kStage2Scripts;
    }
    *count = 0;
    return nullptr;
}

const std::array<EnemyKindRows, kTankCopyCount> g_enemy_tank_rows =
    kind_copy_rows<TankRecord, NoKindGenerator, 0x10000, kTankRows, enemy_tank_init, nullptr>();

i32 enemy_tank_init(void* record, TankCopy) {
    TankRecord& t = rec(record);
    EnemyRecord& e = t.header;
    if (g_stage_id != kStage1 && g_stage_id != kStage2) {
        e.state = nullptr;
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kTankModelFile, 2));
    // Hull and turret are built as a pair: if either fails, both are given back and the null state
    // ends the tank.
    if (!model_instance_build(&t.model, model, 0) || !model_instance_build(&t.turret.model, model, 1)) {
        model_instance_free(&t.model);
        model_instance_free(&t.turret.model);
        e.state = nullptr;
        return 0;
    }
    // Bits 8-15 are the heading in 256 steps of a turn: 0x40 in that byte gives 16384, up the
    // screen.
    e.angles[2] = u16(e.parameter & 0xFF00);
    e.angles[0] = e.angles[1] = 0;
    e.velocity[0] = e.velocity[1] = e.velocity[2] = 0;
    // The script yields offsets from the start, so the spawn point must be kept; the run state
    // overwrites the position each frame.
    t.base = *position_of(t);
    t.model.node = &t.node;
    coord_init(nullptr, &t.node);
    target_init(&t.target, position_of(t), kTankHitPoints, 20);
    t.target.flags |= kTargetCameraRelative;
    // Far outside the firing box, so the turret cannot fire before the hull has been projected
    // once.
    t.target.screen_x = t.target.screen_y = 9999;
    t.flash_state = -1;
    clut_level_init(&t.clut_level, kTankHitPoints, kTankHitPoints);
    if (is_item_carrier(e.parameter)) {
        for (ModelInstance* m : {&t.model, &t.turret.model}) {
            // Patched for index 0 and 1, so that both packet buffers show the carrier's colours.
            model_patch_clut(m, kCarrierPairs, 0);
            model_patch_clut(m, kCarrierPairs, 1);
        }
    }
    t.counter = 0;
    e.state = enemy_tank_state_run;
    return 1;
}

// Null covers a stage without a table, a row past its end and a row without a script; the run
// state treats them alike.
const TankScriptRow* enemy_tank_script_row(const TankRecord* t) {
    i32 count = 0;
    const TankScriptRow* table = tank_script_table(g_stage_id, &count);
    const i32 row = i32(t->header.parameter & kTankScriptRowMask);
    if (!table || row >= count || !table[row].script) return nullptr;
    return &table[row];
}

i32 enemy_tank_state_run(void* record) {
    TankRecord& t = rec(record);
    EnemyRecord& e = t.header;
    const bool holds_fire = (e.parameter & kTankHoldsFire) != 0;
    if (!(t.tank_flags & kTankStarted)) {
        t.tank_flags |= kTankStarted;
        // A row past the stage's table (or a stage without one) ends the
        // tank unseen and uncounted.
        const TankScriptRow* row = enemy_tank_script_row(&t);
        if (!row) {
            e.state = enemy_tank_state_release;
            return 1;
        }
        motion_script_init(&t.cursor, row->script);
        // Shifting left by 8 puts bit 23 in the sign place, and the shift back spreads it: a field
        // of 15 becomes -1 and a bias of -256, while 7 gives 1,792. 0 keeps the row's own bias.
        const i32 bias = i32(e.parameter << 8) >> 28;  // bits 20-23, signed
        t.depth_bias = bias ? i16(bias * 256) : row->depth_bias;
        t.offset = {0, 0, 0};
        // A random 0 to 31, and half of it for the first target pick, so tanks spawned together do
        // not act in step.
        t.fire_timer = i16(library_rand() & 31);
        t.hold_rank = kHoldRank;
        // The supply for the tank's whole life: fire control counts it down and nothing refills
        // it.
        t.shots_left = u8(rank_lerp_split(0, 2, 15, 15));
        t.retarget_timer = i16(t.fire_timer / 2);
        // Until the first pick the aim returns early on this null, and the turret keeps its angle.
        t.aim_target = nullptr;
        t.turret.turret_flags = 0;
        t.turret.state = enemy_tank_turret_init;
        enemy_appeared(&e);
    }
    // Both checks come before the script step, so they work on the position drawn last frame. Each
    // has already set the next state when it returns 1.
    if (enemy_tank_hit_check(&t)) return 1;
    if (enemy_tank_screen_check(&t, (t.cursor.flags & kTankMayEscape) != 0)) return 1;
    motion_script_step(&t.cursor, &t.offset, e.angles, reinterpret_cast<LongVector*>(e.velocity));
    e.position[0] = t.base.x + t.offset.x;
    e.position[1] = t.base.y + t.offset.y;
    e.position[2] = t.base.z + t.offset.z;
    // A finished script counts as an escape wherever the tank stands, even in full view.
    if (t.cursor.flags & kTankScriptDone) {
        target_release_locks(&t.target);
        enemy_escaped(&e);
        e.state = enemy_tank_state_release;
        return 1;
    }
    if (--t.retarget_timer < 0) {
        t.retarget_timer = kRetargetFrames;
        t.aim_target = &g_players[0];
    }
    if ((t.cursor.flags & kTankAimAtPlayer) && !holds_fire) t.turret.turret_flags |= kTurretAim;
    // The turret must run before the fire control, which reads the angle, the wanted direction and
    // the aim point it has just updated.
    run_object_states(&t.turret, &t);
    if ((t.cursor.flags & kTankMayFire) && (t.tank_flags & kTankOnScreen) && !holds_fire) enemy_tank_fire_control(&t);
    enemy_tank_draw(&t);
    return 0;
}

i32 enemy_tank_hit_check(TankRecord* t) {
    LockTarget& target = t->target;
    const bool hit = (target.frame_flags & kTargetKillerMask) != 0;
    if (hit) {
        target.hit_points -= target.damage;
        // Destroyed below 0, not at 0: with 100 points left, damage of 100 leaves the tank alive
        // and 101 destroys it.
        if (target.hit_points < 0) {
            EnemyRecord& e = t->header;
            enemy_destroyed_by_lock(&e, target.frame_flags, 0x10000);
            t->tank_flags |= kTankDestroyed;
            const u32 score = target_award_score(&target, score_double_if_flagged(200, e.parameter));
            item_drop_world(position_of(*t), e.parameter, i32(score));
            target_release_locks(&target);
            // The dying state uses the same bit for its own first frame; left set, its counter
            // would not be reset there.
            t->tank_flags &= ~kTankStarted;
            e.state = enemy_tank_state_dying;
            return 1;
        }
        clut_level_set(&t->clut_level, target.hit_points, kTankHitPoints);
    }
    // Called on frames without a hit too, so that a running flash can advance and end.
    model_parts_flash(&t->flash_state, &t->model, hit, flash_clut(*t), kFlashParts);
    // Carries the hit to the turret, which reads the bit later in the same frame to flash with the
    // hull.
    t->tank_flags = hit ? t->tank_flags | kTankHitNow : t->tank_flags & ~kTankHitNow;
    clut_level_apply(&t->clut_level, &t->model, g_packet_buffer_index);
    return 0;
}

i32 enemy_tank_screen_check(TankRecord* t, bool escape) {
    ScreenPoint sp{};
    // Behind the camera the on-screen bit and the stored screen point stay as they were, and the
    // tank cannot escape.
    if (project_point(&sp, 1, t->header.position, 0) < 0) return 0;  // behind the camera
    t->target.screen_x = sp.x;
    t->target.screen_y = sp.y;
    if (sp.x >= -kScreenX && sp.x <= kScreenX && sp.y >= -kScreenY && sp.y <= kScreenY) {
        t->tank_flags |= kTankOnScreen;
        return 0;
    }
    t->tank_flags &= ~kTankOnScreen;
    if (!escape) return 0;
    target_release_locks(&t->target);
    enemy_escaped(&t->header);
    t->header.state = enemy_tank_state_release;
    return 1;
}

void enemy_tank_draw(TankRecord* t) {
    EnemyRecord& e = t->header;
    Matrix& m = t->node.local;
    // Angles are kept at 65,536 a turn and the matrix takes 4,096, hence the shift by 4; positions
    // shrink by 32 for drawing.
    rot_matrix_yxz(e.angles[1] >> 4, e.angles[0] >> 4, e.angles[2] >> 4, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    coord_set_root(&t->node);
    setup_node_world_lit_due(&t->node, &t->model);
    model_draw_biased(&t->model, t->depth_bias);
    target_update(&t->target);
}

void enemy_tank_fire_control(TankRecord* t) {
    // At rank 31 or below, either of these target bits restarts the wait at 30 to 45 frames, so
    // the tank holds its fire while they keep coming.
    if (t->hold_rank >= i32(g_rank) && (t->target.frame_flags & 0x03)) {
        t->fire_timer = i16((library_rand() & 15) + 30);
        return;
    }
    if (t->shots_left == 0) return;
    if (t->fire_timer >= 0) --t->fire_timer;
    if (t->fire_timer >= 0) return;
    if (enemy_tank_turret_fire(t)) {
        --t->shots_left;
        // The product gives 0 to 59 for a 15-bit random number, added to a base that depends on
        // the rank.
        t->fire_timer = i16(((library_rand() * 60) >> 15) + rank_lerp(80, 30));
    } else {
        // A refused shot costs nothing from the supply; it is tried again after this shorter wait.
        t->fire_timer = i16((library_rand() & 15) + 30);
    }
}

i32 enemy_tank_state_dying(void* record) {
    TankRecord& t = rec(record);
    if (!(t.tank_flags & kTankStarted)) {
        t.tank_flags |= kTankStarted;
        t.counter = 0;
    }
    // The tank is no longer drawn from here on. The first frame spawns the destruction effect, the
    // fourth the debris, and both take the velocity the script last gave.
    ++t.counter;
    auto* velocity = reinterpret_cast<LongVector*>(t.header.velocity);
    if (t.counter == 1)
        spawn_destruction_effect(&t.target, 0x10011, position_of(t), velocity, 7086, t.depth_bias);
    if (t.counter == 4) {
        spawn_sprite_effect_moving(position_of(t), velocity, 16, debris_colour(t), 0);
        t.header.state = enemy_tank_state_release;
    }
    return 0;
}

// Also the way out for a tank that found no script. The models are left for the next state to
// free.
i32 enemy_tank_state_release(void* record) {
    TankRecord& t = rec(record);
    target_release_locks(&t.target);
    t.header.state = enemy_tank_state_free;
    return 0;
}

i32 enemy_tank_state_free(void* record) {
    TankRecord& t = rec(record);
    model_instance_free(&t.model);
    model_instance_free(&t.turret.model);
    t.header.state = nullptr;
    return 0;
}

// ---- The turret ------------------------------------------------------------------------------

i32 enemy_tank_turret_init(void* part, void* record) {
    TankRecord& t = rec(record);
    TankTurret& turret = *static_cast<TankTurret*>(part);
    // The first call does nothing but set the bit; the setup waits for the second.
    if (!(turret.turret_flags & kTurretStarted)) {
        turret.turret_flags |= kTurretStarted;
        return 0;
    }
    turret.turn_speed = 0;
    enemy_tank_turret_follow(&t);
    target_init(&turret.target, position_of(t), kTankHitPoints, 20);
    turret.target.flags |= kTargetCameraRelative;
    turret.flash_state = -1;
    turret.target.screen_x = turret.target.screen_y = 9999;
    turret.state = enemy_tank_turret_run;
    return 1;
}

i32 enemy_tank_turret_run(void* part, void* record) {
    TankRecord& t = rec(record);
    TankTurret& turret = *static_cast<TankTurret*>(part);
    model_parts_flash(&turret.flash_state, &turret.model, (t.tank_flags & kTankHitNow) != 0, flash_clut(t),
                      kFlashParts);
    if (turret.turret_flags & kTurretAim)
        enemy_tank_turret_aim(&t);
    else
        enemy_tank_turret_follow(&t);
    enemy_tank_turret_draw(&t);
    return 0;
}

// The hull's heading is in the world frame and the turret's angle in the camera's. Two points are
// therefore converted, the tank and one 8,192 units ahead (256 * 32), and the angle is taken
// between them on the camera's axes.
void enemy_tank_turret_follow(TankRecord* t) {
    EnemyRecord& e = t->header;
    const SinCos& sc = g_sincos_table[e.angles[2] >> 4];
    const i32 ahead[3] = {e.position[0] + ((sc.cos * 256) >> 12) * 32, e.position[1] + ((sc.sin * 256) >> 12) * 32,
                          e.position[2]};
    const LongVector p0 = camera_point(e.position), p1 = camera_point(ahead);
    t->turret.angle = u16(16 * fixed_atan2((p1.y - p0.y) >> 5, (p1.x - p0.x) >> 5));
}

// The aim: the direction from the turret to the aim target in the camera's
// frame (the playfield the ship flies on), eased toward.
void enemy_tank_turret_aim(TankRecord* t) {
    TankTurret& turret = t->turret;
    const PlayerRecord* target = t->aim_target.get();
    if (!target) return;
    const LongVector p = camera_point(t->header.position);
    ScreenPoint sp{};
    const i32 aim[3] = {target->x, target->y, target->z};
    // The player's coordinates are already in the camera's frame, hence the 0 here where the
    // hull's projection passes 1.
    if (project_point(&sp, 0, aim, 0) < 0) return;  // behind the camera
    turret.aim_point[0] = sp.x;
    turret.aim_point[1] = sp.y;
    turret.wanted = u16(16 * fixed_atan2((target->y - p.y) >> 5, (target->x - p.x) >> 5));
    // The last argument packs two numbers: the turn limit of 448 in the low half and the easing of
    // 15 in the high half.
    turret.angle = u16(approach_value_limited(i16(turret.angle), i16(turret.wanted), &turret.turn_speed,
                                              kTurnLimit | kTurnEasing << 16));
}

void enemy_tank_turret_draw(TankRecord* t) {
    EnemyRecord& e = t->header;
    Matrix r{}, m{};
    rot_matrix_zyx(t->turret.angle >> 4, e.angles[1] >> 4, e.angles[0] >> 4, &r);
    // The turret's angle is measured in the camera's frame, so the camera's rotation is multiplied
    // in before the world-lit setup.
    multiply_matrix(&r, &g_camera_rotation, &m);
    for (int i = 0; i < 3; ++i) m.t[i] = e.position[i] >> 5;
    setup_object_world_lit_due(&m, &t->turret.model);
    model_draw_biased(&t->turret.model, t->depth_bias);
}

i32 enemy_tank_turret_fire(TankRecord* t) {
    const TankTurret& turret = t->turret;
    if ((turret.turret_flags & 0x0C) || !(turret.turret_flags & kTurretStarted)) return 0;
    if (t->hold_rank >= i32(g_rank) && (turret.turret_flags & 0x10)) return 0;
    // The turn still to go, as the shorter way round.
    if (std::abs(i32(i16(turret.angle - turret.wanted))) > 4096) return 0;
    const i16 sx = t->target.screen_x, sy = t->target.screen_y;
    if (sx < -kFireX || sx > kFireX || sy < -kFireY || sy > kFireY) return 0;
    const i32 dx = sx - turret.aim_point[0], dy = sy - turret.aim_point[1];
    // The limit is 32 squared: a gap of 20 by 20 gives 800 and holds the shot, 30 by 20 gives
    // 1,300 and lets it go.
    if (dx * dx + dy * dy < kTooClose2) return 0;  // the player is too close on screen
    // The muzzle, turned with the turret in the camera's frame.
    Matrix r{};
    rot_matrix_zyx(turret.angle >> 4, t->header.angles[1] >> 4, t->header.angles[0] >> 4, &r);
    LongVector muzzle = camera_point(t->header.position);
    i32 offset[3] = {0, 0, 0};
    // The translation must be zero, so that the transform turns the muzzle's offset without
    // shifting it.
    r.t[0] = r.t[1] = r.t[2] = 0;
    matrix_point_transform(&r, kMuzzle, offset);
    muzzle.x += offset[0] * 32;
    muzzle.y += offset[1] * 32;
    muzzle.z += offset[2] * 32;
    // The shot follows the wanted direction, not the turret's angle, rounded to the nearest of 64:
    // 5000 becomes 5120, and 65300 wraps to 0.
    const AnglePair pair{u16((turret.wanted + 512) & ~1023), 0};
    spawn_shot(1, &muzzle, 0, &pair, 1, 0, 0);
    return 1;
}
