/*
 * Runs one large enemy as a chain of state functions, with destroyed and dying as the branch taken
 * once the body's hit points go below zero. A live state calls drum_gunship_damage first, and a 0
 * from it hands over to drum_gunship_destroyed before anything moves. Otherwise the state sets
 * velocity, roll and drum angle, and drum_gunship_move_draw applies them, submits the hit shapes
 * and draws. That call also leaves the body and drum matrices in the nodes, where the next frame's
 * volleys, break-away and jet debris read them. The states share timer, which goes back to 0 at
 * each change of state.
 */
#include "game/enemies/kinds/drum_gunship.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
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
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

// Even entries for the final explosion, odd ones for the drum's: the
// original mode, the special mode in stage 1, the special mode elsewhere.
constexpr u32 kColours[6] = {debris_rgb(208, 216, 216), debris_rgb(56, 168, 8),  debris_rgb(176, 104, 32),
                             debris_rgb(176, 104, 32),  debris_rgb(96, 80, 64), debris_rgb(96, 80, 64)};
constexpr i8 kFlashParts[] = {0, 1, 2, 3, 4, 5, -1};
// The barrels' hexagon, twice over (the falling drum's smoke walks on).
constexpr ShortVector kMuzzles[12] = {
    {-16, 19, -34, 0}, {-16, -19, -34, 0}, {-16, -38, 0, 0}, {-16, -19, 34, 0}, {-16, 19, 34, 0}, {-16, 38, 0, 0},
    {-16, 19, -34, 0}, {-16, -19, -34, 0}, {-16, -38, 0, 0}, {-16, -19, 34, 0}, {-16, 19, 34, 0}, {-16, 38, 0, 0},
};
// The jet flames' parameter block: a colour word and a zero word.
constexpr u8 kJetFlame[8] = {64, 192, 96, 0, 0, 0, 0, 0};
constexpr LongVector kJets[2] = {{-116, 240, -40}, {-116, -240, -40}};
// On a scale of 4,096 per turn 3968 is the same as -128, so the two flames splay by 11.25 degrees
// in opposite directions.
constexpr i16 kJetTurn[2] = {3968, 128};
// The fins start at the end of their reach with a step that points outward. move_draw flips the
// step before adding it, so fin 0 runs 36, 35 and on to -36 and is back after 144 frames, while
// fin 2 needs half that. The flip tests for equality, so start, step and reach must be chosen to
// meet exactly.
constexpr i16 kFinStart[4] = {36, -36, -18, 18};
constexpr i16 kFinStep[4] = {1, -1, -1, 1};
constexpr i16 kFinReach[4] = {36, 36, 18, 18};
// Moved to the upper half of the word so that it can be ORed onto an effect kind in the lower
// half.
constexpr u32 kSilent = u32(kEffectSilent) << 16;
constexpr i16 kDescendFrames = 64;
constexpr i16 kStrafeFrames = 192;
constexpr i16 kBrakeFrames = 64;
// Must outlast the drum's fall. The fall takes 64 calls of move_draw (63 tumbling, one exploding)
// and the dying state makes 72, so a drum shot off just before the body dies still explodes in
// time.
constexpr i16 kDyingFrames = 72;
constexpr i16 kJetFrames = 32;
constexpr i32 kFallFrames = 63;

DrumGunshipRecord& rec(void* record) { return *static_cast<DrumGunshipRecord*>(record); }
LongVector* position_of(DrumGunshipRecord& d) { return reinterpret_cast<LongVector*>(d.header.position); }
LongVector* velocity_of(DrumGunshipRecord& d) { return reinterpret_cast<LongVector*>(d.header.velocity); }
// The static_asserts beside DrumNode keep its size and the offset of its local matrix equal to
// CoordNode's, which this cast relies on.
CoordNode* as_node(DrumNode& n) { return reinterpret_cast<CoordNode*>(&n); }
// Reads the roll as signed, so that the clamp in the strafe can treat a lean to the other side as
// a negative number.
i16& roll(DrumGunshipRecord& d) { return reinterpret_cast<i16&>(d.header.angles[0]); }
// The shift rounds downward, so small values behave differently by sign: 3200 becomes 3100, 31
// stays 31, but -31 becomes -30 and goes on to 0.
i16 loses_32th(i16 v) { return i16(v - (v >> 5)); }

