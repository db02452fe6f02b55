/*
 * Runs a gunship enemy with two breakable arms and two rotors, from its spawn to its final blast.
 * Init builds seven model instances on a small node tree and picks one of two openings: held to a
 * world point, or flying in on its own. Both lead through the rise to the attack, and from there
 * to leaving the screen or to death. The live states settle body damage first, then set up motion;
 * the draw method applies the velocity to the position, submits targets and rebuilds the nodes. A
 * live state returns 1 when it switches state before drawing, and 0 once it has drawn.
 */
#include "game/enemies/kinds/twin_arm_gunship.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/gunship_common.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/flash_effects.h"
#include "game/play/effects/hit_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"

static_assert(ends_through<ModelsAfterHeader<7>>(offsetof(TwinArmGunshipRecord, models)),
              "the end state frees the instances through this prefix");

namespace {

// Geometry units, body frame.
constexpr LongVector kArmMounts[2] = {{-8, 212, -172}, {-8, -212, -172}};
constexpr LongVector kForearmJoints[2] = {{94, 1, -5}, {94, -1, -5}};
constexpr LongVector kArmMuzzles[2] = {{250, 1, -5}, {250, -1, -5}};
constexpr LongVector kBodyGun = {270, 0, -40};
constexpr LongVector kRotorMounts[2] = {{-172, 322, 12}, {-172, -322, 12}};
// The three tips lie about 454 units from the hub axis and 120 degrees apart, so one set serves
// both rotors whatever their spin.
constexpr i32 kGlowTips[3][4] = {{454, 0, 143, 0}, {-230, -396, 143, 0}, {-230, 396, 143, 0}};
constexpr i32 kGlowHub[4] = {0, 0, 143, 0};
constexpr u8 kGlowColourTip[4] = {0x10, 0x40, 0x20, 0};
constexpr u8 kGlowColourHub[4] = {0x08, 0x20, 0x10, 0};
constexpr u32 kFinalColour[2] = {debris_rgb(0x80, 0x40, 0x90), debris_rgb(0x60, 0xA8, 0x80)};
// Instance indices ended by -1. A body hit flashes the body and both first arm pieces; an arm hit
// flashes that arm's second piece and the rotor on the same side.
constexpr i8 kBodyFlashParts[] = {0, 1, 4, -1};
constexpr i8 kArmFlashParts[2][3] = {{2, 3, -1}, {5, 6, -1}};
// The models and nodes of each arm's two pieces, and of each rotor.
constexpr i32 kArmParts[2][2] = {{1, 2}, {4, 5}};
constexpr i32 kRotorParts[2] = {3, 6};
// Screen rows of the side-entry variants 2 and 3.
constexpr i16 kSideRows[2] = {-136, -150};
constexpr u32 kSilent = u32(kEffectSilent) << 16;
constexpr i16 kLaunchFrames = 60;
constexpr i16 kSideEntryFrames = 95;
constexpr i16 kAttackFrames = 450;
constexpr i16 kDeathFrames = 132;
constexpr i32 kBaseScore = 1000;
constexpr FallBursts kFallBursts{.period = 12, .offset_mask = 0x1FFF, .loud_period = 24, .burst_scale = 8192,
                                 .burst_bias = -512, .flash_scale = 2048, .flash_bias = -512, .mirrored_flash = true};
constexpr FinalBlast kFinalBlast{.flash_scale = 8192, .burst_scale = 16384, .bias = -256, .debris_size = 16384,
                                 .debris_speed = 12288, .debris_packed = 4};

TwinArmGunshipRecord& rec(void* record) { return *static_cast<TwinArmGunshipRecord*>(record); }
LongVector* position_of(TwinArmGunshipRecord& g) { return reinterpret_cast<LongVector*>(g.header.position); }
LongVector* velocity_of(TwinArmGunshipRecord& g) { return reinterpret_cast<LongVector*>(g.header.velocity); }
LongVector* arm_point_of(TwinArmGunshipRecord& g, i32 arm) { return reinterpret_cast<LongVector*>(g.arm_point[arm]); }
u16 flash_clut(const TwinArmGunshipRecord& g) { return kTwinArmRows[g.copy].flash_clut; }
// Variant 2 by the spawn parameter (the variant byte later holds the side).
bool tough(const TwinArmGunshipRecord& g) { return (g.header.parameter & 15) == 2; }
bool no_attack(const TwinArmGunshipRecord& g) { return (g.header.parameter & 0xF0000) != 0; }
// Counts on kTwinArmGone not comparing above kTwinArmIntact; otherwise a lost arm would go on
// being drawn and steered as a breaking one.
bool arm_breaking(const TwinArmGunshipRecord& g, i32 arm) { return g.arm_state[arm] > kTwinArmIntact; }

// The result is in 4096ths of a turn, while the record's angles use 65,536 a turn, so callers
// multiply it by 16: 0x400 becomes 0x4000, a quarter turn.
i16 aim_angle(const LongVector& at) {
    AimPoint a{at.x, at.y, at.z, 0};
    return aim_at_player(3, &a);
}

// A point of the body frame (geometry units) in world units at the position.
LongVector body_point(TwinArmGunshipRecord& g, const LongVector& offset) {
    LongVector p;
    // Rotates by the body node's matrix, so that must already hold this frame's angles. The factor
    // 32 turns geometry units into world units.
    apply_matrix_long(&g.nodes[0].local, &offset, &p);
    return {p.x * 32 + g.header.position[0], p.y * 32 + g.header.position[1], p.z * 32 + g.header.position[2]};
}

void spawn_muzzle_glows(TwinArmGunshipRecord& g) {
    for (ObjectHandle& h : g.muzzle_glows) spawn_effect_type27(&h, 1);
}

void place_muzzle_glows(TwinArmGunshipRecord& g) {
    for (i32 arm = 0; arm < 2; ++arm) {
        // Skips an arm without a glow effect, and a broken one, whose node no longer describes a
        // shoulder.
        if (g.muzzle_glows[arm].slot < 0 || g.arm_state[arm] != kTwinArmIntact) continue;
        LongVector p;
        twin_arm_gunship_arm_muzzle(&g, &p, arm);
        effect27_set(&g.muzzle_glows[arm], &p, 4096, -256);
    }
}

void face_player(TwinArmGunshipRecord& g) {
    // Only sets the target; approach_angle moves the current angle towards it by a limited amount,
    // so the body swings round over several frames.
    g.facing.target = u16(aim_angle(*position_of(g)) * 16);
    approach_angle(&g.facing);
    g.header.angles[2] = g.facing.current;
}

// The heading is left alone, so the craft flies off along the course it had at the end of the
// attack (or of the rise) while body and arms swing back to their rest angles.
void start_leave(TwinArmGunshipRecord& g) {
    g.header.state = twin_arm_gunship_leave;
    g.speed = 96;
    g.facing.target = 0xC000;
    g.arm_angle[0].target = g.arm_angle[1].target = 0;
}

void release_all_locks(TwinArmGunshipRecord& g) {
    target_release_locks(&g.body_target);
    for (LockTarget& t : g.arm_targets) target_release_locks(&t);
}

// One piece of a breaking arm: it tumbles, flies along its own x axis
// (never climbing), drops and smokes.
void draw_piece(TwinArmGunshipRecord& g, i32 arm, i32 piece, i32 s) {
    // From the break on, this node's local matrix is a world transform in geometry units, not one
    // relative to its parent, so it is drawn directly and scaled by 32 for effects.
    CoordNode& n = g.nodes[kArmParts[arm][piece]];
    TwinArmPieces& p = twin_arm_pieces(g, arm);
    Matrix turn{};
    // The turn per frame shrinks as s grows: 252 of 4096 about x at s = 1, 128 at s = 32, with
    // half of that about z.
    rot_matrix_x((64 - s) * 4, &turn);
    rotate_matrix_z(((64 - s) * 4) >> 1, &turn);
    multiply_matrix_left(&n.local, &turn);
    const LongVector along{p.speed[piece], 0, 0};
    LongVector step;
    apply_matrix_long(&n.local, &along, &step);
    n.local.t[0] += step.x;
    n.local.t[1] += step.y;
    // Only the downward part of the flight along the piece's axis is kept. The fall word grows by
    // 12 a frame and is divided by 32, so after 32 frames it adds 12 units of drop a frame.
    n.local.t[2] += std::min(step.z, 0) - (p.fall[piece] >> 5);
    ModelInstance* m = &g.models[kArmParts[arm][piece]];
    setup_object_play_depthlit_due_b(&n.local, m);
    model_draw_biased(m, 0);
    const LongVector at{n.local.t[0] * 32, n.local.t[1] * 32, n.local.t[2] * 32};
    if (s % 5 == 0) spawn_effect_at(kEffectBurstSprite | kSilent, &at, &g_zero_vector, 4096, -32);
    if (p.speed[piece] > 64) p.speed[piece] = u16(p.speed[piece] - 8);
    p.fall[piece] = u16(p.fall[piece] + 12);
}

void draw_breaking_arm(TwinArmGunshipRecord& g, i32 arm) {
    const i32 s = g.arm_state[arm];
    for (i32 piece = 0; piece < 2; ++piece) draw_piece(g, arm, piece, s);
    ++g.arm_state[arm];
    model_parts_flash(&g.flash_state[1 + arm], g.models, 0, flash_clut(g), kArmFlashParts[arm]);
    if (g.arm_state[arm] <= kTwinArmBreakFrames) return;
    for (i32 piece = 0; piece < 2; ++piece) {
        const Matrix& m = g.nodes[kArmParts[arm][piece]].local;
        const LongVector at{m.t[0] * 32, m.t[1] * 32, m.t[2] * 32};
        spawn_effect_at(kEffectExplosionSprite1b, &at, &g_zero_vector, 4096, -32);
    }
    g.arm_state[arm] = kTwinArmGone;
    // The knock from losing the arm has died down by now; steering takes over again from this low
    // speed.
    g.speed = 64;
}

}  // namespace

