/*
 * Turns angles into velocities and steers angles and velocities toward a target or player 1. The
 * helpers keep no state: they work on the caller's data and read g_players[0]. Record angles are
 * 65,536 a turn, so they lose 4 bits before the sine table, and an arctangent gains 4 bits before
 * it is compared with one.
 */
#include "game/play/motion/steering.h"

#include <algorithm>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/player/player.h"
#include "game/play/pools/shots.h"
#include "game/render/rotation.h"
#include "game/runtime/random.h"

namespace {

const SinCos& sincos_of(u32 angle12) { return g_sincos_table[angle12 & 0xFFF]; }

// (dx^2 + dy^2) >> 8 of offsets already reduced by 16.
i32 squared_distance(i32 dx, i32 dy) { return i32((i64(dx) * dx + i64(dy) * dy) >> 8); }

u16 magnitude16(i16 v) { return u16(v < 0 ? -i32(v) : i32(v)); }

}  // namespace

void velocity_from_angle(ShotRecord* shot) {
    const SinCos& sc = sincos_of(u32(shot->angle) >> 4);
    shot->velocity[0] = (sc.cos * shot->speed) >> 12;
    shot->velocity[1] = (sc.sin * shot->speed) >> 12;
    shot->velocity[2] = 0;
}

void velocity_from_angle_to_plane(ShotRecord* shot) {
    velocity_from_angle(shot);
    // A speed below 4 would divide by zero: such a shot never reaches the
    // plane and keeps no z velocity.
    const i32 quarter = shot->speed >> 2;
    // Speed 256 and z -6400 give quarter 64, frames -128 and a z velocity of 50, which brings z to
    // 0 in 128 frames.
    const i32 frames = quarter ? -8192 / quarter : 0;
    shot->velocity[2] = frames ? shot->position[2] / frames : 0;
}

i32 approach_angle(AngleApproach* a) {
    // The difference wraps, so values from 0x8000 up mean that the shorter way is backward.
    const u16 delta = u16(a->target - a->current);
    if (delta == 0) return 0;
    const u16 delta_mag = magnitude16(i16(delta));
    const u16 speed_mag = magnitude16(a->speed);
    i32 wanted = a->max_speed;
    // Braking begins when the rest is at most four steps at the present speed. It takes off a
    // quarter per call, but speeds of 1 to 3 lose nothing, so the turn does not stall short of the
    // target.
    if (a->speed != 0 && i16(delta_mag) <= 4 * i32(speed_mag)) wanted = 0;
    if (delta >= 0x8000) wanted = -wanted;
    i32 speed = a->speed;
    if (wanted != 0) speed += (wanted - speed) / 16;
    else if (speed > 0) speed -= speed >> 2;
    else speed += (-speed) >> 2;
    a->speed = i16(speed);
    if (delta_mag > magnitude16(a->speed)) {
        a->current = u16(a->current + a->speed);
        return 1;
    }
    a->current = a->target;
    a->speed = 0;
    return 0;
}

i16 aim_at_player(u8 mode, AimPoint* point) {
    if (mode == 0) return 0;
    const PlayerRecord& p = g_players[0];
    const i32 dx = (p.x - point->x) >> 4;
    const i32 dy = (p.y - point->y) >> 4;
    point->distance2 = squared_distance(dx, dy);
    return i16(fixed_atan2(dy, dx));
}

i16 shot_spread_lead(u8, u16 aimed_angle) {
    const PlayerRecord& p = g_players[0];
    const i32 r = library_rand();
    if (p.vx == 0 && p.vy == 0) return i16((r & 255) - 127);
    const i32 a = fixed_atan2(p.vy, p.vx) * 16;
    // The wrapped difference only decides the side; the size is random, from 127 to 382.
    const i16 d = i16(u16(a - aimed_angle));
    const i32 m = (r & 255) + 127;
    return i16(d >= 0 ? m : -m);
}

i32 aim_lead_at_player(const LongVector* position, i32 velocity[2], const i32 target[2], u8 mode, u16* angle,
                       i16 max_turn, i16 rate, i16 speed) {
    bool easing = false;
    if (mode > 4) {
        mode -= 5;
        easing = true;
    }
    i32 tx = target[0], ty = target[1];
    // In a nonzero mode target is an offset from player 1, not a point.
    if (mode) {
        tx += g_players[0].x;
        ty += g_players[0].y;
    }
    LongVector p = *position;
    project_to_playfield_screen(&p, &p);
    const i32 dx = (tx - p.x) >> 4;
    const i32 dy = (ty - p.y) >> 4;
    i32 wanted = fixed_atan2(dy, dx);
    const i32 distance2 = squared_distance(dx, dy);

    const i32 current = i16(*angle) >> 4;
    // The short way is taken across the half-turn seam: current 2000 and wanted -1900 are 196
    // apart, so max_turn 100 gives 2100, which the next call reads back as -1996.
    i32 diff = i16(current - wanted);
    i32 sign = diff < 0 ? 1 : -1;
    if (diff > 2048) {
        diff = 4096 - diff;
        sign = 1;
    } else if (diff < -2048) {
        diff += 4096;
        sign = -1;
    }
    if (std::abs(diff) > max_turn) wanted = current + sign * max_turn;
    *angle = u16(wanted * 16);

    const SinCos& sc = sincos_of(u32(wanted));
    const i32 axis[2] = {sc.cos >> 6, sc.sin >> 6};
    for (int i = 0; i < 2; ++i) {
        const i32 limit = (axis[i] * speed) >> 6;
        // rate has two meanings: here a shift, where 2 closes a quarter of the gap per call, and
        // below an acceleration along the heading.
        if (easing) {
            velocity[i] += (limit - velocity[i]) >> std::clamp<i32>(rate, 0, 31);
        } else {
            velocity[i] += (axis[i] * rate) >> 6;
            if (std::abs(velocity[i]) > std::abs(limit)) velocity[i] = limit;
        }
    }
    return distance2;
}
