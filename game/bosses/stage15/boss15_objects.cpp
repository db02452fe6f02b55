// The stage-15 boss's homing missile (stage shot 0x1000) and its summoned
// drone (stage enemy 0x1000).
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/bosses/stage15/boss15.h"
#include "game/draw2d/ribbon.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/shots/stage15_funnel.h"
#include "game/play/lock/collision_pass.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/render/centroid.h"
#include "game/render/model.h"
#include "game/render/model_draw.h"
#include "game/render/palette.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/heap.h"
#include "game/runtime/random.h"
#include "game/runtime/sound_effects.h"

namespace {

i32 rnd() { return library_rand(); }
// The view shares the record's own memory, so a shape or target given this pointer follows the
// object as its position changes.
const LongVector* as_vector(i32* p) { return reinterpret_cast<const LongVector*>(p); }

// ---- Missile ------------------------------------------------------------------------

constexpr RibbonColours kRibbonColours[2] = {{{255, 160, 64, 0}, {64, 16, 0, 0}}, {{255, 160, 64, 0}, {64, 16, 0, 0}}};
// Limits on either side of the screen centre; boss15_missile_fly ends a missile that goes beyond
// them.
constexpr i16 kMissileScreenX = 192, kMissileScreenY = 152;

Boss15Missile& missile(void* record) { return *static_cast<Boss15Missile*>(record); }

void missile_explode(Boss15Missile& m) {
    // The model and ribbon are still held after this; boss15_missile_end lets the ribbon run out
    // and then frees both.
    spawn_effect_at_world(1, as_vector(m.header.position), nullptr, 4096, 0);
    target_release_locks(&m.target);
    m.header.state = boss15_missile_end;
}

}  // namespace

i32 boss15_missile_init(void* record) {
    // Heading, speed and depth_bias are read here, so whoever creates the missile has to fill them
    // in first.
    Boss15Missile& m = missile(record);
    ModelData* model = model_in_file(kBoss15ModelFile, u32(kBoss15MissileEntry) + 1);
    if (!model || !model_instance_build(&m.model, model, 0)) {
        // Clearing the state gives the record up. Nothing else has been set up yet, so there is
        // nothing more to release.
        m.header.state = nullptr;
        return 0;
    }
    shape_init_sphere(&m.shape, as_vector(m.header.position), 1024);
    // Hit points rise with rank: 88 at rank 0, 132 at 128 and 176 at 256.
    m.hit_points = i16(g_rank * 88 / 256 + 88);
    target_init(&m.target, as_vector(m.header.position), m.hit_points, 1024);
    // 4096 angle units make a turn and the sine's peak is 4096, so heading 1024 with speed 640
    // gives a velocity of (0, 640).
    m.velocity[0] = fixed_cos(m.heading) * m.speed / 4096;
    m.velocity[1] = fixed_sin(m.heading) * m.speed / 4096;
    m.velocity[2] = 0;
    // The ribbon may be missing; the later states test for it and the missile flies on without
    // one.
    m.ribbon = ribbon_create(6, 384, 4096, kRibbonColours, m.depth_bias);
    const LongVector spark{m.velocity[0], m.velocity[1], 0};
    spawn_effect_at_world(kEffectSpark, as_vector(m.header.position), &spark, 4096, 0);
    se_play(1, 51);
    m.frame = 0;
    m.header.state = boss15_missile_fly;
    return 1;
}