// The final explosion's colour (the drum's is the next one).
i32 colour_index() {
    if (g_game_mode == 0) return 0;
    return g_stage_id == kStage1 ? 2 : 4;
}

// A muzzle point of the drum (y mirrored by the side) turned by a matrix.
LongVector muzzle_point(const DrumGunshipRecord& d, i32 m, const Matrix& by) {
    // The factor 256 takes the table straight to world units: -38 becomes -9728. The result is
    // only an offset, so callers add the position of the drum or the gunship themselves.
    const ShortVector& v = kMuzzles[m];
    const LongVector point{v.x * 256, v.y * 256 * d.side, v.z * 256};
    LongVector out;
    apply_matrix_long(&by, &point, &out);
    return out;
}

// A jet point turned by the body's rotation, in world units at the position.
LongVector jet_point(DrumGunshipRecord& d, i32 jet, const Matrix& body) {
    // kJets is in geometry units, of which one is 32 world units, so an x of -116 lies 3712 from
    // the position when unturned.
    LongVector p;
    apply_matrix_long(&body, &kJets[jet], &p);
    p.x = p.x * 32 + d.header.position[0];
    p.y = p.y * 32 + d.header.position[1];
    p.z = p.z * 32 + d.header.position[2];
    return p;
}

void draw_part(ModelInstance* m, const Matrix& at) {
    setup_object_play_depthlit_due_b(&at, m);
    model_draw_biased(m, 0);
}

// The drum's volley: two opposite barrels, each a shot aimed at player 1.
void volley(DrumGunshipRecord& d) {
    // The strafe fires before it moves and draws, so this is the drum's matrix as last drawn.
    const Matrix& drum = d.drum_node.local;
    // Rank raises the speed by one every 64 steps: rank 129 gives (128 >> 6) + 2 = 4. Odd volleys
    // fly at half that, 2 here, so successive pairs differ in pace.
    i16 speed = i16(((i32(g_rank) - 1) >> 6) + 2);
    if (d.muzzle & 1) speed = i16(speed >> 1);
    const AnglePair angles{0, 0};
    for (i32 i = 0; i < 2; ++i) {
        // Adding 3 out of 6 picks the barrel straight across: muzzle 4 fires barrels 4 and 1. Over
        // six volleys each pair of barrels therefore comes up twice.
        LongVector p = muzzle_point(d, (3 * i + d.muzzle) % 6, drum);
        p.x += d.header.position[0];
        p.y += d.header.position[1];
        project_to_playfield_screen(&p, &p);
        spawn_shot(0, &p, 3, &angles, speed, u16(-128), 0);
        d.fire_count = 0;
    }
    if (++d.muzzle == 6) d.muzzle = 0;
}

// Steps the loose drum by one frame from its own matrix, which move_draw no longer rebuilds from
// the body, so it falls independently of the gunship's motion. Once fall_timer drops below 1 it
// explodes instead and becomes kDrumGone, which stops further calls.
void drum_falling(DrumGunshipRecord& d) {
    DrumNode& n = d.drum_node;
    LongVector at{n.local.t[0] * 32, n.local.t[1] * 32, n.local.t[2] * 32};
    if (n.fall_timer < 1) {
        spawn_effect_at(kEffectFlashShort, &at, &g_zero_vector, 6144, -32);
        spawn_effect_at(kEffectExplosionSprite1b, &at, &g_zero_vector, 12288, -128);
        spawn_effect_at_point(&at, &g_zero_vector, 16, &kColours[colour_index() + 1], 4096, 4096, 4);
        d.drum_state = kDrumGone;
    } else {
        Matrix r{};
        rot_matrix_yz(16, n.fall_spin, &r);
        multiply_matrix_left(&n.local, &r);
        n.local.t[1] += n.fall_step;
        n.local.t[2] -= 16;
        n.fall_spin -= n.fall_spin >> 4;
        // The fall starts at 24 to 31 geometry units a frame and slows by one each frame until it
        // settles at 12.
        if (n.fall_step < -12) ++n.fall_step;
        draw_part(&d.models[1], n.local);
        // With a start of 63 this hits at 56, 48 and so on down to 8, seven puffs in all. muzzle
        // thus climbs from 0 to 6, one past the hexagon, which is why kMuzzles repeats its points.
        if (n.fall_timer % 8 == 0) {
            LongVector p = muzzle_point(d, d.muzzle, n.local);
            at = {p.x + n.local.t[0] * 32, p.y + n.local.t[1] * 32, p.z + n.local.t[2] * 32};
            spawn_effect_at(kEffectFlashShort | kSilent, &at, &g_zero_vector, 2048, -32);
            spawn_effect_at(kEffectBurstSprite | kSilent, &at, &g_zero_vector, 6144, -128);
            ++d.muzzle;
        }
    }
    --n.fall_timer;
}