const std::array<EnemyKindRows, kTwinArmCopyCount> g_twin_arm_gunship_rows =
    kind_copy_rows<TwinArmGunshipRecord, NoKindGenerator, 0x80000, kTwinArmRows, twin_arm_gunship_init, nullptr>();

// ---- Init ----------------------------------------------------------------------------------------

i32 twin_arm_gunship_init(void* record, TwinArmCopy copy) {
    TwinArmGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    const u8 variant = u8(e.parameter & 15);
    // Leaving before enemy_appeared keeps the enemy counts untouched by a bad parameter.
    if (variant > 3) {  // no such gunship: gone before it is counted
        e.state = nullptr;
        return 0;
    }
    g.copy = u8(copy);
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kTwinArmRows[copy].model_file, 2));
    if (!kind_models_build(&e, g.models, 4, model)) return 0;
    // The second arm and rotor reuse the first ones' models: instances 4, 5 and 6 take entries 1,
    // 2 and 3.
    for (i32 k = 4; k < 7; ++k)
        if (!model_instance_build(&g.models[k], model, u32(k - 3))) {
            model_instances_free(g.models, 7);
            e.state = nullptr;
            return 0;
        }
    coord_init(nullptr, &g.nodes[0]);
    // Nodes 1 and 4 hang on the body and carry 2 and 5, so an arm's second piece follows its
    // first. Nodes 3 and 6, the rotors, hang on the body.
    constexpr i32 kParent[7] = {-1, 0, 1, 0, 0, 4, 0};
    for (i32 k = 0; k < 7; ++k) {
        g.models[k].node = &g.nodes[k];
        if (k > 0) coord_init(&g.nodes[kParent[k]], &g.nodes[k]);
    }
    shape_init_sphere(&g.shape, position_of(g), 8192);
    g.variant = variant;
    target_init(&g.body_target, position_of(g), variant == 2 ? kTwinArmBodyHitPointsTough : kTwinArmBodyHitPoints, 32);
    for (i32 arm = 0; arm < 2; ++arm) {
        target_init(&g.arm_targets[arm], arm_point_of(g, arm), -1, 5);
        // Negative hit points keep the arms out of the damage and target passes until the attack
        // starts and gives them real ones.
        g.arm_targets[arm].hit_points = -1;
    }
    // Variants 0 and 1 keep the placed position as a world anchor and derive the camera-space
    // position from it. The copy must come first, since world_to_camera overwrites the position.
    if (variant < 2) {
        for (i32 i = 0; i < 3; ++i) g.anchor[i] = e.position[i];
        world_to_camera(e.position, g.anchor);
        e.velocity[1] = 0;
        g.speed = 0;
        g.heading = 0;
    } else {
        // A zero depth means the spawn gave no placement, so a default depth and a row chosen by
        // variant are used.
        if (e.position[2] == 0) {
            e.position[0] = 0;
            e.position[2] = -24576;
            i32 row = 0;
            if (screen_row_to_playfield(kSideRows[variant - 2], -768, &row)) e.position[1] = row * 32;
        }
        // Comes in on the side away from player 1: with the player at positive x, the craft starts
        // at -40960.
        e.position[0] = g_players[0].x > 0 ? -40960 : 40960;
        g.speed = 2047;
        g.heading = 0xC000;
    }
    e.velocity[0] = e.velocity[2] = 0;
    e.angles[0] = e.angles[1] = 0;
    e.angles[2] = 0xC000;
    for (i16& f : g.flash_state) f = -1;
    g.tilt_x = {e.angles[0], 0, 0, 96};
    g.tilt_y = {e.angles[1], 0, 0, 96};
    g.facing = {e.angles[2], 0, 0, 256};
    for (AngleApproach& a : g.arm_angle) a = {0, 0, 0, 256};
    // The side-entry variants fly at once and need their rotor glows now; the anchored ones get
    // theirs at launch. Empty slots mark handles without an effect.
    for (ObjectHandle& h : g.rotor_glows) {
        h.slot = kNoSlot;
        if (variant >= 2) spawn_effect_type6(&h, 4);
    }
    for (ObjectHandle& h : g.muzzle_glows) h.slot = kNoSlot;
    g.timer = g.volley_timer = g.shots_left = g.burst_size = 0;
    g.rotor_angle = g.forearm_spin = 0;
    g.firing = 0;
    g.arm_state[0] = g.arm_state[1] = kTwinArmIntact;
    g.shot_interval = 10;
    g.released = variant >= 2 ? kTwinArmLetGo : kTwinArmHeld;
    enemy_appeared(&e);
    e.state = variant < 2 ? twin_arm_gunship_anchored : twin_arm_gunship_side_entry;
    return 0;
}