i32 boss15_missile_fly(void* record) {
    Boss15Missile& m = missile(record);
    i32* p = m.header.position;
    // Homing-weapon and shot damage of one frame are both taken.
    const bool lock_hit = (m.target.frame_flags & kTargetKillerMask) != 0;
    // Both results date from an earlier submission, so damage is settled before the missile moves
    // and is submitted again further down.
    const bool shot_hit = (m.shape.result & 3) != 0;
    if (lock_hit) m.hit_points = i16(m.hit_points - m.target.damage);
    if (shot_hit) m.hit_points = i16(m.hit_points - m.shape.damage);
    // As with the boss's parts, 0 hit points is still alive. A lock hit takes the score when both
    // kinds land together.
    if (m.hit_points < 0) {
        if (lock_hit)
            target_award_score(&m.target, 50);
        else
            shape_award_score(&m.shape, 50);
        missile_explode(m);
        return 0;
    }
    const u32 buffer = g_packet_buffer_index & 1;
    if (lock_hit || shot_hit) {
        m.flashed = !m.flashed;
        if (m.flashed)
            model_shift_clut(&m.model, buffer, 64);
        else
            model_restore_clut(&m.model, buffer);
    } else if (m.flashed) {
        m.flashed = 0;
        model_restore_clut(&m.model, buffer);
    }
    const LongVector at{p[0], p[1], p[2]};
    // Tests the position before this frame's step. The tally is called every frame, adding 1 on a
    // touch and 0 otherwise.
    const u32 touch = point_hits_player(&at);
    special_tally_add(0, (touch & 0x30) ? 1 : 0);
    if (touch & 0x30) {
        missile_explode(m);
        return 0;
    }
    // The missile flies straight for frames 0 to 20, then homes. The sharp kind turns twice as
    // strongly but gives up after frame 119 instead of 149.
    const i32 last = m.sharp ? 119 : 149;
    if (m.frame >= 21 && m.frame <= last) {
        const i32 to = fixed_atan2(g_players[0].y - p[1], g_players[0].x - p[0]);
        // Wraps the difference into -2048..2047 so the missile takes the shorter way round. From
        // heading 4000 to 100 the raw -3900 becomes 196, and the heading moves by 196 / 32 = 6
        // when sharp or 196 / 64 = 3 otherwise.
        const i32 d = ((to - m.heading + 2048) & 4095) - 2048;
        m.heading = u16((m.heading + d / (m.sharp ? 32 : 64)) & 4095);
    }
    // Velocity is rebuilt from the heading each frame, so turning never changes the speed. Its z
    // part stays at the 0 set on creation.
    m.velocity[0] = fixed_cos(m.heading) * m.speed / 4096;
    m.velocity[1] = fixed_sin(m.heading) * m.speed / 4096;
    for (int i = 0; i < 3; ++i) p[i] += m.velocity[i];
    if (Ribbon* r = m.ribbon.get()) {
        // The new head point goes in before the tail moves up, so the ribbon drawn ends at this
        // frame's position.
        ribbon_push(r, p);
        ribbon_advance_tail(r);
        ribbon_draw(r);
    }
    m.roll = u16(m.roll + 24);
    // Heading first, then the roll, so the missile spins about its own length whichever way it
    // points.
    rot_matrix_z(m.heading, &m.matrix);
    rotate_matrix_x(m.roll, &m.matrix);
    for (int i = 0; i < 3; ++i) m.matrix.t[i] = p[i] >> 5;
    setup_object_play_lit(&m.matrix);
    m.model.refresh_flags |= kRefreshNow;
    model_draw(&m.model);
    shape_submit_sphere(&m.shape);
    m.target.hit_points = m.hit_points;
    target_update(&m.target);
    ++m.frame;
    // A missile that leaves the screen goes without explosion or score. Its locks are released
    // because it is still alive and may be targeted.
    if (m.target.screen_x < -kMissileScreenX || m.target.screen_x > kMissileScreenX ||
        m.target.screen_y < -kMissileScreenY || m.target.screen_y > kMissileScreenY) {
        target_release_locks(&m.target);
        m.header.state = boss15_missile_end;
    }
    return 0;
}

i32 boss15_missile_end(void* record) {
    Boss15Missile& m = missile(record);
    if (Ribbon* r = m.ribbon.get()) {
        // Called once a frame until the ribbon is used up: the tail moves on and the rest is
        // drawn, with the missile itself no longer shown. Only then are the ribbon and the model
        // freed and the record given up.
        if (r->tail >= 0 && r->tail != r->head && !ribbon_advance_tail(r)) {
            ribbon_draw(r);
            return 0;
        }
        ribbon_free(r);
        m.ribbon = nullptr;
    }
    model_instance_free(&m.model);
    m.header.state = nullptr;
    return 0;
}

// ---- Drone --------------------------------------------------------------------------

const std::array<EnemyKindRows, 1> g_boss15_drone_rows = {kBoss15DroneRow};

