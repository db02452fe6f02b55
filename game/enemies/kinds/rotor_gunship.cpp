/*
 * Runs a scripted formation and the flight of each gunship in it. The generator packs a list
 * record into a spawn parameter and writes the hover time into the new record; init turns the
 * point number into a start and a station. After that the run state calls one phase function per
 * frame, then damage, then draw, and only then advances the phase frame, on which all the phase
 * timing rests. Damage may replace the state: a lock kill ends the gunship on the spot, a shot
 * kill hands it to the wreck state. The station and rise start words change meaning between
 * phases, so each phase must fill them before the next one reads them.
 */
#include "game/enemies/kinds/rotor_gunship.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/effects.h"
#include "game/play/effects/hit_effects.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/items.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/shots.h"
#include "game/play/pools/waves.h"
#include "game/render/camera.h"
#include "game/render/model_draw.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"

// ---- Tables ------------------------------------------------------------------------------------

const RotorPoint g_rotor_start_points[kRotorPoints] = {
    {-260, 20},  {-220, -50}, {-210, -90}, {-180, -130}, {-150, -160}, {260, -150}, {260, -70},
    {260, 0},    {220, 100},  {200, 110},  {120, 130},   {40, 150},    {-40, 150},  {-120, 130},
    {-200, 110}, {-220, 100}, {250, -50},  {250, -20},   {250, 40},    {-250, -50}, {-250, 0},
    {-270, 40},  {-250, -40}, {-250, -20}, {-270, 30},
};
// Entry i belongs to entry i of the start table, since init reads both with the same point number;
// reorder them only together.
const RotorPoint g_rotor_station_points[kRotorPoints] = {
    {10, -65},   {-30, -65}, {-70, -50}, {-110, -40}, {-150, -30}, {110, -70}, {95, -25},
    {90, 10},    {120, 0},   {100, -20}, {70, -40},   {30, -50},   {-30, -55}, {-70, -40},
    {-100, -20}, {-120, 0},  {-20, -70}, {-60, -55},  {-100, -40}, {20, -70},  {-40, -25},
    {100, 0},    {0, -70},   {60, -25},  {-80, 0},
};

