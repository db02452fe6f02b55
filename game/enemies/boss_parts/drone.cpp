/*
 * Flies a boss's drone from launch to destruction as a chain of states, where a state function
 * installs its successor in header.state. Flight goes straight to the mark, swoops towards z 0 and
 * unfolds the model there, then the chase swings the drone back and forth across the ship or
 * random marks. Damage is applied only in the chase, from the target flags and box result that
 * drone_draw registers or clears. The timer is shared by the flight phases and the burst, so it
 * must be 0 when either starts. drone_end gives back the locks, morph buffers and model on the way
 * out, including after a failed init.
 */
#include "game/enemies/boss_parts/drone.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/enemies/kit/indexed_model.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/play/effects/ribbons.h"
#include "game/play/gauges/feedback.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/camera.h"
#include "game/render/morph.h"
#include "game/render/projection.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

u32 g_drone_index_counter = 0;

namespace {

const ModelDrawTables kDroneDrawTables = indexed_draw_tables();

// Palette rows: drone k at video memory (896 + 16k, 302), CLUT 0x4BB8 + k.
constexpr i16 kPaletteX = 896, kPaletteY = 302;
// The id packs x / 16 in the low six bits and y above them: 302 * 64 + 896 / 16 = 0x4BB8. Adding k
// therefore moves 16 pixels right, which matches upload; k = 8 would carry into the next row.
constexpr u16 kPaletteClut = 0x4BB8;
constexpr u16 kFinalClut = 0x4039;
constexpr u16 kWhite = 0xFFFE;
constexpr u16 kStartColours[16] = {kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite,
                                   kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite, kWhite};
constexpr u16 kGlowColours[16] = {0x0C65, 0x1CE9, 0x2D6D, 0x3DF1, 0x4E75, 0x56B7, 0x5EF9, 0x673B,
                                  0x6F7D, 0x77BF, 0x5C65, 0x6D0A, 0x716C, 0x75CF, 0x7A32, 0x2F1F};

// The chase (velocities x 256).
constexpr i32 kSwingLimit = 98304, kSwingStep = 98304 / 42;
// Velocities are divided by 256 when applied, so the limit is 320 position units a frame, reached
// from rest in 32 frames.
constexpr i32 kHoldLimit = 81920, kHoldStep = 81920 / 32;
constexpr i32 kClimbLimit = 65536, kClimbStep = 65536 / 32;
constexpr i32 kSwingMargin = 1024;
constexpr i32 kRollSpeedLimit = 32;
constexpr i32 kSpeed = 768;

// The burst: {offset along the drone's x, frame}, then the end frame.
struct BurstBlast {
    i16 offset, frame;
};
constexpr BurstBlast kBurst[] = {{102, 16}, {51, 8}, {0, 0}, {-51, 8}, {-102, 16}};
constexpr i32 kBurstEnd = 21;

// Screen window that a broken-off drone must stay in.
constexpr i16 kScreenX = 208, kScreenY = 216;

constexpr i8 kFlashParts[] = {0, -1};

DroneRecord& rec(void* record) { return *static_cast<DroneRecord*>(record); }

ModelData* drone_model() { return model_in_file(kDroneModelFile, kDroneModelEntry + 1); }

// The three morph entries, checked against the file and the model's object.
struct DroneMorph {
    MorphTable first, second_shape, second;
};
// False if the object is absent or an entry cannot be read; callers must not use the output then,
// as it may be only partly filled.
bool drone_morph(const DroneRecord& d, DroneMorph* out) {
    const ModelObject* o = d.model.object.get();
    return o && morph_table_read(kDroneModelFile, kDroneFirstMorphEntry, *o, &out->first) &&
           morph_shape_read(kDroneModelFile, kDroneSecondShapeEntry, *o, &out->second_shape) &&
           morph_table_read(kDroneModelFile, kDroneSecondMorphEntry, *o, &out->second);
}

void upload(const DroneRecord& d, const u16* colours) {
    const VramRect rect{i16(kPaletteX + 16 * d.drone_index), kPaletteY, 16, 1};
    load_vram_rect(&rect, colours, 1);
}

// The CLUT is set per packet buffer, so changing only one would make the colours alternate from
// frame to frame.
void set_clut_both(DroneRecord& d, u16 clut) {
    for (u32 b = 0; b < 2; ++b) model_set_clut(&d.model, clut, b);
}

// Buffer b's blocks at unfold u.
void shape_at(DroneRecord& d, const DroneMorph& m, u32 b, i32 u) {
    const ModelObject& o = *d.model.object.get();
    // The unfold value joins two morphs end to end. Below 4096 it is the weight of the first morph
    // on the model's own shape; from there the base is second_shape and the weight restarts. For
    // example, 6144 gives the second morph at 2048, and values above 8192 are held at weight 4096.
    if (u < 4096) morph_blend(d.vertices[b].get(), d.normals[b].get(), o, m.first, u);
    else morph_blend_from(d.vertices[b].get(), d.normals[b].get(), o, m.second_shape, m.second, std::min(u, 8192) - 4096);
}

void drone_morph_init(DroneRecord& d, const DroneMorph& m) {
    for (u32 b = 0; b < 2; ++b) {
        shape_at(d, m, b, d.unfold);
        model_set_clut(&d.model, u16(kPaletteClut + d.drone_index), b);
    }
    upload(d, kStartColours);
}

// Applies d.unfold to the shape and palette. unfold_prev tells which stage was applied last, so
// uploads and CLUT changes that hold for a whole stage happen only on entering it; -1 means none
// yet.
void drone_unfold(DroneRecord& d) {
    DroneMorph m;
    if (!drone_morph(d, &m)) return;
    const i32 u = d.unfold, prev = d.unfold_prev;
    const u16 clut = u16(kPaletteClut + d.drone_index);
    if (u < 4096) {
        // Only the current frame's packet buffer is reshaped while the morph runs; the other gets
        // its turn next frame.
        shape_at(d, m, g_packet_buffer_index & 1, u);
        if (prev < 0 || prev >= 4096) {
            upload(d, kStartColours);
            set_clut_both(d, clut);
        }
    } else if (u < kDroneUnfolded) {
        shape_at(d, m, g_packet_buffer_index & 1, u);
        // The glow fades in with the second morph, so this stage needs a new upload each frame: at
        // 6144 the colours are halfway from white to their glow values.
        for (i32 i = 0; i < 16; ++i) d.palette[i] = color15_lerp(kWhite, kGlowColours[i], i16(u - 4096));
        upload(d, d.palette);
        if (prev < 0 || prev > kDroneUnfolded - 1) set_clut_both(d, clut);
    } else if (prev != kDroneUnfolded) {
        // Once fully unfolded, later calls do nothing, so both buffers must receive the final
        // shape now. The switch to the shared CLUT also ends the use of the drone's own palette
        // row.
        for (u32 b = 0; b < 2; ++b) shape_at(d, m, b, kDroneUnfolded);
        set_clut_both(d, kFinalClut);
    }
    d.unfold_prev = u;
}

void drone_draw(DroneRecord& d) {
    EnemyRecord& h = d.header;
    // The matrix stays in the record because drone_burst places its blasts with the one from the
    // last draw. Positions are 32 times finer than its translation, and the scale of 3072 is three
    // quarters of 4096.
    Matrix& m = d.transform;
    m = {};
    rot_matrix_z(2048, &m);
    rotate_matrix_x(-i32(h.angles[0]), &m);
    rotate_matrix_z(d.yaw / 256, &m);
    rotate_matrix_x(d.pitch / 256, &m);
    const LongVector scale{3072, 3072, 3072};
    scale_matrix(&m, &scale);
    m.t[0] = h.position[0] / 32;
    m.t[1] = h.position[1] / 32;
    m.t[2] = h.position[2] / 32;
    setup_object_play_lit(&m);
    const u32 b = g_packet_buffer_index & 1;
    if (d.vertices[b] && d.normals[b]) model_draw_indexed(&d.model, kDroneDrawTables, d.vertices[b].get(), d.normals[b].get());
    if (d.lockable) target_update(&d.target);
    else d.target.frame_flags = 0;
    if (d.box_active) {
        // The corner is half the box size (1280, 19200, 1280) below the position on each axis,
        // which centres the box on the drone.
        d.box.box.x = h.position[0] - 640;
        d.box.box.y = h.position[1] - 9600;
        d.box.box.z = h.position[2] - 640;
        shape_submit_box(&d.box);
    } else {
        d.box.result = 0;
    }
}

void drone_trail_update(DroneRecord& d) {
    // The head of the trail sits 9600 units towards negative y, level with the low-y face of the
    // collision box. It is converted to world space, as is the point passed to the trail.
    const i32 at[3] = {d.header.position[0], d.header.position[1] - 300 * 32, d.header.position[2]};
    i32 head[3];
    camera_to_world(head, at);
    const LongVector h{head[0], head[1], head[2]};
    const LongVector zero{};
    Matrix orientation{};
    rot_matrix_zx(d.yaw / 256, d.header.angles[0], &orientation);
    trail_effect_set(&d.trail, &h, &zero, &orientation, 255, 0, 1280, 1);
}

// False (and the end installed) once a broken-off drone has left the
// screen window.
bool drone_on_screen(DroneRecord& d) {
    const i16 x = d.target.screen_x, y = d.target.screen_y;
    if (x >= -kScreenX && x <= kScreenX && y >= -kScreenY && y <= kScreenY) return true;
    d.header.state = drone_end;
    return false;
}

// The frame's damage; false once its life is gone (scored once, by the
// first route that takes it below 0).
bool drone_take_damage(DroneRecord& d) {
    LockTarget& t = d.target;
    i32 damage = 0;
    if (t.frame_flags & kTargetKillerMask) {
        damage = t.damage;
        t.hit_points -= t.damage;
        if (t.hit_points < 0) {
            target_award_score(&t, kDroneScore);
            return false;
        }
    }
    if (d.box.result & 3) {
        damage = d.box.damage;
        t.hit_points -= d.box.damage;
        if (t.hit_points < 0) {
            shape_award_score(&d.box, kDroneScore);
            return false;
        }
    }
    model_parts_flash(&d.flash, &d.model, damage, kFinalClut, kFlashParts);
    return true;
}

// A new random point on a circle of 32,768 around the eye's x, half a turn
// ahead of the drone's angle about it plus up to three quarters more.
void new_mark(DroneRecord& d) {
    const i32 c = g_camera_state.eye_offset[0];
    // The angle added is 512 plus a random part, in 4,096ths of a turn: a random value of 16384
    // adds 512 + 768 = 1280, about 112 degrees. The mask wraps the sum to the table's range.
    const i32 a = (fixed_atan2(d.header.position[1], d.header.position[0] - c) + 512 +
                   i32(library_rand()) * 3072 / 65536) & 0xFFF;
    d.mark.x = c + 8 * g_sincos_table[a].cos;
    d.mark.y = 8 * g_sincos_table[a].sin;
}

// At a turn of the swing: the next target (the mark once `use_point`, else
// the ship) and a new mark. True when the drone is already past the new
// target on the same side.
bool retarget(DroneRecord& d) {
    d.chase_target = d.use_point ? &d.mark.x : &d.ship->x;
    d.use_point = 1;
    new_mark(d);
    return true;
}

}  // namespace