namespace {

constexpr i32 kDroneHitPoints = 1023;
// The lock-on radius as the other small craft have it. The hit sphere is
// in world units: 12 of them would be a point that the second ship's beam,
// whose chord test needs a centre within 32 units, could never meet, so
// the sphere takes the same 12 in geometry units.
constexpr u16 kDroneTargetRadius = 12;
constexpr i32 kDroneRadius = 12 * 32;
constexpr u32 kDroneScore = 500;
constexpr u8 kGlowKeys[3][3] = {{223, 0, 0}, {255, 255, 255}, {128, 0, 0}};
constexpr i8 kDroneFlashParts[] = {0, -1};

Boss15Drone& drone(void* record) { return *static_cast<Boss15Drone*>(record); }

// Fades the three glow colours in from black, or out to black, over n frames. Each colour has two
// words, one per packet buffer, and only the current buffer's word is written.
void drone_glow_colours(Boss15Drone& d, bool out, i32 t, i32 n) {
    const u32 b = g_packet_buffer_index & 1;
    for (i32 k = 0; k < 3; ++k) {
        u32 word = 0x01000000u;
        for (i32 c = 0; c < 3; ++c) {
            const i32 key = kGlowKeys[k][c];
            const i32 v = out ? boss15_drone_glow_byte(key, 0, t, n) : boss15_drone_glow_byte(0, key, t, n);
            // The clamp keeps a value inside its own byte. The first component goes lowest, so row
            // 0 fully faded in gives 222 and the word 0x010000DE; halving the odd 223 loses the
            // last unit.
            word |= u32(std::clamp(v, 0, 255)) << (8 * c);
        }
        d.colours[2 * k + b] = word;
    }
}

void drone_draw(Boss15Drone& d) {
    EnemyRecord& h = d.header;
    rot_matrix_z(d.spin, &d.matrix);
    // The tilt stays apart from the spin, so boss15_drone_leave can tip the drone over without
    // changing its heading.
    rotate_matrix_x(d.tilt, &d.matrix);
    for (int i = 0; i < 3; ++i) d.matrix.t[i] = h.position[i] >> 5;
    setup_object_play_lit(&d.matrix);
    d.model.refresh_flags |= kRefreshNow;
    model_draw(&d.model);
    // Height exactly 0 means the drone has finished its descent, so no dust rises while it is
    // still coming down or falling away.
    if (d.timer % 40 == 0 && h.position[2] == 0) boss15_dust_puff(h.position, kBoss15Floor);
    if (d.targets_on) {
        shape_submit_sphere(&d.shape);
        target_update(&d.target);
    } else {
        // Cleared so that an old hit cannot be read again once the drone has stopped being a
        // target.
        d.shape.result = 0;
        d.target.frame_flags = 0;
    }
}

// The frame's damage; the destroyed state when it is gone.
bool drone_damage(Boss15Drone& d) {
    // Returns false only after switching to a destroyed state; the caller must then return at once
    // without drawing. A drone with its targets off takes nothing and counts as alive.
    if (!d.targets_on) return true;
    LockTarget& t = d.target;
    const bool lock_hit = (t.frame_flags & kTargetKillerMask) != 0, shot_hit = (d.shape.result & 3) != 0;
    // The drone's hit points live in its lock target, with no second copy to keep in step.
    if (lock_hit) t.hit_points -= t.damage;
    if (shot_hit) t.hit_points -= d.shape.damage;
    if (t.hit_points < 0) {
        d.header.state = lock_hit ? boss15_drone_destroyed_by_lock : boss15_drone_destroyed_by_shot;
        return false;
    }
    model_parts_flash(&d.flash, &d.model, lock_hit || shot_hit, 0, kDroneFlashParts);
    return true;
}

void drone_death_shots(Boss15Drone& d) {
    const i32* p = d.header.position;
    // A drone destroyed this far down fires nothing.
    if (p[2] < -12288) return;
    // Five shots at rank 0, six at 128 and eight at 256. As rank only adds to the five, the
    // division by n - 1 below cannot meet zero.
    const i32 n = g_rank * 3 / 256 + 5;
    // The shift by 4 takes the angle from 4096 to 65536 units a turn, as the angle pair needs.
    const i32 aim = fixed_atan2(g_players[0].y - p[1], g_players[0].x - p[0]) << 4;
    const LongVector at{p[0], p[1], p[2]};
    for (i32 i = 0; i < n; ++i) {
        // Spreads the shots evenly over a quarter turn centred on the player. With n = 5 the
        // offsets are -8192, -4096, 0, 4096 and 8192; the cast to 16 bits wraps them round the
        // circle.
        const AnglePair pair{u16(aim - 8192 + i * 16384 / (n - 1)), 0};
        spawn_shot(0, &at, 0, &pair, i16(g_rank * 2 / 256 + 3), 0, 0);
    }
}

i32 drone_destroyed(void* record, bool by_lock) {
    Boss15Drone& d = drone(record);
    drone_death_shots(d);
    target_release_locks(&d.target);
    if (by_lock)
        target_award_score(&d.target, kDroneScore);
    else
        shape_award_score(&d.shape, kDroneScore);
    d.targets_on = 0;
    model_shift_clut(&d.model, 0, 64);
    model_shift_clut(&d.model, 1, 64);
    // The drone's own shot holds this byte's address as its stop request, so setting it here
    // reaches the shot.
    d.dead = 1;
    // The signal is optional. boss15_drone_active also raises it at frame 150, so a drone
    // destroyed earlier still reports.
    if (d.signal) *d.signal.get() = 1;
    d.header.state = boss15_drone_explode;
    return 1;
}

}  // namespace