namespace {

// Release frame plus hover time is 80 for the first five records and 200 for the last three, so
// each group starts its exit nearly together, one frame apart because every release costs the
// generator a frame. Release plus fire frame climbs 50, 60, 70, 80, 90, which staggers the first
// group's shots.
constexpr RotorRelease kList0[] = {{0, 0, 50, 80, 0},    {1, 20, 40, 60, 0},   {2, 40, 30, 40, 0},
                                   {3, 60, 20, 20, 0},   {4, 80, 10, 0, 0},    {5, 140, 50, 60, 0},
                                   {6, 170, 40, 30, 0},  {7, 200, 30, 0, 0},   {0, kRotorListEnd, 0, 0, 0}};
// Here release plus hover climbs by 15 per record, from 45 to 150, so these gunships peel off one
// after another.
constexpr RotorRelease kList1[] = {{8, 0, 16, 45, 1},    {15, 20, 14, 40, 1},  {9, 40, 12, 35, 1},
                                   {14, 60, 10, 30, 1},  {10, 80, 8, 25, 1},   {13, 100, 6, 20, 1},
                                   {11, 120, 4, 15, 1},  {12, 140, 2, 10, 1},  {0, kRotorListEnd, 0, 0, 0}};
// The first five records of list 0 on their own.
constexpr RotorRelease kList2[] = {{0, 0, 50, 80, 0},  {1, 20, 40, 60, 0}, {2, 40, 30, 40, 0},
                                   {3, 60, 20, 20, 0}, {4, 80, 10, 0, 0},  {0, kRotorListEnd, 0, 0, 0}};
// The last three records of list 0, with 140 taken off their release frames.
constexpr RotorRelease kList3[] = {{5, 0, 50, 60, 0}, {6, 30, 40, 30, 0}, {7, 60, 30, 0, 0}, {0, kRotorListEnd, 0, 0, 0}};
constexpr RotorRelease kList4[] = {{16, 0, 14, 32, 0}, {17, 16, 8, 26, 0}, {18, 32, 2, 20, 0}, {0, kRotorListEnd, 0, 0, 0}};
// The last two records have fire frame 0, which the aim phase never sees, so these gunships do not
// shoot.
constexpr RotorRelease kList5[] = {{19, 0, 14, 32, 1},  {20, 16, 10, 26, 1}, {21, 32, 6, 20, 1},
                                   {22, 48, 2, 15, 1},  {23, 64, 0, 10, 1},  {24, 80, 0, 0, 1},
                                   {0, kRotorListEnd, 0, 0, 0}};

constexpr u32 kExplosion = debris_rgb(208, 144, 96);
constexpr u32 kCarrierExplosion = debris_rgb(216, 48, 48);
constexpr i8 kFlashParts[] = {0, 1, -1};
constexpr i32 kApproachFrames = 160;
constexpr i32 kRiseFrames = 130;
constexpr i32 kAimFrames = 50;
constexpr i16 kStartDepth = -384;  // geometry units below the plane
// Of 65,536 per turn: about 42 degrees a frame, or a full turn in some 8.5 frames. The u16 angle
// wraps by itself.
constexpr i32 kRotorSpin = 7680;
constexpr i32 kWreckFrames = 60;
constexpr ShortVector kZeroPoint{0, 0, 0, 0};

RotorGunshipRecord& rec(void* record) { return *static_cast<RotorGunshipRecord*>(record); }
LongVector* position_of(RotorGunshipRecord& r) { return reinterpret_cast<LongVector*>(r.header.position); }
LongVector* velocity_of(RotorGunshipRecord& r) { return reinterpret_cast<LongVector*>(r.header.velocity); }
u16& roll(RotorGunshipRecord& r) { return r.header.angles[0]; }
u16& pitch(RotorGunshipRecord& r) { return r.header.angles[1]; }
u16& heading(RotorGunshipRecord& r) { return r.header.angles[2]; }
// Takes 4,096 steps per turn and returns 4,096 for 1.0. The phases feed it 0 to 1,024, a quarter
// turn, so their motion starts fast and eases out.
i32 sin_of(i32 a) { return g_sincos_table[a & 4095].sin; }
const u32* explosion_colour(const RotorGunshipRecord& r) {
    return is_item_carrier(r.header.parameter) ? &kCarrierExplosion : &kExplosion;
}
void explosion_sprite(RotorGunshipRecord& r) {
    spawn_effect_at_point_moving(position_of(r), velocity_of(r), 16, explosion_colour(r), 4);
}

// A playfield point at a depth (geometry units) as a world position; the
// origin when the camera cannot place it.
void playfield_point(const RotorPoint& p, i32 depth, i32 out[3]) {
    if (!screen_point_to_playfield(p.x, p.y, depth, g_camera_state.eye_offset_x_gu, out)) out[0] = out[1] = out[2] = 0;
    geometry_to_world_units(out);
}

// Velocities x and y lose 1/64, and the position moves by them.
void drift(RotorGunshipRecord& r) {
    EnemyRecord& e = r.header;
    for (int i = 0; i < 2; ++i) {
        // The shift rounds down, so the two directions end differently: a speed of 63 loses
        // nothing more, while -1 still goes to 0.
        e.velocity[i] -= e.velocity[i] >> 6;
        e.position[i] += e.velocity[i];
    }
}

void face_player(RotorGunshipRecord& r) {
    // A heading is a quarter turn (0x4000) behind the direction the nose points in; the draw adds
    // that quarter turn back.
    heading(r) = turn_toward_angle(heading(r), u16(angle_to_player(&r.header) - 0x4000), 128, 512);
}

// The exit's velocity along the course at the exit speed.
void exit_velocity(RotorGunshipRecord& r, i32 course) {
    EnemyRecord& e = r.header;
    // Minus sine and cosine give the direction a quarter turn past the course, matching the
    // heading convention: course 0 flies along +y. The mask also wraps courses that are negative
    // or over a full turn.
    const SinCos& sc = g_sincos_table[(course >> 4) & 4095];
    e.velocity[0] = (-(sc.sin * r.exit_speed)) >> 12;
    e.velocity[1] = (sc.cos * r.exit_speed) >> 12;
    e.velocity[2] = 0;
    e.position[0] += e.velocity[0];
    e.position[1] += e.velocity[1];
}

// The run state adds 1 after the phase function, so frame 0 makes the new phase start at 1, and
// frame -1 makes it start at 0.
void next_phase(RotorGunshipRecord& r, RotorPhase phase, i16 frame) {
    r.phase = phase;
    r.phase_frame = frame;
}

}  // namespace