// The drum breaks away: the hit points refill for the body.
void drum_break(DrumGunshipRecord& d) {
    d.target.hit_points = kDrumBodyHitPoints;
    d.drum_state = kDrumFalling;
    shape_award_score(&d.shape, 300);
    clut_level_init(&d.clut_level, kDrumBodyHitPoints, kDrumBodyHitPoints);
    vibration_request(144, 8);
    DrumNode& n = d.drum_node;
    n.fall_timer = kFallFrames;
    // A spin of 8 to 11 per frame, given the sign of side so that the tumble follows the way the
    // drum was turning.
    n.fall_spin = (library_rand() & 3) + 8;
    if (d.side < 0) n.fall_spin = -n.fall_spin;
    n.fall_step = -24 - (library_rand() & 7);
    // From here muzzle indexes the smoke points and is no longer wrapped at 6, so it has to start
    // from 0.
    d.muzzle = 0;
    for (i32 j = 0; j < 2; ++j) {
        LongVector p = jet_point(d, j, d.body_node.local);
        spawn_effect_at_world(kEffectFlashShort, &p, velocity_of(d), 2048, -64);
        spawn_effect_at_world(kEffectBurstSprite, &p, velocity_of(d), 8192, -64);
    }
}

// A random offset of up to 0x1F00 either way.
i32 burst_offset() {
    // The mask keeps bits 8 to 12, so the offset is one of 32 multiples of 256, from 0 to 7936.
    i32 d = library_rand() & 0x1F00;
    if (library_rand() & 1) d = -d;
    return d;
}

}  // namespace

const std::array<EnemyKindRows, kDrumCopyCount> g_drum_gunship_rows =
    kind_copy_rows<DrumGunshipRecord, NoKindGenerator, 0x50000, kDrumRows, drum_gunship_init, nullptr>();

// ---- Init ----------------------------------------------------------------------------------------

i32 drum_gunship_init(void* record, DrumCopy copy) {
    DrumGunshipRecord& d = rec(record);
    EnemyRecord& e = d.header;
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kDrumRows[copy].model_file, 2));
    // On failure the record is left without nodes, target or state, so nothing below may run.
    if (!kind_models_build(&e, d.models, 6, model)) return 0;
    // The order has to match the models': body, drum, then the four fins.
    CoordNode* nodes[6] = {&d.body_node, as_node(d.drum_node), &d.fin_nodes[0],
                           &d.fin_nodes[1], &d.fin_nodes[2], &d.fin_nodes[3]};
    coord_init(nullptr, nodes[0]);
    for (i32 i = 0; i < 6; ++i) {
        d.models[i].node = nodes[i];
        if (i > 0) coord_init(nodes[0], nodes[i]);
    }
    shape_init_sphere(&d.shape, position_of(d), 8192);
    target_init(&d.target, position_of(d), kDrumHitPoints, 32);
    e.position[2] = 0;
    if (e.position[1] == 0) e.position[1] = 0x17000;
    e.position[0] = g_camera_state.follow_value >= 0 ? -24576 : 24576;
    e.angles[0] = 0;
    e.angles[1] = 4096;
    e.angles[2] = 16384;
    e.velocity[0] = 0;
    e.velocity[1] = -1152;
    e.velocity[2] = 0;
    d.flash_state = -1;
    clut_level_init(&d.clut_level, kDrumHitPoints, kDrumHitPoints);
    for (i32 k = 0; k < 4; ++k) {
        d.fin_angle[k] = kFinStart[k];
        d.fin_step[k] = kFinStep[k];
    }
    d.facing = e.position[0] <= 0 ? -1 : 1;
    d.saved_vy = d.saved_vx = 0;
    d.timer = d.fire_count = d.volleys = d.muzzle = d.side = 0;
    d.drum_state = kDrumAttached;
    // A negative slot marks a jet without a flame, and move_draw skips it. The handles are filled
    // when the brake ends.
    for (ObjectHandle& j : d.jets) j.slot = -1;
    enemy_appeared(&e);
    e.state = drum_gunship_descend;
    return 0;
}