// Eases along half a cosine wave, slow at both ends. From 0 to 128 over 50 frames it gives 0 at t
// = 0, 64 at 25 and 128 at 50. n must not be zero.
i32 boss15_drone_glow_byte(i32 from, i32 to, i32 t, i32 n) {
    return (from + to) / 2 + ((fixed_cos(t * 2048 / n) * ((from - to) / 2)) >> 12);
}

i32 boss15_drone_init(void* record) {
    Boss15Drone& d = drone(record);
    ModelData* model = model_in_file(kBoss15ModelFile, u32(kBoss15DroneEntry) + 1);
    if (!model || !model_instance_build(&d.model, model, 0)) {
        d.header.state = nullptr;
        return 0;
    }
    d.centroids = model_build_centroid_list(&d.model);
    EffectInstance* glow = effect_instance_create_copy4(fx_type_number(kFxStage15, kFxHalo));
    // The model is already built here, so the way out is boss15_drone_free, not just clearing the
    // state.
    if (!glow) return boss15_drone_free(record);
    auto* w = reinterpret_cast<FxHaloWork*>(glow->work.get());
    // The halo reads position, radii, colours and bias through pointers into the drone's record,
    // so it has to be ended before the record is given up.
    w->position = &d.glow_position;
    w->radii = d.glow_radii;
    w->colors = d.colours;
    w->segments = 32;
    w->scale_by_depth = 0;
    d.glow_bias = -40;
    w->depth_bias = &d.glow_bias;
    for (u32& c : d.colours) c = 0x01000000u;
    if (!glow->init.get()(w)) {
        // A halo that failed to start is still terminated, then its work is freed before the
        // instance that points to it. d.glow has not been set, so no later state can touch it.
        glow->term.get()(w);
        mem_free(glow->work.get());
        mem_free(glow);
        return boss15_drone_free(record);
    }
    d.glow = glow;
    shape_init_sphere(&d.shape, as_vector(d.header.position), kDroneRadius);
    target_init(&d.target, as_vector(d.header.position), kDroneHitPoints, kDroneTargetRadius);
    d.targets_on = 1;
    d.flash = -1;
    d.header.state = boss15_drone_start;
    return 1;
}

i32 boss15_drone_start(void* record) {
    Boss15Drone& d = drone(record);
    d.timer = 0;
    d.header.velocity[2] = 0;
    d.header.state = boss15_drone_descend;
    return 1;
}

i32 boss15_drone_descend(void* record) {
    Boss15Drone& d = drone(record);
    if (!drone_damage(d)) return 1;
    i32& z = d.header.position[2];
    ease_toward_target(0, &z, &d.header.velocity[2], 16, 16, 32);
    // The next phase begins only when the easing lands on exactly 0, the height that the dust test
    // in drone_draw also waits for.
    if (z == 0) {
        d.timer = 0;
        d.header.state = boss15_drone_active;
    }
    drone_draw(d);
    return 0;
}