const RotorRelease* const g_rotor_lists[kRotorLists] = {kList0, kList1, kList2, kList3, kList4, kList5};

const std::array<EnemyKindRows, kRotorCopyCount> g_rotor_gunship_rows =
    kind_copy_rows<RotorGunshipRecord, RotorGeneratorRecord, 0x8000, kRotorRows, rotor_gunship_init,
                   rotor_generator_init>();

// ---- Generator -----------------------------------------------------------------------------------

i32 rotor_generator_init(void* record, RotorCopy) {
    auto& g = *static_cast<RotorGeneratorRecord*>(record);
    g.frame = 0;
    g.list_position = 0;
    // A list that does not exist ends quietly, reported to no group.
    g.header.state = (g.header.parameter & 0xFF) < u32(kRotorLists) ? rotor_generator_run : nullptr;
    return 0;
}

// The counter stands still on a release frame: records of one release
// frame leave on consecutive runs, and record n of a list leaves on run
// release frame + n + 1.
i32 rotor_generator_run(void* record) {
    auto& g = *static_cast<RotorGeneratorRecord*>(record);
    EnemyRecord& e = g.header;
    const RotorRelease& r = g_rotor_lists[e.parameter & 0xFF][g.list_position];
    if (r.release_frame == kRotorListEnd) {
        enemy_group_count_issued(e.group_id);
        e.state = nullptr;
        return 0;
    }
    if (r.release_frame != u16(g.frame)) {
        ++g.frame;
        return 0;
    }
    // For example, the first record of list 1 (point 8, fire frame 16, exit 1) gives 0x11008. Each
    // field must fit in 8 bits or it spills into the next.
    u32 parameter = u32(r.point) | u32(r.fire_frame) << 8 | u32(r.exit_style) << 16;
    if (g.list_position == 0) parameter |= e.parameter & kItemBitsMask;
    // The hover time does not fit the parameter layout, so it goes straight into the child;
    // gunship init must leave that field alone. If no child comes back the record is still passed
    // over, and the formation flies one short.
    if (EnemyRecord* child = generator_release(&e, generator_sibling_type(e), nullptr, parameter))
        reinterpret_cast<RotorGunshipRecord*>(child)->hover_time = r.hover_time;
    ++g.list_position;
    return 0;
}

// ---- Init ----------------------------------------------------------------------------------------

i32 rotor_gunship_init(void* record, RotorCopy copy) {
    RotorGunshipRecord& r = rec(record);
    EnemyRecord& e = r.header;
    r.copy = u8(copy);
    const u32 point = e.parameter & 0xFF;
    if (point >= u32(kRotorPoints)) {
        e.state = nullptr;  // no such point: ends unseen and uncounted
        return 0;
    }
    auto* model = reinterpret_cast<ModelData*>(resource_entry(kRotorRows[copy].model_file, 2));
    // A failed build returns with the state untouched and before the gunship is announced or given
    // a target.
    if (!kind_models_build(&e, r.models, 2, model)) return 0;
    for (int i = 0; i < 2; ++i) r.models[i].node = &r.nodes[i];
    coord_init(nullptr, &r.nodes[0]);
    coord_init(&r.nodes[0], &r.nodes[1]);
    r.hit_points = kRotorHitPoints;
    shape_init_sphere(&r.shape, position_of(r), 4096);
    r.phase = kRotorApproach;
    for (u16& a : e.angles) a = 0;
    for (i32& v : e.velocity) v = 0;
    playfield_point(g_rotor_start_points[point], kStartDepth, e.position);
    for (int i = 0; i < 3; ++i) r.rise_start[i] = e.position[i];
    playfield_point(g_rotor_station_points[point], 0, r.station);
    r.station[2] = 0;
    // fixed_atan2 works in 4,096 steps per turn, hence the shift by 4. Starting at the left edge
    // with y 0, the angle is 0 and the heading -0x4000, which the draw turns into a nose along +x.
    heading(r) = u16((fixed_atan2(-e.position[1], -e.position[0]) - 1024) << 4);  // the nose toward the origin
    r.phase_frame = 0;
    r.flash_state = -1;
    enemy_appeared(&e);
    target_init(&r.target, position_of(r), kRotorHitPoints, 16);
    if (is_item_carrier(e.parameter)) {
        // An item carrier keeps a palette of its own, 0x80 above the flash CLUT: 0x413D gives
        // 0x41BD in stage 1.
        const u16 clut = kRotorRows[copy].flash_clut;
        const u32 pairs[2] = {clut_pair(clut, clut + 0x80u), 0};
        for (ModelInstance& m : r.models)
            for (u32 b = 0; b < 2; ++b) model_patch_clut(&m, pairs, b);
    }
    e.state = rotor_gunship_run;
    return 0;
}