void drone_index_reset() { g_drone_index_counter = 0; }

const std::array<EnemyKindRows, 1> g_drone_rows = {kDroneRow};

i32 drone_init(void* record) {
    DroneRecord& d = rec(record);
    ModelData* model = drone_model();
    bool ok = model && indexed_model_build(&d.model, model, 0);
    // Box and target are set up even if the model failed, because the failure path through
    // drone_end releases the target's locks.
    shape_init_box(&d.box, 1280, 19200, 1280);
    const LongVector* position = reinterpret_cast<const LongVector*>(d.header.position);
    target_init(&d.target, position, kDroneLife, 12);
    d.flash = -1;
    // Eight palette rows are shared in rotation; a ninth drone since the last reset gets index 0
    // again.
    d.drone_index = u16(g_drone_index_counter & 7);
    ++g_drone_index_counter;
    DroneMorph m;
    ok = ok && drone_morph(d, &m);
    ok = ok && morph_pairs_alloc(d.vertices, d.normals, *d.model.object.get());
    if (!ok) return drone_end(record);
    d.unfold_prev = -1;
    d.unfold = 0;
    drone_morph_init(d, m);
    d.header.state = drone_launch;
    return 1;
}

i32 drone_launch(void* record) {
    DroneRecord& d = rec(record);
    EnemyRecord& h = d.header;
    d.lockable = 1;
    d.box_active = 1;
    h.angles[0] = h.angles[1] = 0;
    d.pitch = d.pitch_velocity = 0;
    // Yaw and pitch carry 8 fraction bits over the 4,096-per-turn angle, so they are divided by
    // 256 wherever a matrix or table needs them.
    d.yaw = 256 * fixed_atan2(d.mark.y - h.position[1], d.mark.x - h.position[0]);
    d.yaw_velocity = 0;
    d.speed = kSpeed;
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    d.fly_phase = kDroneStraightOut;
    d.timer = 0;
    h.state = drone_fly;
    return 1;
}

