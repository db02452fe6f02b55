/*
 * Runs a ring of satellites that spins around its owner, turns, closes on the player and can be
 * let go. The ring record reads commands from an optional block, reports its status there, and
 * keeps the shared frame and radius. The satellites look the ring up through a handle on each use
 * and place themselves in that frame, so either side can disappear first. The ring goes from spawn
 * to idle, then by command to turn and chase, or to release; it ends once no satellite handle
 * resolves. A satellite unfolds, orbits and ends by weapon damage, body contact, command or
 * leaving the screen.
 */
#include "game/enemies/boss_parts/stage9_satellites.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_projection.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/motion/motion.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/projection.h"
#include "game/render/rotation.h"
#include "game/render/transform.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

// Indexed by rank / 16, clamped to the last entry: rank 0x50 gives index 5 and level 3, and from
// rank 0x80 up the level is 4.
const i16 g_ring_volley_levels[9] = {1, 1, 2, 2, 3, 3, 3, 3, 4};

const std::array<EnemyKindRows, kSatelliteCopyCount> g_enemy_satellite_ring_rows =
    kind_copy_rows<SatelliteRingRecord, NoKindGenerator, 0, kSatelliteRingRows, enemy_satellite_ring_init, nullptr>();
const std::array<EnemyKindRows, kSatelliteCopyCount> g_enemy_satellite_rows =
    kind_copy_rows<SatelliteRecord, NoKindGenerator, 0, kSatelliteRows, enemy_satellite_init, nullptr>();