// ---- Flight --------------------------------------------------------------------------------------

void rotor_gunship_approach(RotorGunshipRecord* r) {
    EnemyRecord& e = r->header;
    const i32 s = sin_of((r->phase_frame << 10) / kApproachFrames);
    for (int i = 0; i < 2; ++i) {
        // A spring toward the station: 1/2,048 of the remaining distance is added to the speed,
        // then 1/32 of the speed is lost. Height is left alone here.
        e.velocity[i] += (r->station[i] - e.position[i]) >> 11;
        e.velocity[i] -= e.velocity[i] >> 5;
        e.position[i] += e.velocity[i];
    }
    // The cap holds the pitch at 5,632 until the sine passes 2,368, near frame 63; from there it
    // swings down to -8,192 at frame 160, the value the rise starts from.
    pitch(*r) = u16(std::min(24576 - 8 * s, 5632));
    // Time, not arrival, ends the approach, so the gunship rises from wherever the spring has
    // brought it.
    if (r->phase_frame == kApproachFrames) {
        for (int i = 0; i < 3; ++i) r->rise_start[i] = e.position[i];
        r->station[0] = e.position[0];
        r->station[1] = e.position[1];
        r->station[2] = 0;
        next_phase(*r, kRotorRise, 0);
    }
}

void rotor_gunship_rise(RotorGunshipRecord* r) {
    EnemyRecord& e = r->header;
    const i32 s = sin_of((r->phase_frame << 10) / kRiseFrames);
    // Chosen so that adding it lands exactly on the eased height: from -4,096 with a sine of 2,896
    // the new height is -1,200. At frame 130 the sine is 4,096 and the height is exactly 0,
    // without rounding drift.
    e.velocity[2] = (((r->station[2] - r->rise_start[2]) * s) >> 12) - e.position[2] + r->rise_start[2];
    e.velocity[0] -= e.velocity[0] >> 6;
    e.velocity[1] -= e.velocity[1] >> 6;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    face_player(*r);
    // Runs from -8,192 to 6,656 as the sine grows; the aim phase then levels it to 0.
    pitch(*r) = u16(-8192 - ((-14848 * s) >> 12));
    if (r->phase_frame == kRiseFrames) next_phase(*r, kRotorAim, 0);
}

void rotor_gunship_aim(RotorGunshipRecord* r) {
    drift(*r);
    pitch(*r) = turn_toward_angle(pitch(*r), 0, 128, 256);
    face_player(*r);
    // This phase sees frames 1 to 50, so a fire frame of 0 or above 50 means no shot.
    if (r->phase_frame == i16((r->header.parameter >> 8) & 0xFF) && g_rank >= 64) rotor_gunship_fire(r);
    // Starting at -1 lets the hover see frame 0; a hover time of 0 would otherwise be missed.
    if (r->phase_frame == kAimFrames) next_phase(*r, kRotorHover, -1);
}

void rotor_gunship_fire(RotorGunshipRecord* r) {
    const i32 muzzle_point[3] = {2240, 0, 0};
    i32 muzzle[3];
    // The body matrix is the one from the previous frame's draw, because this frame's draw comes
    // after the phase function.
    matrix_point_to_world(&r->nodes[0].world, muzzle_point, muzzle);
    const AnglePair angles{u16(angle_to_player(&r->header) - 2048), 0};
    spawn_shot(0, reinterpret_cast<LongVector*>(muzzle), 0, &angles, 0, u16(-20), 0);
}