i32 drone_fly(void* record) {
    DroneRecord& d = rec(record);
    EnemyRecord& h = d.header;
    i32* p = h.position;
    i32* v = h.velocity;
    if (d.fly_phase == kDroneStraightOut) {
        const SinCos& sc = g_sincos_table[(d.yaw / 256) & 0xFFF];
        v[0] = sc.cos * d.speed / 4096;
        v[1] = sc.sin * d.speed / 4096;
        // Arrival is a change of side on either axis, since a step of 768 would seldom land
        // exactly on the mark. From x 100 with the mark at 500, a step to 868 counts as arrival.
        const bool left = p[0] < d.mark.x, below = p[1] < d.mark.y;
        p[0] += v[0];
        p[1] += v[1];
        if ((p[0] < d.mark.x) != left || (p[1] < d.mark.y) != below) {
            d.fly_phase = kDroneSwoop;
            // Returning here skips the increment at the end, so the swoop really starts at timer 0
            // and its one-time projection of the mark takes place.
            d.timer = 0;
            return 1;
        }
    } else if (d.fly_phase == kDroneSwoop) {
        // The projection overwrites the mark in place, so it must run once only, before the
        // steering reads it.
        if (d.timer == 0) project_to_playfield(&d.mark, &d.mark, 0);
        ease_toward_target(256 * fixed_atan2(-p[2], d.mark.y - p[1]), &d.pitch, &d.pitch_velocity, 16, 32, 33);
        // The absolute value keeps the yaw goal between 0 and half a turn; the sign of the y
        // distance enters through the pitch goal instead.
        ease_toward_target(256 * fixed_atan2(std::abs(d.mark.y - p[1]), d.mark.x - p[0]), &d.yaw, &d.yaw_velocity, 16,
                           32, 33);
        Matrix m{};
        rot_matrix_xz(d.pitch / 256, d.yaw / 256, &m);
        const ShortVector forward{i16(d.speed), 0, 0, 0};
        LongVector step;
        apply_matrix(&m, &forward, &step);
        v[0] = step.x;
        v[1] = step.y;
        v[2] = step.z;
        for (i32 i = 0; i < 3; ++i) p[i] += v[i];
        if (p[2] > -8192) {
            d.fly_phase = kDroneUnfold;
            d.timer = 0;
            return 1;
        }
    } else {
        ease_toward_target(d.mark.x, &p[0], &v[0], 16, 32, 49);
        ease_toward_target(d.mark.y, &p[1], &v[1], 16, 32, 49);
        ease_toward_target(d.mark.z, &p[2], &v[2], 16, 32, 49);
        ease_toward_target(0, &d.pitch, &d.pitch_velocity, 16, 19, 33);
        // The goal is 1024 * 256, a quarter turn. The chase leaves yaw and pitch alone, so the
        // pose reached here is the one it keeps.
        ease_toward_target(262144, &d.yaw, &d.yaw_velocity, 16, 17, 18);
        // Closed until frame 30, then a linear ramp over 60 frames: at timer 60 the value is half
        // of kDroneUnfolded, and from 90 it stays full while the drone settles.
        d.unfold = d.timer < 30 ? 0 : d.timer < 90 ? (d.timer - 30) * kDroneUnfolded / 60 : kDroneUnfolded;
        if (d.timer == 30) se_play(15, 1);
        drone_unfold(d);
        if (d.timer > 149) {
            h.state = drone_chase_init;
            return 1;
        }
    }
    drone_draw(d);
    ++d.timer;
    return 0;
}