// ---- Live states ---------------------------------------------------------------------------------

i32 twin_arm_gunship_anchored(void* record) {
    TwinArmGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!twin_arm_gunship_damage(&g)) return twin_arm_gunship_death_start(&g);
    twin_arm_gunship_arm_damage(&g);
    // Held until the hold time runs out or `released` says to let go, whichever comes first.
    // Velocity is zero here, so the draw adds nothing to the position taken from the anchor.
    if (g.timer < kTwinArmHoldFrames && g.released != kTwinArmLetGo) {
        world_to_camera(e.position, g.anchor);
        ++g.timer;
        twin_arm_gunship_draw(&g);
        return 0;
    }
    g.timer = 0;
    e.state = twin_arm_gunship_launched;
    e.velocity[2] = 48;
    g.released = kTwinArmLetGo;
    i32 at[3];
    world_to_camera(at, g.anchor);
    // The position still holds last frame's anchor point, so the difference is the anchor's motion
    // over one frame. The craft starts with that motion instead of stopping dead when it is let
    // go.
    e.velocity[0] = at[0] - e.position[0];
    e.velocity[1] = at[1] - e.position[1];
    g.heading = u16(fixed_atan2(e.velocity[1], e.velocity[0]) * 16);
    g.speed = e.velocity[1];
    for (ObjectHandle& h : g.rotor_glows) spawn_effect_type6(&h, 4);
    return 1;
}