void rotor_gunship_exit_swerve(RotorGunshipRecord* r) {
    // Positive when the gunship was left of the camera's follow value as the exit began. The
    // course lies 135 degrees from the old heading, to one side or the other by this sign.
    const i32 d = r->station[0];
    const i32 exit_heading = r->station[2];
    pitch(*r) = turn_toward_angle(pitch(*r), 0x1000, 4, 128);
    i32 course;
    if (d > 0) {
        roll(*r) = turn_toward_angle(roll(*r), 0x1800, 64, 512);
        course = exit_heading - 0x6000;
    } else {
        roll(*r) = turn_toward_angle(roll(*r), u16(-0x1800), 4, 128);
        course = exit_heading + 0x6000;
    }
    heading(*r) = turn_toward_angle(heading(*r), u16(course), 64, 256);
    // The velocity takes the final course at once while the nose is still turning toward it. The
    // speed starts at 0 and gains 6 a frame.
    exit_velocity(*r, course);
    r->exit_speed = i16(r->exit_speed + 6);
}

void rotor_gunship_exit_loop(RotorGunshipRecord* r) {
    pitch(*r) = turn_toward_angle(pitch(*r), 0x1800, 4, 128);
    // The target lies between 0x7001 and 0x8000, so the gunship ends up flying toward -y, at most
    // 22.5 degrees off. Here the velocity follows the turning heading, which bends the path.
    heading(*r) = turn_toward_angle(heading(*r), u16(-32768 - (r->station[2] & 0x0FFF)), 64, 128);
    exit_velocity(*r, heading(*r));
    // The speed levels off at 768, where the loss of 768 >> 7 = 6 cancels the gain.
    r->exit_speed = i16(r->exit_speed - (r->exit_speed >> 7) + 6);
}

i32 rotor_gunship_run(void* record) {
    RotorGunshipRecord& r = rec(record);
    EnemyRecord& e = r.header;
    switch (r.phase) {
        case kRotorApproach: rotor_gunship_approach(&r); break;
        case kRotorRise: rotor_gunship_rise(&r); break;
        case kRotorAim: rotor_gunship_aim(&r); break;
        case kRotorHover:
            if (r.phase_frame == i16(r.hover_time)) {
                // Both values are taken once, before the exit overwrites the heading; from here on
                // the station no longer holds a place.
                r.station[0] = g_camera_state.follow_value - e.position[0];
                r.station[2] = i16(heading(r));
                r.exit_speed = 0;
                next_phase(r, kRotorExit, 0);
            }
            break;
        case kRotorExit:
            if (((e.parameter >> 16) & 0xFF) == 0) rotor_gunship_exit_swerve(&r);
            else rotor_gunship_exit_loop(&r);
            // A gunship that has left the bounds skips damage and drawing for this frame.
            if (!kind_bounds_check<kRotorTail>(r)) return 0;
            break;
        default: break;
    }
    r.rotor_angle = u16(r.rotor_angle + kRotorSpin);
    rotor_gunship_damage(&r);
    rotor_gunship_draw(&r);
    ++r.phase_frame;
    return 0;
}

// ---- Damage, the wreck and the end ---------------------------------------------------------------