i32 drone_chase_init(void* record) {
    DroneRecord& d = rec(record);
    EnemyRecord& h = d.header;
    trail_effect_create(&d.trail, 16, 0, 17);
    d.ship = &g_players[0];
    // The flight phases and the chase use different velocity scales, so the old speed must not
    // carry over.
    h.velocity[0] = h.velocity[1] = h.velocity[2] = 0;
    d.side = h.position[0] < d.ship->x;
    h.angles[0] = h.angles[1] = 0;
    d.chasing = 1;
    d.timer = 0;
    // Gives 0, 1 or 2; 0 (random values up to 10922) makes the first turn aim at the ship again.
    // After that retarget uses the marks.
    d.use_point = u8(i32(library_rand()) * 3 / 32768);
    d.chase_target = &d.ship->x;
    h.state = drone_chase;
    return 1;
}

i32 drone_chase(void* record) {
    DroneRecord& d = rec(record);
    EnemyRecord& h = d.header;
    const u8 command = d.boss_command ? *d.boss_command.get() : u8(kDroneCommandNone);
    // Nothing in the chase sets this again, so a break-off lasts even if the command byte changes.
    // The drone then keeps its side, climbs and ends outside the screen window.
    if (command == kDroneBreakOff) d.chasing = 0;
    if (command == kDroneSelfDestruct) {
        h.state = drone_die;
        return 1;
    }
    if (!d.chasing && !drone_on_screen(d)) return 0;
    if (!drone_take_damage(d)) {
        h.state = drone_die;
        return 1;
    }

    // Swing across the target's x: at each turn it picks its next target,
    // and a drone already past the new one turns at once.
    i32& x = h.position[0];
    i32& vx = h.velocity[0];
    if (d.side == 0) {
        // Side 0 moves towards negative x. With x 1000 and target 3000 the drone is past the
        // margin and retargets: a new target at 4000 turns it round, while one at -5000 lets it
        // carry on, as it has yet to pass that.
        if (d.chasing && x < d.chase_target.get()[0] - kSwingMargin && retarget(d) &&
            x < d.chase_target.get()[0] - kSwingMargin)
            d.side = 1;
    } else if (d.chasing && x > d.chase_target.get()[0] + kSwingMargin && retarget(d) &&
               x > d.chase_target.get()[0] + kSwingMargin) {
        d.side = 0;
    }
    vx = d.side == 0 ? std::max(vx - kSwingStep, -kSwingLimit) : std::min(vx + kSwingStep, kSwingLimit);
    x += vx / 256;

    i32& vy = h.velocity[1];
    if (!d.chasing) {
        vy = std::max(vy - kClimbStep, -kClimbLimit);
    } else {
        // Index 1 is y, so whatever chase_target points at must hold y directly after x.
        const i32 dy = d.chase_target.get()[1] - h.position[1];
        if (dy > 0) vy = std::min(vy + kHoldStep, kHoldLimit);
        else if (dy < 0) vy = std::max(vy - kHoldStep, -kHoldLimit);
    }
    // angles[1] is the roll speed, rising by 1 a frame to 32, or 128 frames a turn. The u16 roll
    // angle may wrap freely, since 65536 is a whole number of turns.
    h.angles[1] = u16(std::min<i32>(h.angles[1] + 1, kRollSpeedLimit));
    h.angles[0] = u16(h.angles[0] + h.angles[1]);
    h.position[1] += vy / 256;

    ++d.timer;
    drone_draw(d);
    drone_trail_update(d);
    return 0;
}