i32 twin_arm_gunship_launched(void* record) {
    TwinArmGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!twin_arm_gunship_damage(&g)) return twin_arm_gunship_death_start(&g);
    twin_arm_gunship_arm_damage(&g);
    if (g.timer > kLaunchFrames) {
        g.timer = 0;
        e.state = twin_arm_gunship_rise;
        if (!no_attack(g)) spawn_muzzle_glows(g);
        // The rise turns the body through `facing`, so that must start from the angle actually
        // shown or the body would jump.
        g.facing.current = e.angles[2];
        g.released = kTwinArmLaunched;
        g.heading = (e.parameter & 15) == 0 ? 0xE000 : 0xA000;
        return 1;
    }
    if (g.speed > 192) g.speed -= g.speed >> 4;
    twin_arm_gunship_steer(&g);
    // Has to follow the steering, which rewrites x and y velocity from heading and speed and would
    // wipe out this extra push.
    if (g.body_target.screen_y > 0) e.velocity[1] += g.speed;
    twin_arm_gunship_draw(&g);
    ++g.timer;
    return 0;
}

i32 twin_arm_gunship_side_entry(void* record) {
    TwinArmGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!twin_arm_gunship_damage(&g)) return twin_arm_gunship_death_start(&g);
    twin_arm_gunship_arm_damage(&g);
    if (g.timer > kSideEntryFrames) {
        g.timer = 0;
        e.state = twin_arm_gunship_rise;
        e.velocity[2] = 192;
        g.released = kTwinArmLetGo;
        g.heading = u16(aim_angle(*position_of(g)) * 16);
        spawn_muzzle_glows(g);
        return 1;
    }
    // Full speed for the first 66 frames, then a sixteenth is lost each frame: 2047, 1920, 1800
    // and so on.
    if (g.timer > 65) g.speed -= g.speed >> 4;
    twin_arm_gunship_steer(&g);
    ++g.timer;
    twin_arm_gunship_draw(&g);
    return 0;
}