namespace {

// Angles in the records use 65,536 per turn, so 0x88 is about 0.75 degrees a frame and a full turn
// takes about 482 frames.
constexpr i32 kSpin = 0x88;             // angle z a frame
constexpr i32 kShapeRadius = 0x600;
constexpr u16 kFlashClut = 0x40B9;
constexpr i8 kFlashParts[] = {0, -1};
constexpr i32 kHalfTurn = 0x8000;
constexpr u8 kArmBit = 0x40;            // the weapon shape's "no body test"
constexpr u32 kSatelliteType = 1;       // stage row

SatelliteRingRecord& ring_of(void* record) { return *static_cast<SatelliteRingRecord*>(record); }
SatelliteRecord& sat_of(void* record) { return *static_cast<SatelliteRecord*>(record); }

i32 sin12(i32 a) { return g_sincos_table[a & 0xFFF].sin; }

// An angle of the record eased as a 16-bit value.
void ease_angle(u16& angle, i32* velocity, i32 target, i32 divisor, i32 step, i32 smoothing) {
    // The angle widens without a sign, so the ease runs along the plain number and not the shorter
    // way round: 0xF000 eased to 0 counts down from 61,440.
    i32 v = angle;
    ease_toward_noresult(&v, velocity, target, divisor, step, smoothing);
    angle = u16(v);
}

// ---- Ring operations ----------------------------------------------------------

void follow(SatelliteRingRecord& r) {
    if (r.owner_point) world_to_camera(r.header.position, r.owner_point.get());
    for (i32& v : r.header.velocity) v = 0;
}

// Aims the ring along the owner's x axis as the camera sees it: angle x comes from the axis's y
// and z, angle y from its x against the length of the other two. The factor 16 turns
// 4,096-per-turn results into the record's 65,536 per turn. An axis along camera y gives angles
// 0x4000 and 0.
void orient(SatelliteRingRecord& r) {
    if (!r.owner_orientation) return;
    Matrix m{};
    multiply_matrix(&g_camera_matrix, r.owner_orientation.get(), &m);
    const ShortVector x{256, 0, 0, 0};
    LongVector d{};
    apply_matrix(&m, &x, &d);
    r.header.angles[0] = u16((fixed_atan2(d.z, d.y) + 0x400) * 16);
    r.header.angles[1] = u16(fixed_atan2(d.x, fixed_sqrt(d.y * d.y + d.z * d.z)) * 16);
}

// Rebuilds both frames from the current angles and position, so it has to follow any change to
// these in the frame. The inverse rotation takes the negated angles in the opposite order.
// Positions are stored times 32, hence the shift by 5.
void matrices(SatelliteRingRecord& r) {
    const u16* a = r.header.angles;
    rot_matrix_xyz(a[0] >> 4, a[1] >> 4, a[2] >> 4, &r.forward);
    rot_matrix_zyx(-(a[2] >> 4), -(a[1] >> 4), -(a[0] >> 4), &r.inverse);
    for (int k = 0; k < 3; ++k) {
        r.forward.t[k] = r.header.position[k] >> 5;
        r.inverse.t[k] = -(r.header.position[k] >> 5);
    }
}

// Resolves each handle afresh on every pass, so satellites that have ended are skipped. The slots
// are filled one by one during the spawn state, so this may only run after it.
template <class F>
void each_live(SatelliteRingRecord& r, F f) {
    for (ObjectHandle& h : r.satellites)
        if (EnemyRecord* e = enemy_from_handle(&h)) f(sat_of(e));
}

u32 alive_count(SatelliteRingRecord& r) {
    u32 n = 0;
    each_live(r, [&](SatelliteRecord&) { ++n; });
    return n;
}

// The command block is optional; without one the ring still runs and reports nothing.
void report(SatelliteRingRecord& r, u32 status) {
    if (r.block) r.block->status = status;
}

// False when the ring ended (no satellite left).
bool alive_check(SatelliteRingRecord& r) {
    if (alive_count(r) != 0) return true;
    report(r, kRingEmpty);
    r.header.state = nullptr;
    return false;
}

// Moves one command from the block to the queue and clears it as the acknowledgement. With the
// queue full the command stays in the block and is picked up on a later frame.
void take_command(SatelliteRingRecord& r) {
    if (!r.block || r.block->command == 0 || r.count >= i16(kRingQueue)) return;
    r.queue[r.count++] = {r.block->command, r.block->argument};
    r.block->command = 0;
}

// The queue holds the argument's pointer, not its value. The value is read when the command is
// carried out, so it must stay valid until then; a null pointer counts as 0.
i16 argument_i16(const RingQueued& q) { return q.argument ? *q.argument : i16(0); }

// Covers every state on the way out, including a null one. Callers test it so that a command
// cannot bring a dying satellite back or cut its shrinking short.
bool ending(const SatelliteRecord& s) {
    return s.header.state == enemy_satellite_end || s.header.state == enemy_satellite_state_shrink ||
           s.header.state == nullptr || s.header.state == object_end_free_model;
}

// True when the command was known (the run ends for this frame).
bool carry_out(SatelliteRingRecord& r, const RingQueued& q) {
    // Returns true for a known command, which ends the run for this frame; an unknown one is
    // dropped and the next is tried.
    switch (q.command) {
        case kRingCommandChase: {
            r.header.state = enemy_satellite_ring_state_turn;
            r.timer = 0;
            r.angle_x_velocity = 0x40;
            r.angle_y_velocity = 0x80;
            r.radius_velocity = 0;
            const i16 mode = argument_i16(q);
            // Values other than 1 and 2, including the 0 of a missing argument, become mode 3.
            r.mode = mode == 1 || mode == 2 ? mode : 3;
            report(r, kRingTurning);
            return true;
        }
        case kRingCommandRelease:
            each_live(r, [](SatelliteRecord& s) {
                if (!ending(s)) s.header.state = enemy_satellite_state_release;
            });
            r.header.state = enemy_satellite_ring_state_release;
            r.timer = 0;
            r.radius_velocity = 0;
            report(r, kRingReleased);
            return true;
        case kRingCommandEnd:
            // Only the satellites are told to end. The ring keeps its state until its own live
            // check finds none left.
            each_live(r, [](SatelliteRecord& s) {
                if (!ending(s)) s.header.state = enemy_satellite_end;
            });
            return true;
        case kRingCommandSetHits: {
            const i16 v = argument_i16(q);
            each_live(r, [v](SatelliteRecord& s) { s.hit_points = v; });
            return true;
        }
        case kRingCommandAddHits: {
            const i16 v = argument_i16(q);
            each_live(r, [v](SatelliteRecord& s) { s.hit_points = i16(s.hit_points + v); });
            return true;
        }
        case kRingCommandVolley: r.volley_level = argument_i16(q); return true;
        default: return false;
    }
}

// Takes the newest command first: with A then B queued, B runs this frame and A on the next,
// unless B moved the ring to a state that runs no commands.
void run_commands(SatelliteRingRecord& r) {
    while (r.count > 0)
        if (carry_out(r, r.queue[--r.count])) return;
}

void ease_radius(SatelliteRingRecord& r) {
    ease_toward_noresult(&r.radius, &r.radius_velocity, r.radius_target, 25, 64, 10);
}

// Eases toward the first player on all three axes. The caller sets only the z rate; x and y keep
// step 4 and smoothing 175, which the turn state also passes for z.
void approach_player(SatelliteRingRecord& r, i32 z_step, i32 z_smoothing) {
    const PlayerRecord& p = g_players[0];
    const i32 target[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k)
        ease_toward_noresult(&r.header.position[k], &r.position_velocity[k], target[k], 35, k == 2 ? z_step : 4,
                             k == 2 ? z_smoothing : 175);
}

// The tail of idle, turn and chase.
i32 ring_tail(SatelliteRingRecord& r) {
    matrices(r);
    // Must return before the commands run: a chase or release command would write a new state over
    // the null one and revive an empty ring.
    if (!alive_check(r)) return 0;
    ++r.timer;
    take_command(r);
    run_commands(r);
    return 0;
}

// ---- Satellite --------------------------------------------------------------------

SatelliteRingRecord* ring(SatelliteRecord& s) { return reinterpret_cast<SatelliteRingRecord*>(enemy_from_handle(&s.ring)); }

// Builds the satellite's matrix from the inside out: own rotation and scale, offset along x, orbit
// angle about z, then the ring's frame. It also refreshes the world position, so it has to run
// before the hit and screen checks of the same frame.
void draw(SatelliteRecord& s) {
    SatelliteRingRecord* r = ring(s);
    const u16* a = s.header.angles;
    Matrix local{};
    rot_matrix_zyx((a[2] >> 4) + 1024, a[1] >> 4, a[0] >> 4, &local);
    for (int k = 0; k < 3; ++k) local.t[k] = s.header.position[k] >> 5;
    const LongVector scale{s.scale, s.scale, s.scale};
    scale_matrix(&local, &scale);
    Matrix orbit{};
    rot_matrix_z(s.orbit_angle >> 4, &orbit);
    Matrix turned{}, world{};
    compose_matrix(&orbit, &local, &turned);
    if (r) compose_matrix(&r->forward, &turned, &world);
    else world = turned;
    if (s.header.position[2] != 0) setup_object_play_depthlit_due(&world, &s.model);
    else setup_object_play_lit_due(&world, &s.model);
    model_draw_fogged(&s.model);
    for (int k = 0; k < 3; ++k) {
        const i32 w = world.t[k] * 32;
        // The velocity is this frame's movement, so it must be taken before the old position is
        // overwritten. The effect spawned on a body hit inherits it.
        s.world_velocity[k] = w - s.world[k];
        s.world[k] = w;
    }
}

i32 volley_level(SatelliteRecord& s) {
    SatelliteRingRecord* r = ring(s);
    return r ? r->volley_level : 0;
}

// Reads the results left in both shapes before submitting them again. Weapon damage and body
// contact drain separate counters, and each kills only below zero: with 10 points, a hit of 10
// leaves 0 and the satellite lives.
void hit_check(SatelliteRecord& s) {
    if (ending(s)) return;
    const i32 damage = s.weapon_shape.damage | s.body_shape.damage;
    if (s.weapon_shape.result & 7) {
        s.hit_points = i16(s.hit_points - s.weapon_shape.damage);
        if (s.hit_points < 0) {
            shape_award_score(&s.weapon_shape, kSatelliteScore);
            // The shrink state counts from this timer, so it must start at 0.
            s.timer = 0;
            s.header.state = enemy_satellite_state_shrink;
        }
    }
    // Checked after the weapon hit on purpose of order: if both counters run out in one frame, the
    // end state set here replaces the shrink state.
    if (s.body_shape.result & kShapeHitContact) {
        s.body_hit_points = i16(s.body_hit_points - s.body_shape.damage);
        if (s.body_hit_points < 0) {
            const LongVector at{s.world[0], s.world[1], s.world[2]};
            const LongVector v{s.world_velocity[0], s.world_velocity[1], s.world_velocity[2]};
            spawn_effect_at(38, &at, &v, 5120, 0);
            satellite_volley(&s, volley_level(s));
            s.header.state = enemy_satellite_end;
        }
    }
    model_parts_flash(&s.flash_state, &s.model, damage != 0, kFlashClut, kFlashParts);
    shape_submit_sphere(&s.weapon_shape);
    shape_submit_sphere(&s.body_shape);
}

// Ends the satellite once its projected centre is 167 or more from the middle across, or 127 or
// more down or up.
void screen_check(SatelliteRecord& s) {
    const ShortVector v{i16(s.world[0] >> 5), i16(s.world[1] >> 5), i16(s.world[2] >> 5), 0};
    load_eye_matrix();
    ScreenXY xy{};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, &xy, &cue, &flag);
    if (!(xy.x > -167 && xy.x < 167 && xy.y > -127 && xy.y < 127)) s.header.state = enemy_satellite_end;
}

}  // namespace