// ---- Live states ---------------------------------------------------------------------------------

i32 drum_gunship_descend(void* record) {
    DrumGunshipRecord& d = rec(record);
    if (!drum_gunship_damage(&d)) return drum_gunship_destroyed(&d);
    // Falls at 1152 for 33 frames, then loses 34 in each of the other 31. The strafe begins with
    // -1152 + 1054 = -98 and keeps sinking slowly at that rate.
    if (d.timer < kDescendFrames) {
        if (d.timer >= 33) d.header.velocity[1] += 34;
        ++d.timer;
        drum_gunship_move_draw(&d);
        return 0;
    }
    d.header.state = drum_gunship_strafe;
    d.timer = 0;
    d.muzzle = 0;
    const i32 r = g_rank;
    // Rank 40 gives 2 volleys, rank 64 gives (63 >> 5) + 4 = 5, and from rank 257 on the cap of 12
    // holds. Five volleys make an interval of 192 / 5 = 38 frames and a spin of 682 / 38 = 17, so
    // they fall on frames 38, 76, 114, 152 and 190 of the strafe.
    d.volleys = i16(std::min(r < 64 ? r / 32 + 1 : ((r - 1) >> 5) + 4, 12));
    d.fire_interval = i16(192 / d.volleys);
    d.drum_spin = i16(682 / d.fire_interval);  // about a sixth of a turn between volleys
    return 1;
}

i32 drum_gunship_strafe(void* record) {
    DrumGunshipRecord& d = rec(record);
    EnemyRecord& e = d.header;
    if (!drum_gunship_damage(&d)) return drum_gunship_destroyed(&d);
    if (d.timer > kStrafeFrames) {
        d.saved_vy = e.velocity[1];
        d.saved_vx = e.velocity[0];
        d.timer = 0;
        e.state = drum_gunship_brake;
        return 1;
    }
    const i32 dx = g_players[0].x - e.position[0];
    d.facing = dx > 0 ? 1 : -1;
    // Fixed for the whole strafe, unlike facing, so the drum keeps turning one way even when
    // player 1 crosses to the other side.
    if (d.timer == 0) d.side = d.facing;
    i32& vx = e.velocity[0];
    // Starting from rest it takes 64 frames of steady pursuit to reach 512. At that speed the
    // braking below sets in once player 1 is closer than 4096, and takes off an eighth per frame.
    vx = std::clamp(vx + 8 * d.facing, -512, 512);
    // Brakes when player 1 lies within eight frames of travel ahead.
    if ((dx > 0 && dx < 8 * vx) || (dx < 0 && dx > 8 * vx) || (dx == 0 && vx != 0)) vx -= vx >> 3;
    // The roll builds up from the sideways speed and leaks a 32nd each frame. At a steady 512 it
    // gains 128 and settles at 3968, where the leak from 4096 is also 128.
    roll(d) = loses_32th(i16(std::clamp(roll(d) + vx / 4, -4096, 4096)));
    if (d.fire_count >= d.fire_interval && d.drum_state >= kDrumAttached) volley(d);
    d.drum_angle = i16(d.drum_angle + d.drum_spin * d.side);
    ++d.timer;
    ++d.fire_count;
    drum_gunship_move_draw(&d);
    return 0;
}

i32 drum_gunship_brake(void* record) {
    DrumGunshipRecord& d = rec(record);
    EnemyRecord& e = d.header;
    if (!drum_gunship_damage(&d)) return drum_gunship_destroyed(&d);
    if (d.timer >= kBrakeFrames) {
        d.timer = 0;
        // saved_vx serves as the climb speed in the next state, so the strafe's value must be gone
        // before then.
        d.saved_vy = d.saved_vx = 0;
        // Losing a 32nd for 64 frames still leaves about an eighth of the roll, so the rest is
        // removed here.
        roll(d) = 0;
        e.state = drum_gunship_leave;
        for (ObjectHandle& j : d.jets) spawn_effect_type25(&j, kJetFlame, 6144, 0);
        return 1;
    }
    // Scaling the saved velocity, not the current one, keeps the easing from compounding: at timer
    // 32 the cosine is 2896, and a saved 512 gives 362.
    const i32 c = g_sincos_table[(16 * d.timer) & 4095].cos;  // to zero over a quarter turn
    e.velocity[1] = d.saved_vy * c / 4096;
    e.velocity[0] = d.saved_vx * c / 4096;
    roll(d) = loses_32th(roll(d));
    d.drum_angle = i16(d.drum_angle + d.side * d.drum_spin);
    // The drum loses one unit of spin every second frame. The test stops it at 0, since a negative
    // spin would turn it backwards.
    if ((d.timer & 1) && d.drum_spin >= 1) --d.drum_spin;
    ++d.timer;
    drum_gunship_move_draw(&d);
    return 0;
}