i32 twin_arm_gunship_rise(void* record) {
    TwinArmGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!twin_arm_gunship_damage(&g)) return twin_arm_gunship_death_start(&g);
    twin_arm_gunship_arm_damage(&g);
    // Reaching depth 0 ends the climb. Depth and its velocity are zeroed so the attack stays
    // exactly on the players' plane.
    if (e.position[2] > 0) {
        g.timer = 0;
        if (no_attack(g)) {
            start_leave(g);
            return 1;
        }
        e.state = twin_arm_gunship_attack;
        e.position[2] = e.velocity[2] = 0;
        g.speed = 96;
        g.firing = 1;
        g.volley_timer = 1;
        // Shots per burst grow with rank: rank 1 gives 2, rank 64 gives 3 and rank 128 gives 5.
        g.burst_size = g.shots_left = i16(((i32(g_rank) - 1) >> 5) + 2);
        // For the side-entry variants the byte now becomes the side the craft is on, which decides
        // the course below. Later code must read the spawn parameter to learn the original
        // variant.
        if ((e.parameter & 15) >= 2) g.variant = e.position[0] > 0 ? 1 : 0;
        g.heading = g.variant != 0 ? 0x6000 : 0x2000;
        g.released = kTwinArmAttacking;
        const i32 arm_hp = tough(g) ? kTwinArmArmHitPointsTough : kTwinArmArmHitPoints;
        // Only from here can the arms be hit: this replaces the -1 hit points set at init.
        for (i32 arm = 0; arm < 2; ++arm) target_init(&g.arm_targets[arm], arm_point_of(g, arm), arm_hp, 5);
        return 1;
    }
    const i32 most = tough(g) ? 1024 : 768;
    i32& vz = e.velocity[2];
    // Speeds up by 8 a frame in the depths, then loses a sixteenth a frame until an eighth of the
    // top speed, 96 or 128, so it arrives gently but never stalls below the plane.
    if (e.position[2] < -12288) {
        if (vz < most) vz += 8;
    } else if (vz > most / 8) {
        vz -= vz >> 4;
    }
    g.speed -= g.speed >> (tough(g) ? 3 : 6);
    twin_arm_gunship_steer(&g);
    if (g.body_target.screen_y > 0) e.position[1] += 320;
    face_player(g);
    // No test for a broken arm is needed, since the arms cannot be damaged before the attack.
    for (i32 arm = 0; arm < 2; ++arm) {
        if (g.muzzle_glows[arm].slot < 0) continue;
        LongVector p;
        twin_arm_gunship_arm_muzzle(&g, &p, arm);
        effect27_set(&g.muzzle_glows[arm], &p, 4096, -256);
    }
    twin_arm_gunship_draw(&g);
    ++g.timer;
    return 0;
}

i32 twin_arm_gunship_attack(void* record) {
    TwinArmGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (!twin_arm_gunship_damage(&g)) return twin_arm_gunship_death_start(&g);
    twin_arm_gunship_arm_damage(&g);
    if (g.timer > kAttackFrames) {
        start_leave(g);
        return 1;
    }
    i16& v = g.volley_timer;
    // Moving and firing take turns. While moving, the craft speeds up to 320 for some 70 frames,
    // brakes towards 96, and then starts a volley; it turns to the player only in this phase.
    if (!g.firing) {
        if (v < 70) {
            g.speed = std::min(g.speed + 8, 320);
        } else {
            if (g.speed > 96) g.speed -= g.speed >> 4;
            if (v > 90) {
                g.firing = 1;
                g.shots_left = g.burst_size;
                v = 0;
            }
        }
        face_player(g);
        place_muzzle_glows(g);
    } else {
        // A volley holds two bursts with a shot every 10 frames. With a burst of 5, shots leave at
        // 10 to 50 and, after the refill at 90, at 100 to 140. The second burst is a quarter
        // faster: 896 becomes 1120 at rank 128.
        if (v % g.shot_interval == 0 && g.shots_left > 0) {
            i32 speed = i32(g_rank) + 768;
            if (v > 90) speed += speed >> 2;
            for (i32 arm = 0; arm < 2; ++arm) {
                if (g.arm_state[arm] != kTwinArmIntact) continue;
                LongVector p;
                twin_arm_gunship_arm_muzzle(&g, &p, arm);
                const AnglePair pair{u16(e.angles[2] + g.arm_angle[arm].current), 0};
                spawn_shot_ex(2, nullptr, &p, 5, &pair, i16(speed), 1, u16(-32), 0);
            }
            --g.shots_left;
        }
        if (v == 90) g.shots_left = g.burst_size;
        if (v > 180) {
            v = 0;
            g.firing = 0;
            spawn_muzzle_glows(g);
        }
        // The spin is in 4096ths of a turn, so the arm's outer piece goes round once in 32 frames
        // while firing.
        g.forearm_spin = u16(g.forearm_spin + 128);
    }
    if (g.arm_state[0] == kTwinArmGone && g.arm_state[1] == kTwinArmGone) {
        // With both arms lost the body gun takes over, in either phase: every 20 frames below rank
        // 64, every 9 at rank 64 and every 8 at rank 128.
        i32 every = 10 - (i32(g_rank) >> 6);
        if (g_rank < 64) every *= 2;
        if (g.timer % every == 0) {
            const LongVector p = body_point(g, kBodyGun);
            const AnglePair pair{0, 0};
            spawn_shot(4, &p, 3, &pair, 4, u16(-64), 0);
        }
    }
    // The course bends slowly: over the 451 frames of the attack 20 a frame adds up to 9020, about
    // 50 degrees, taking a start at 45 degrees to just past the x axis. This also sets the
    // direction of the exit.
    g.heading = u16(g.heading + (g.variant != 0 ? 20 : -20));
    twin_arm_gunship_arm_aim(&g);
    twin_arm_gunship_steer(&g);
    ++v;
    ++g.timer;
    twin_arm_gunship_draw(&g);
    return 0;
}