// ---- Ring states ----------------------------------------------------------------

i32 enemy_satellite_ring_init(void* record, SatelliteCopy) {
    SatelliteRingRecord& r = ring_of(record);
    r.header.angles[0] = kHalfTurn, r.header.angles[1] = 0, r.header.angles[2] = 0;
    follow(r);
    r.timer = 0;
    r.spawned = 0;
    report(r, kRingSpawning);
    r.mode = 3;
    // The rank is read once here; later rank changes do not reach this ring, but a volley command
    // can replace the level.
    r.volley_level = g_ring_volley_levels[std::min<u32>(g_rank >> 4, 8)];
    take_command(r);
    r.header.state = enemy_satellite_ring_state_spawn;
    return 0;
}

i32 enemy_satellite_ring_state_spawn(void* record) {
    SatelliteRingRecord& r = ring_of(record);
    r.header.angles[2] = u16(r.header.angles[2] + kSpin);
    orient(r);
    // Commands taken while spawning are only queued; the first can run in the idle state, once all
    // slots are filled.
    if (r.spawned >= i16(kRingSatellites)) {
        r.header.state = enemy_satellite_ring_state_idle;
        report(r, kRingSpawned);
        return 1;
    }
    // One spawn attempt every fourth frame, starting at timer 0.
    if (r.timer % 4 == 0) {
        ObjectHandle& slot = r.satellites[r.spawned];
        // Emptied before the spawn, so that a failed attempt leaves no old handle value in the
        // slot.
        slot = {-1, 0};
        EnemyRecord* e = spawn_enemy(stage_type_id(kSatelliteType));
        // Only a satellite row takes the ring's fields.
        if (e && e->type_id == stage_type_id(kSatelliteType)) {
            SatelliteRecord& s = sat_of(e);
            enemy_handle_store(&slot, e);
            enemy_handle_store(&s.ring, &r.header);
            // Places neighbours 4,096 apart, a sixteenth of a turn: satellite 4 sits at 16,384, a
            // quarter turn.
            s.orbit_angle = i16(r.spawned << 12);
            if (r.spawned & 1) se_play(18, 1);
        }
        // Counts failed attempts too, so the spawn state always finishes and a missing satellite
        // leaves a gap.
        ++r.spawned;
    }
    ++r.timer;
    follow(r);
    matrices(r);
    take_command(r);
    return 0;
}

