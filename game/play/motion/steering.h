// Aiming and steering helpers shared by shots, enemies and bosses:
// angle-to-velocity, eased turning, aiming at player 1 with rank-dependent
// spread, and lead pursuit. Angles in records are 65,536 per turn; the aim
// results are 4,096 per turn.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct ShotRecord;

// velocity = (cos, sin)(angle) x speed >> 12, z = 0, from g_sincos_table at
// (angle >> 4) & 0xFFF.
void velocity_from_angle(ShotRecord* shot);
// x and y as velocity_from_angle; z velocity = z / (-8192 / (speed >> 2))
// (truncating), so the shot reaches the player's plane after about 8192 /
// (speed / 4) frames. A speed below 4 in magnitude gives no z velocity.
void velocity_from_angle_to_plane(ShotRecord* shot);

struct AngleApproach {
    u16 current;
    u16 target;
    i16 speed;      // turn speed
    u16 max_speed;
};
// Turns current toward target, easing the turn speed toward the maximum and
// braking near the target: 1 while turning, 0 once on the target.
i32 approach_angle(AngleApproach* a);

struct AimPoint {
    i32 x, y, z;
    i32 distance2;  // out: squared distance to player 1 ((d >> 4)^2 >> 8 per axis)
};
// Angle (4,096 a turn) from the point to player 1; mode 0 returns 0 and
// writes nothing.
i16 aim_at_player(u8 mode, AimPoint* point);
// Spread offset (4,096 a turn) that leads the shot toward the side player 1
// moves to; aimed_angle is 65,536 a turn. The first argument is ignored.
i16 shot_spread_lead(u8 mode, u16 aimed_angle);
// Steers a velocity toward player 1 (or a fixed point in mode 0) with a
// bounded turn; modes above 4 ease instead of accelerating. Returns the
// squared distance.
i32 aim_lead_at_player(const LongVector* position, i32 velocity[2], const i32 target[2], u8 mode, u16* angle,
                       i16 max_turn, i16 rate, i16 speed);