i32 twin_arm_gunship_leave(void* record) {
    TwinArmGunshipRecord& g = rec(record);
    if (!twin_arm_gunship_damage(&g)) return twin_arm_gunship_death_start(&g);
    // Zero here means the craft has already been handed to its end state, so nothing may be drawn
    // or damaged any more.
    if (!twin_arm_gunship_offscreen(&g)) return 1;
    twin_arm_gunship_arm_damage(&g);
    g.speed = std::min(g.speed + 8, 768);
    approach_angle(&g.facing);
    g.header.angles[2] = g.facing.current;
    for (i32 arm = 0; arm < 2; ++arm)
        if (g.arm_state[arm] == kTwinArmIntact) approach_angle(&g.arm_angle[arm]);
    twin_arm_gunship_steer(&g);
    ++g.timer;
    twin_arm_gunship_draw(&g);
    return 0;
}

// Despite the name, 1 means still on screen, within 208 of the centre sideways. Otherwise it drops
// all locks, reports the escape, sets the end state and returns 0.
i32 twin_arm_gunship_offscreen(TwinArmGunshipRecord* g) {
    if (g->body_target.screen_x >= -208 && g->body_target.screen_x <= 208) return 1;
    release_all_locks(*g);
    enemy_escaped(&g->header);
    g->header.state = kind_end_next_frame<kTwinArmTail>;
    return 0;
}

// ---- Arms ----------------------------------------------------------------------------------------

void twin_arm_gunship_arm_aim(TwinArmGunshipRecord* g) {
    for (i32 arm = 0; arm < 2; ++arm) {
        if (g->arm_state[arm] != kTwinArmIntact) continue;
        LongVector p = *arm_point_of(*g, arm);
        project_to_playfield_screen(&p, &p);
        // The arm's angle is relative to the body. An aim of 0xB000 with the body at 0xC000 wraps
        // to 0xF000, an eighth of a half turn back.
        g->arm_angle[arm].target = u16(aim_angle(p) * 16 - g->header.angles[2]);
        approach_angle(&g->arm_angle[arm]);
    }
}

void twin_arm_gunship_arm_muzzle(TwinArmGunshipRecord* g, LongVector* out, i32 arm) {
    Matrix m{};
    // Valid only for an intact arm whose nodes have been drawn once: it multiplies the body and
    // shoulder rotations and adds the stored arm point. After a break the shoulder node holds a
    // world transform.
    multiply_matrix(&g->nodes[0].local, &g->nodes[kArmParts[arm][0]].local, &m);
    LongVector p;
    apply_matrix_long(&m, &kArmMuzzles[arm], &p);
    const LongVector& at = *arm_point_of(*g, arm);
    *out = {p.x * 32 + at.x, p.y * 32 + at.y, p.z * 32 + at.z};
    project_to_playfield_screen(out, out);
}

void twin_arm_gunship_arm_break(TwinArmGunshipRecord* g, i32 arm) {
    const LongVector& at = *arm_point_of(*g, arm);
    TwinArmPieces& p = twin_arm_pieces(*g, arm);
    for (i32 piece = 0; piece < 2; ++piece) {
        Matrix& m = g->nodes[kArmParts[arm][piece]].local;
        // Both pieces start at the arm point, converted from world to geometry units, with random
        // turns and speeds of 768 to 1279. Their nodes leave the body's tree here.
        m.t[0] = at.x >> 5;
        m.t[1] = at.y >> 5;
        m.t[2] = at.z >> 5;
        const i32 ax = library_rand() >> 3;
        rot_matrix_x(ax, &m);
        rotate_matrix_y(library_rand() >> 3, &m);
        rotate_matrix_z(library_rand() >> 3, &m);
        p.speed[piece] = u16((library_rand() & 0x1FF) + 768);
        p.fall[piece] = 0;
    }
    g->arm_state[arm] = 1;
}

void twin_arm_gunship_arm_sparks(TwinArmGunshipRecord* g, i32 arm) {
    const u16 speed = u16(256 + (library_rand() & 0x3FF));
    // Gives -18431 to -14336, a sixteenth of a turn centred on 0xC000.
    const u16 angle = u16((library_rand() & 0xFFF) - 18431);
    const u32 scale = u32(512 + (library_rand() & 0x7FF));
    spawn_debris_effect(arm_point_of(*g, arm), speed, angle, 0, -16, scale, 0x10004);
}