i32 enemy_satellite_ring_state_idle(void* record) {
    SatelliteRingRecord& r = ring_of(record);
    r.header.angles[2] = u16(r.header.angles[2] + kSpin);
    orient(r);
    follow(r);
    return ring_tail(r);
}

// Leaves the owner: from here the ring no longer follows or orients itself. It eases angle x to 0
// and angle y to a half turn while already drifting toward the player, and starts the chase when
// both match exactly.
i32 enemy_satellite_ring_state_turn(void* record) {
    SatelliteRingRecord& r = ring_of(record);
    u16* a = r.header.angles;
    a[2] = u16(a[2] + kSpin);
    if (a[0] != 0) ease_angle(a[0], &r.angle_x_velocity, 0, 40, 4, 5);
    if (a[0] == 0 && a[1] == kHalfTurn) {
        r.header.state = enemy_satellite_ring_state_chase;
        // With the bit cleared the weapon shape takes part in the body test, so this happens only
        // once the ring has finished turning.
        each_live(r, [](SatelliteRecord& s) { s.weapon_shape.flags &= u8(~kArmBit); });
    }
    if (a[1] != kHalfTurn) ease_angle(a[1], &r.angle_y_velocity, kHalfTurn, 120, 96, 4);
    ease_radius(r);
    approach_player(r, 4, 175);
    return ring_tail(r);
}