i32 drum_gunship_leave(void* record) {
    DrumGunshipRecord& d = rec(record);
    if (!drum_gunship_damage(&d)) return drum_gunship_destroyed(&d);
    if (!drum_gunship_exit_check(&d)) return 1;
    // The climb gains 32 per frame. 2048 still passes the test, so the speed tops out at 2080.
    if (d.saved_vx < 2049) {
        d.saved_vx += 32;
        d.header.velocity[1] = d.saved_vx;
    }
    drum_gunship_move_draw(&d);
    ++d.timer;
    return 0;
}

i32 drum_gunship_exit_check(DrumGunshipRecord* d) {
    // The gunship waits for its falling drum.
    if (d->drum_state == kDrumFalling) return 1;
    return kind_bounds_check<kDrumTail>(*d);
}

// ---- Motion and drawing --------------------------------------------------------------------------

void drum_gunship_move_draw(DrumGunshipRecord* d) {
    EnemyRecord& e = d->header;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // Hit points stay negative while the gunship is dying, so the wreck can no longer be hit or
    // locked.
    if (d->target.hit_points >= 0) {
        shape_submit_sphere(&d->shape);
        target_update(&d->target);
    }
    Matrix m{};
    kind_matrix(e, &m);
    d->body_node.local = m;
    draw_part(&d->models[0], m);
    if (d->drum_state == kDrumAttached) {
        Matrix drum = m, turn{};
        rot_matrix_x(d->drum_angle, &turn);
        multiply_matrix_left(&drum, &turn);
        draw_part(&d->models[1], drum);
        // Kept for the next frame's muzzle points, and as the starting transform when the drum
        // breaks away.
        d->drum_node.local = drum;
    } else if (d->drum_state == kDrumFalling) {
        drum_falling(*d);
    }
    for (i32 k = 0; k < 4; ++k) {
        Matrix fin = m, flap{};
        rot_matrix_x(4 * d->fin_angle[k], &flap);
        multiply_matrix_left(&fin, &flap);
        draw_part(&d->models[2 + k], fin);
        if (std::abs(d->fin_angle[k]) == kFinReach[k]) d->fin_step[k] = i16(-d->fin_step[k]);
        d->fin_angle[k] = i16(d->fin_angle[k] + d->fin_step[k]);
    }
    // The flames live while they are placed every frame: they go out once
    // the climb's first 32 frames are past.
    if (e.state == drum_gunship_leave && d->timer < kJetFrames)
        for (i32 j = 0; j < 2; ++j) {
            if (d->jets[j].slot < 0) continue;
            LongVector p = jet_point(*d, j, m);
            Matrix flame = m, turn{};
            rot_matrix_z(kJetTurn[j], &turn);
            multiply_matrix_left(&flame, &turn);
            effect25_set(&d->jets[j], &p, &flame, 0);
        }
}

// ---- Damage and destruction ----------------------------------------------------------------------