void twin_arm_gunship_arm_damage(TwinArmGunshipRecord* g) {
    EnemyRecord& e = g->header;
    for (i32 arm = 0; arm < 2; ++arm) {
        LockTarget& t = g->arm_targets[arm];
        // Negative hit points cover both an arm not yet open to damage and one already destroyed,
        // so neither can score twice.
        if (g->arm_state[arm] != kTwinArmIntact || t.hit_points < 0) continue;
        const u8 bits = t.frame_flags & kTargetKillerMask;
        if (bits) {
            t.hit_points -= t.damage;
            if (t.hit_points < 0) {
                target_release_locks(&t);
                target_award_score(&t, tough(*g) ? 400 : 200);
                spawn_destruction_effect(&t, kEffectExplosionSprite2, arm_point_of(*g, arm), velocity_of(*g), 4096,
                                         -64);
                // Losing an arm knocks the body sideways, towards -x for arm 0 and +x for arm 1,
                // and in y away from the killer. The steering lets this velocity fade while the
                // arm breaks.
                e.velocity[0] = (library_rand() & 0x1FF) + 256;
                if (arm == 0) e.velocity[0] = -e.velocity[0];
                e.velocity[1] = (library_rand() & 0xFF) + 128;
                const PlayerRecord& killer = g_players[(t.frame_flags & 0x04) ? 0 : 1];
                if (e.position[1] < killer.y) e.velocity[1] = -e.velocity[1];
                twin_arm_gunship_arm_break(g, arm);
            }
        }
        model_parts_flash(&g->flash_state[1 + arm], g->models, bits, flash_clut(*g), kArmFlashParts[arm]);
    }
}

// ---- Body ----------------------------------------------------------------------------------------

i32 twin_arm_gunship_damage(TwinArmGunshipRecord* g) {
    // Returns 0 when the body is destroyed; the calling state must then go straight to the death
    // start, which sets the next state.
    u8 hit = 0;
    if (!gunship_body_damage(g->header, g->body_target, g->shape, kBaseScore, 8192, -256, &hit)) return 0;
    model_parts_flash(&g->flash_state[0], g->models, hit, flash_clut(*g), kBodyFlashParts);
    return 1;
}

void twin_arm_gunship_steer(TwinArmGunshipRecord* g) {
    EnemyRecord& e = g->header;
    // While either arm is breaking, heading and speed are ignored and the knock fades by a
    // sixteenth a frame. The banking follows the velocity in both cases.
    if (!arm_breaking(*g, 0) && !arm_breaking(*g, 1)) {
        velocity_along(e.velocity, g->heading, g->speed);
    } else {
        e.velocity[0] -= e.velocity[0] >> 4;
        e.velocity[1] -= e.velocity[1] >> 4;
    }
    gunship_bank(e, g->nodes[0].local, &g->tilt_x, &g->tilt_y, false);
}

// ---- Death ---------------------------------------------------------------------------------------

i32 twin_arm_gunship_death_start(TwinArmGunshipRecord* g) {
    spawn_effect_at(kEffectExplosionSprite1b, position_of(*g), velocity_of(*g), 6144, -128);
    spawn_effect_at(kEffectFlashShort, position_of(*g), velocity_of(*g), 6144, -128);
    shot_pool_cancel_all();
    vibration_request(144, 12);
    for (i32 arm = 0; arm < 2; ++arm) {
        // Only intact arms are broken off now; one already breaking keeps its flight, and a lost
        // one stays lost.
        if (g->arm_state[arm] != kTwinArmIntact) continue;
        twin_arm_gunship_arm_break(g, arm);
        target_release_locks(&g->arm_targets[arm]);
        g->arm_targets[arm].hit_points = -1;
    }
    g->header.state = twin_arm_gunship_death_fall;
    g->header.velocity[2] = 0;
    g->timer = 0;
    return 1;
}

i32 twin_arm_gunship_death_fall(void* record) {
    TwinArmGunshipRecord& g = rec(record);
    EnemyRecord& e = g.header;
    if (g.timer >= kDeathFrames) {
        gunship_final_blast(e, kFinalBlast, &kFinalColour[g_game_mode != 0 ? 1 : 0]);
        e.state = kind_end_next_frame<kTwinArmTail>;
        return 0;
    }
    gunship_fall_bursts(e, g.timer, kFallBursts);
    model_parts_flash(&g.flash_state[0], g.models, 0, flash_clut(g), kBodyFlashParts);
    ++g.timer;
    // A craft killed while still held stays on its anchor. One let go pitches over by 64 a frame,
    // about 46 degrees in all, and sinks only if it had got past the let-go stage, three times as
    // fast from the attack on.
    if (g.released == kTwinArmHeld) {
        world_to_camera(e.position, g.anchor);
    } else {
        e.angles[1] = u16(e.angles[1] + 64);
        e.velocity[0] -= e.velocity[0] >> 7;
        if (g.released > kTwinArmLetGo) {
            e.velocity[1] -= 1;
            e.velocity[2] -= g.released == kTwinArmLaunched ? 1 : 3;
        }
    }
    twin_arm_gunship_draw(&g);
    return 0;
}