i32 enemy_satellite_ring_state_chase(void* record) {
    SatelliteRingRecord& r = ring_of(record);
    r.header.angles[2] = u16(r.header.angles[2] + kSpin);
    ease_radius(r);
    approach_player(r, 32, 35);
    return ring_tail(r);
}

i32 enemy_satellite_ring_state_release(void* record) {
    SatelliteRingRecord& r = ring_of(record);
    // The target drops by 1,024 every frame, so the radius keeps chasing it and does not settle.
    // The released satellites ease toward that radius. This state takes no commands.
    r.radius_target -= 0x400;
    ease_toward_noresult(&r.radius, &r.radius_velocity, r.radius_target, 15, 256, 8);
    matrices(r);
    alive_check(r);
    return 0;
}

// ---- Satellite states ---------------------------------------------------------------

i32 enemy_satellite_init(void* record, SatelliteCopy) {
    SatelliteRecord& s = sat_of(record);
    ModelData* model = model_in_file(kSatelliteModelFile, kSatelliteModelWord);
    // A failed build frees what was made and clears the state, so the record ends and the ring's
    // handle to it stops resolving.
    if (!model || !model_instance_build(&s.model, model, 0)) {
        model_instance_free(&s.model);
        s.header.state = nullptr;
        return 0;
    }
    // Both shapes point at the satellite's own world position, so each draw moves them without
    // further calls.
    const LongVector* centre = reinterpret_cast<const LongVector*>(s.world);
    shape_init_sphere(&s.weapon_shape, centre, kShapeRadius);
    shape_init_sphere(&s.body_shape, centre, kShapeRadius);
    s.weapon_shape.flags = kSatelliteWeaponFlags;
    s.body_shape.flags = kSatelliteBodyFlags;
    for (int k = 0; k < 3; ++k) s.header.angles[k] = 0, s.header.position[k] = 0;
    s.scale = 0;
    s.timer = 0;
    s.hit_points = kSatelliteHitPoints;
    s.flash_state = -1;
    s.body_hit_points = kSatelliteBodyHitPoints;
    s.header.state = enemy_satellite_state_unfold;
    return 0;
}