void rotor_gunship_damage(RotorGunshipRecord* r) {
    EnemyRecord& e = r->header;
    if (e.state == kind_end_next_frame<kRotorTail>) return;
    const i16 lock_damage = i16(r->target.damage);
    if (lock_damage > 0) {
        r->hit_points = i16(r->hit_points - lock_damage);
        // Zero still lives: 255 points survive 255 damage and fall to 256. Lock damage is settled
        // first, so it gets the kill when both sources would destroy the gunship in one frame.
        if (r->hit_points < 0) {
            spawn_destruction_effect_world(&r->target, kEffectExplosionSprite2, position_of(*r), velocity_of(*r), 5120,
                                           -60);
            explosion_sprite(*r);
            const u32 score = target_award_score(&r->target, score_double_if_flagged(100, e.parameter));
            enemy_destroyed_by_lock(&e, r->target.frame_flags, 0);
            target_release_locks(&r->target);
            e.state = kind_end_next_frame<kRotorTail>;
            item_drop(position_of(*r), e.parameter, i32(score));
            return;
        }
        // Kept in step with the gunship's own count, which alone decides the kill.
        r->target.hit_points -= lock_damage;
    }
    // A weapon of either player, or player 1's body.
    const u8 result = r->shape.result;
    const i16 shot_damage = (result & 7) ? i16(r->shape.damage) : i16(0);
    if (result & 7) {
        r->hit_points = i16(r->hit_points - shot_damage);
        if (r->hit_points < 0) {
            const u32 score = shape_award_score(&r->shape, score_double_if_flagged(100, e.parameter));
            target_release_locks(&r->target);
            spawn_effect_at_world(kEffectExplosionSprite1b, position_of(*r), velocity_of(*r), 2560, -60);
            enemy_destroyed_by_shot(&e, result, 0);
            // Phase 0 tells the wreck state to set itself up on its first run. Score and item are
            // given now, not at the final explosion.
            r->phase = 0;
            e.state = rotor_gunship_wreck;
            item_drop(position_of(*r), e.parameter, i32(score));
            return;
        }
        r->target.hit_points -= shot_damage;
    }
    // The OR is nonzero when either source did damage this frame.
    model_parts_flash(&r->flash_state, r->models, i32(shot_damage) | i32(lock_damage), kRotorRows[r->copy].flash_clut,
                      kFlashParts);
    // Offered again every frame while it lives; the wreck never comes through here, so it can be
    // neither locked nor shot.
    target_update(&r->target);
    shape_submit_sphere(&r->shape);
}

i32 rotor_gunship_wreck(void* record) {
    RotorGunshipRecord& r = rec(record);
    EnemyRecord& e = r.header;
    i32& spin = r.rise_start[2];
    if (r.phase == 0) {
        spin = kRotorSpin;
        r.phase_frame = 0;
        r.phase = 1;
    }
    // The wreck runs 61 times, frames 0 to 60, so the rotor is still turning at 848 a frame when
    // the hull explodes.
    spin = std::max(0, spin - 112);
    r.rotor_angle = u16(r.rotor_angle + spin);
    pitch(r) = turn_toward_angle(pitch(r), 0x3000, 16, 128);
    const SinCos& sc = g_sincos_table[((heading(r) >> 4) + 1024) & 4095];
    e.velocity[0] += sc.cos >> 12;
    e.velocity[1] += sc.sin >> 12;
    e.velocity[2] -= 6;
    for (int i = 0; i < 3; ++i) e.position[i] += e.velocity[i];
    // Frames 0, 6 and so on to 60, eleven puffs in all.
    if (r.phase_frame % 6 == 0) spawn_debris_effect(position_of(r), 256, 0, 0xC000, -40, 0x600, 0x10004);
    if (r.phase_frame == kWreckFrames) {
        spawn_effect_at_world(kEffectExplosionSprite1b, position_of(r), velocity_of(r), 5120, -60);
        explosion_sprite(r);
        e.state = kind_end_next_frame<kRotorTail>;
    }
    rotor_gunship_draw(&r);
    ++r.phase_frame;
    return 0;
}

void rotor_gunship_draw(RotorGunshipRecord* r) {
    EnemyRecord& e = r->header;
    CoordNode& body = r->nodes[0];
    CoordNode& rotor = r->nodes[1];
    // The rotor hangs on the body node, so its matrix goes stale whenever the body moves, not only
    // when the rotor turns.
    rotor.valid = 0;
    rot_matrix_zyx((heading(*r) >> 4) + 1024, pitch(*r) >> 4, roll(*r) >> 4, &body.local);
    // 32 world units make one geometry unit.
    for (int i = 0; i < 3; ++i) body.local.t[i] = e.position[i] >> 5;
    coord_set_root(&body);
    rot_matrix_z(r->rotor_angle >> 4, &rotor.local);
    for (i32& t : rotor.local.t) t = 0;
    const ShortVector rotor_point{i16(rotor.local.t[0]), i16(rotor.local.t[1]), i16(rotor.local.t[2]), 0};
    setup_node_play_depthlit_point_due(&rotor, &r->models[1], &rotor_point);
    model_draw_biased(&r->models[1], 10);
    setup_node_play_depthlit_point_due(&body, &r->models[0], &kZeroPoint);
    model_draw_biased(&r->models[0], 10);
}