// ---- Drawing -------------------------------------------------------------------------------------

void twin_arm_gunship_draw(TwinArmGunshipRecord* g) {
    EnemyRecord& e = g->header;
    // The one place where velocity moves the craft, so states must set it before they draw.
    // Everything below uses the new position.
    for (i32 i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // A dead body has negative hit points, so the wreck can be neither hit nor locked, and neither
    // can its arms.
    if (g->body_target.hit_points >= 0) {
        shape_submit_sphere(&g->shape);
        target_update(&g->body_target);
        for (LockTarget& t : g->arm_targets)
            if (t.hit_points >= 0) target_update(&t);
    }
    Matrix body{};
    kind_matrix(e, &body);
    g->nodes[0].local = body;
    coord_set_root(&g->nodes[0]);
    // Marks the child matrices as out of date, since the root has just changed.
    for (i32 k = 1; k < 7; ++k) g->nodes[k].valid = 0;
    for (i32 arm = 0; arm < 2; ++arm) {
        *arm_point_of(*g, arm) = body_point(*g, kArmMounts[arm]);
        // Sparks on odd frames only, and from the arm's mount on the body rather than from the
        // flying pieces.
        if ((g->timer & 1) && arm_breaking(*g, arm)) twin_arm_gunship_arm_sparks(g, arm);
        if (g->arm_state[arm] == kTwinArmIntact) {
            Matrix& shoulder = g->nodes[kArmParts[arm][0]].local;
            rot_matrix_z(g->arm_angle[arm].current >> 4, &shoulder);
            shoulder.t[0] = kArmMounts[arm].x;
            shoulder.t[1] = kArmMounts[arm].y;
            shoulder.t[2] = kArmMounts[arm].z;
            Matrix& forearm = g->nodes[kArmParts[arm][1]].local;
            rot_matrix_x(g->forearm_spin, &forearm);
            forearm.t[0] = kForearmJoints[arm].x;
            forearm.t[1] = kForearmJoints[arm].y;
            forearm.t[2] = kForearmJoints[arm].z;
        } else if (arm_breaking(*g, arm)) {
            draw_breaking_arm(*g, arm);
        }
    }
    const i32 level = depth_light_level(body.t[2]);
    auto draw_node = [&](i32 k) {
        setup_node_play_levellit_due(&g->nodes[k], &g->models[k], level);
        model_draw_biased(&g->models[k], -768);
    };
    draw_node(0);
    for (i32 arm = 0; arm < 2; ++arm)
        if (g->arm_state[arm] == kTwinArmIntact)
            for (i32 k : kArmParts[arm]) draw_node(k);
    const bool glows = e.state != twin_arm_gunship_anchored && e.state != twin_arm_gunship_death_fall;
    for (i32 r = 0; r < 2; ++r) {
        Matrix spin{};
        // The rotors turn opposite ways, 32 frames a turn, with the second a sixth of a turn ahead
        // so that their blades do not mirror each other.
        rot_matrix_z((r == 0 ? -i32(g->rotor_angle) : i32(g->rotor_angle) + 10922) >> 4, &spin);
        spin.t[0] = kRotorMounts[r].x;
        spin.t[1] = kRotorMounts[r].y;
        spin.t[2] = kRotorMounts[r].z;
        Matrix rotor{};
        compose_matrix(&body, &spin, &rotor);
        ModelInstance* m = &g->models[kRotorParts[r]];
        setup_object_play_depthlit_due_b(&rotor, m);
        model_draw_biased(m, -768);
        // Each glow runs from the hub to one blade tip, three per rotor, and is placed with the
        // rotor's matrix of this frame so that it turns with the blades.
        if (!glows) continue;
        i32 hub[4] = {};
        {
            LongVector h;
            const LongVector hv{kGlowHub[0], kGlowHub[1], kGlowHub[2]};
            apply_matrix_long(&rotor, &hv, &h);
            hub[0] = h.x + rotor.t[0];
            hub[1] = h.y + rotor.t[1];
            hub[2] = h.z + rotor.t[2];
        }
        for (i32 k = 0; k < 3; ++k) {
            ObjectHandle& glow = g->rotor_glows[3 * r + k];
            if (glow.slot < 0) continue;
            LongVector tv{kGlowTips[k][0], kGlowTips[k][1], kGlowTips[k][2]}, t;
            apply_matrix_long(&rotor, &tv, &t);
            const i32 tip[4] = {t.x + rotor.t[0], t.y + rotor.t[1], t.z + rotor.t[2], 0};
            effect6_set(&glow, tip, kGlowColourTip, hub, kGlowColourHub, -256);
        }
    }
    g->rotor_angle = u16(g->rotor_angle + 2048);
}