i32 drum_gunship_damage(DrumGunshipRecord* d) {
    EnemyRecord& e = d->header;
    const u8 lock_hit = d->target.frame_flags & kTargetKillerMask;
    const u8 shot_hit = d->shape.result;
    // Taken once before either hit is applied. If a lock and a shot land in the frame that breaks
    // the drum, both count against the drum and neither can destroy the body.
    const bool attached = d->drum_state == kDrumAttached;
    bool broken = false;
    if (lock_hit) {
        d->target.hit_points -= d->target.damage;
        // Zero still counts as alive, so 4,095 points of damage leave the drum on and the next one
        // breaks it.
        if (d->target.hit_points < 0) {
            if (attached) {
                broken = true;
            } else {
                target_release_locks(&d->target);
                enemy_destroyed_by_lock(&e, d->target.frame_flags, 0);
                target_award_score(&d->target, 500);
                spawn_destruction_effect(&d->target, kEffectExplosionSprite2, position_of(*d), velocity_of(*d), 6144,
                                         -128);
                return 0;
            }
        }
    }
    if (shot_hit) {
        d->target.hit_points -= d->shape.damage;
        if (d->target.hit_points < 0) {
            if (attached) {
                broken = true;
            } else {
                target_release_locks(&d->target);
                enemy_destroyed_by_shot(&e, shot_hit, 0);
                shape_award_score(&d->shape, 500);
                return 0;
            }
        }
    }
    clut_level_apply(&d->clut_level, d->models, g_packet_buffer_index);
    if (lock_hit | shot_hit)
        clut_level_set(&d->clut_level, d->target.hit_points, attached ? kDrumHitPoints : kDrumBodyHitPoints);
    model_parts_flash(&d->flash_state, d->models, lock_hit | shot_hit, kDrumFlashClut, kFlashParts);
    // Comes last because drum_break refills the hit points and restarts the colour level,
    // replacing the negative value just set above. Damage beyond the drum's share is dropped.
    if (broken) drum_break(*d);
    return 1;
}

// Removes the shots in play and moves on to the dying state. It neither moves nor draws, and its
// result of 1 is passed on by the state that called it.
i32 drum_gunship_destroyed(void* record) {
    DrumGunshipRecord& d = rec(record);
    shot_pool_cancel_all();
    vibration_request(144, 16);
    d.timer = 0;
    d.drum_spin = 0;
    d.header.state = drum_gunship_dying;
    spawn_effect_at_world(kEffectFlashShort, position_of(d), velocity_of(d), 4096, -32);
    return 1;
}

i32 drum_gunship_dying(void* record) {
    DrumGunshipRecord& d = rec(record);
    EnemyRecord& e = d.header;
    if (d.timer >= kDyingFrames) {
        spawn_effect_at_world(kEffectFlashShort, position_of(d), velocity_of(d), 5120, 0);
        spawn_effect_at_world(kEffectExplosionSprite1b, position_of(d), velocity_of(d), 12288, 0);
        spawn_effect_at_point(position_of(d), velocity_of(d), 16, &kColours[colour_index()], 8192, 8192, 8);
        se_play(1, 44);
        vibration_request(176, 8);
        d.timer = 0;
        e.state = kind_end_next_frame<kDrumTail>;
        return 0;
    }
    if (d.timer % 4 == 0) {
        const i32 dx = burst_offset();
        const i32 dy = burst_offset();
        const LongVector at{e.position[0] + dx, e.position[1] + dy, e.position[2]};
        // Bursts come every 4 frames but are heard only every 16, at timer 0, 16, 32, 48 and 64.
        const u32 flags = d.timer % 16 == 0 ? 0 : kSilent;
        spawn_effect_at(kEffectBurstSprite | flags, &at, velocity_of(d), 4096, 0);
        vibration_request(96, 4);
    }
    // The jet on the side picked by facing begins to shed debris after frame 16, and the other
    // joins in after frame 32.
    const i32 near_jet = d.facing > 0 ? 1 : 0;
    if (d.timer > 16) drum_gunship_jet_debris(&d, near_jet);
    if (d.timer > 32) drum_gunship_jet_debris(&d, 1 - near_jet);
    model_parts_flash(&d.flash_state, d.models, 0, kDrumFlashClut, kFlashParts);
    ++d.timer;
    e.angles[1] = u16(e.angles[1] + 64);
    e.angles[0] = u16(e.angles[0] + 48 * d.facing);
    e.velocity[2] -= 4;
    drum_gunship_move_draw(&d);
    return 0;
}

void drum_gunship_jet_debris(DrumGunshipRecord* d, i32 jet) {
    const LongVector p = jet_point(*d, jet, d->body_node.local);
    const u16 speed = u16((library_rand() & 255) + 256);
    // Before the wrap to 16 bits the angle runs from -20479 to -12288, a spread of an eighth of a
    // turn around a quarter turn backwards.
    const u16 angle = u16((library_rand() & 0x1FFF) - 20479);
    const u32 scale = u32((library_rand() & 0x7FF) + 1024);
    spawn_debris_effect(&p, speed, angle, 0, -16, scale, 0x10004);
}