i32 enemy_satellite_state_unfold(void* record) {
    SatelliteRecord& s = sat_of(record);
    SatelliteRingRecord* r = ring(s);
    // A quarter sine over 40 frames drives both offset and scale, with 4,096 as full size: timer 0
    // gives 0, 20 gives about 2,896 and 40 gives 4,096.
    const i32 sn = sin12(s.timer * 1024 / 40);
    s.header.position[0] = ((r ? r->unfold_radius : 0) * sn) >> 12;
    s.scale = i16(sn);
    if (s.timer < 40) {
        ++s.timer;
        draw(s);
        hit_check(s);
        return 0;
    }
    s.timer = 0;
    // No hit check on this last frame: the orbit state stored below would overwrite a death it had
    // just set.
    draw(s);
    s.header.velocity[0] = 0;
    s.header.state = enemy_satellite_state_orbit;
    return 0;
}

i32 enemy_satellite_state_orbit(void* record) {
    SatelliteRecord& s = sat_of(record);
    if (SatelliteRingRecord* r = ring(s))
        ease_toward_noresult(&s.header.position[0], &s.header.velocity[0], r->radius, 65, 8, 20);
    draw(s);
    hit_check(s);
    return 0;
}

i32 enemy_satellite_state_release(void* record) {
    SatelliteRecord& s = sat_of(record);
    if (SatelliteRingRecord* r = ring(s))
        ease_toward_noresult(&s.header.position[0], &s.header.velocity[0], r->radius, 65, 8, 70);
    s.header.angles[2] = u16(s.header.angles[2] + 1152);
    draw(s);
    hit_check(s);
    // Skipped if the hit check changed the state, since leaving the screen would otherwise replace
    // a shrink with an immediate end.
    if (s.header.state == enemy_satellite_state_release) screen_check(s);
    return 0;
}

i32 enemy_satellite_state_shrink(void* record) {
    SatelliteRecord& s = sat_of(record);
    // The unfolding curve reversed: full size at timer 0, about 1,200 at 20 and 0 at 40. No shapes
    // are submitted here, so the satellite can no longer be hit.
    s.scale = i16(4096 - sin12(s.timer * 1024 / 40));
    if (s.timer < 40) ++s.timer;
    else s.header.state = enemy_satellite_end;
    draw(s);
    return 0;
}

void satellite_volley(SatelliteRecord* sat, i32 level) {
    SatelliteRecord& s = *sat;
    const PlayerRecord& p = g_players[0];
    const i32 theta = fixed_atan2((p.y - s.world[1]) >> 4, (p.x - s.world[0]) >> 4) * 16;
    const LongVector at{s.world[0], s.world[1], s.world[2]};
    auto fire = [&](i32 angle, i32 speed) {
        const AnglePair pair{u16(angle), 0};
        spawn_shot(kShotSpinningBullet, &at, 5, &pair, i16(speed), u16(-20), 0);
    };
    for (i32 l = std::min(level, 7); l >= 4; --l) {
        // The random part spans -0x1000 to 0xFFF, about 22.5 degrees either side of the player;
        // the speed spans 0x110 to 0x18F.
        const i32 angle = theta + (library_rand() & 0x1FFF) - 0x1000;
        fire(angle, 0x110 + (library_rand() & 0x7F));
    }
    if (level >= 3) {
        fire(theta - 0x2000, 0x110);
        fire(theta + 0x2000, 0x110);
    }
    if (level >= 2) {
        fire(theta - 0x1000, 0x110);
        fire(theta + 0x1000, 0x110);
    }
    if (level >= 1) fire(theta, 0x110);
}

// Only hands over to the state that frees the model on its next run.
i32 enemy_satellite_end(void* record) {
    sat_of(record).header.state = object_end_free_model;
    return 0;
}