i32 boss15_drone_active(void* record) {
    Boss15Drone& d = drone(record);
    if (!drone_damage(d)) return 1;
    // The timer runs the whole phase: the glow swells over frames 0 to 49, the shot leaves at 50,
    // the signal is raised at 150, the glow fades from 200, and frame 240 is the last one drawn.
    const i32 t = d.timer;
    if (t > 240) {
        d.header.state = boss15_drone_leave_start;
        return 1;
    }
    const ShortVector offset{0, -200, 0, 0};
    // Uses the matrix left by the previous drone_draw; the descent has drawn at least once, so it
    // is filled in by the first frame here.
    d.muzzle = boss15_matrix_point(d.matrix, offset);
    if (t == 50) {
        auto* shot = reinterpret_cast<FunnelSpawnerEffect*>(spawn_effect(kBoss15EffectDroneShot));
        if (shot) {
            shot->position[0] = d.muzzle.x, shot->position[1] = d.muzzle.y, shot->position[2] = d.muzzle.z;
            const i32* p = d.header.position;
            // Aims at the player with a random error of -256 to 252 angle units, up to about 22.5
            // degrees to either side.
            shot->angle = i16(fixed_atan2(g_players[0].y - p[1], g_players[0].x - p[0]) + ((rnd() >> 8) * 4) - 256);
            shot->stop = &d.dead;
        }
    }
    if (t == 150 && d.signal) *d.signal.get() = 1;
    const u32 b = g_packet_buffer_index & 1;
    i32 size;
    if (t < 50) {
        drone_glow_colours(d, false, t, 50);
        // Follows the same cosine as the colours: 0 at frame 0, 8 at 25 and 15 at 49, meeting the
        // steady 16 at frame 50.
        size = (2048 - fixed_cos(t * 2048 / 50) / 2) >> 8;
    } else if (t < 200) {
        drone_glow_colours(d, false, 50, 50);
        size = 16;
    } else {
        drone_glow_colours(d, true, t - 200, 40);
        // The glow widens as it fades, from 16 at frame 200 to 48 at frame 240.
        size = 16 + (t - 200) * 4 / 5;
    }
    // Frames built in the second buffer are a twelfth larger, 17 instead of 16, so the glow
    // flickers from frame to frame.
    if (b == 1) size += size / 12;
    d.glow_radii[0] = size * 32;
    d.glow_radii[1] = size * 16;
    d.glow_position = d.muzzle;
    if (EffectInstance* g = d.glow.get()) g->draw.get()(g->work.get());
    drone_draw(d);
    ++d.timer;
    return 0;
}

i32 boss15_drone_leave_start(void* record) {
    Boss15Drone& d = drone(record);
    target_release_locks(&d.target);
    // Turned off for good, so the falling drone can be neither locked nor damaged.
    d.targets_on = 0;
    // Both packet buffers are shifted, so the changed colours hold through the whole fall instead
    // of flickering.
    model_shift_clut(&d.model, 0, 64);
    model_shift_clut(&d.model, 1, 64);
    d.spin = u16(rnd() & 4095);
    d.fall_speed = 0;
    d.timer = 0;
    d.header.state = boss15_drone_leave;
    return 1;
}

i32 boss15_drone_leave(void* record) {
    Boss15Drone& d = drone(record);
    // Falls 4 faster each frame, reaching the limit of 384 after 96 frames.
    d.fall_speed = std::max(d.fall_speed - 4, -384);
    d.header.position[2] += d.fall_speed;
    // Tips over by a quarter turn in 60 frames, 512 units at frame 30, and then holds 1024.
    d.tilt = std::min(d.timer, 60) * 1024 / 60;
    ++d.timer;
    if (d.header.position[2] < -65536) {
        d.header.state = boss15_drone_effect_end;
        return 1;
    }
    drone_draw(d);
    return 0;
}

i32 boss15_drone_destroyed_by_lock(void* record) { return drone_destroyed(record, true); }
i32 boss15_drone_destroyed_by_shot(void* record) { return drone_destroyed(record, false); }

i32 boss15_drone_explode(void* record) {
    Boss15Drone& d = drone(record);
    spawn_effect_at_world(1, as_vector(d.header.position), nullptr, 2048, 0);
    spawn_effect_at_world(kEffectBurstSprite, as_vector(d.header.position), nullptr, 4096, 0);
    d.header.state = boss15_drone_effect_end;
    return 1;
}

i32 boss15_drone_effect_end(void* record) {
    Boss15Drone& d = drone(record);
    if (EffectInstance* g = d.glow.get()) {
        // The halo's own clean-up needs its work, so it runs first; the work is freed next and the
        // instance last.
        g->term.get()(g->work.get());
        mem_free(g->work.get());
        mem_free(g);
        d.glow = nullptr;
    }
    return boss15_drone_free(record);
}

i32 boss15_drone_free(void* record) {
    // Also the way out of a failed start, so the centroid list may be missing. The halo is not
    // handled here; boss15_drone_effect_end removes it before calling this.
    Boss15Drone& d = drone(record);
    // Its shot holds the dead byte as its stop request.
    effect_funnels_detach(record, sizeof(Boss15Drone));
    target_release_locks(&d.target);
    d.signal = nullptr;
    if (d.centroids) mem_free(d.centroids.get());
    d.centroids = nullptr;
    model_instance_free(&d.model);
    d.header.state = nullptr;
    return 0;
}