// Reached by lost life or the boss's self-destruct command; only the first scores, already in
// drone_take_damage. Clearing lockable stops drone_draw from registering the target again after
// its locks are released.
i32 drone_die(void* record) {
    DroneRecord& d = rec(record);
    trail_effect_stop(&d.trail, 1);
    d.lockable = 0;
    target_release_locks(&d.target);
    d.timer = 0;
    vibration_request(128, 4);
    d.header.state = drone_burst;
    return 1;
}

i32 drone_burst(void* record) {
    DroneRecord& d = rec(record);
    EnemyRecord& h = d.header;
    const LongVector velocity{h.velocity[0] / 256, h.velocity[1] / 256, 0};
    for (const BurstBlast& b : kBurst) {
        if (b.frame != d.timer) continue;
        const ShortVector offset{b.offset, 0, 0, 0};
        LongVector at;
        apply_matrix(&d.transform, &offset, &at);
        // The offset is turned and scaled with the drone, then multiplied by 32 to return from
        // matrix units to position units. The blasts take the drone's own drift, so they travel
        // with it.
        at = {(at.x + d.transform.t[0]) * 32, (at.y + d.transform.t[1]) * 32, (at.z + d.transform.t[2]) * 32};
        spawn_effect_at(kEffectExplosionSprite2, &at, &velocity, 4096, -32);
    }
    if (d.timer == kBurstEnd) {
        h.state = drone_trail_out;
        return 1;
    }
    for (i32 i = 0; i < 2; ++i) h.position[i] += h.velocity[i] / 256;
    drone_draw(d);
    drone_trail_update(d);
    ++d.timer;
    return 0;
}

i32 drone_trail_out(void* record) {
    DroneRecord& d = rec(record);
    drone_trail_update(d);
    return drone_end(record);
}

// Expects the target to be initialised. The null state marks the record as finished, so nothing
// here may be used after it.
i32 drone_end(void* record) {
    DroneRecord& d = rec(record);
    target_release_locks(&d.target);
    morph_pairs_free(d.vertices, d.normals);
    model_instances_free(&d.model, 1);
    d.header.state = nullptr;
    return 0;
}
