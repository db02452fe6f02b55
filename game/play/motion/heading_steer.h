// Steering shared by the homing weapons (lasers, missiles, homing shots):
// any record with i32 x, y, z, vx, vy, vz and a yaw and pitch of 4,096 a
// turn.
#pragma once
#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// Heads the record at a point: yaw = atan2(dy, dx), pitch = atan2(-dz /
// z_divisor, horizontal distance), the offsets >> 7; returns the distance
// term D (their squared length / 4).
template <class R>
i32 heading_aim(R& r, const LongVector& target, i32 z_divisor = 1) {
    const i32 dx = (target.x - r.x) >> 7, dy = (target.y - r.y) >> 7, dz = (target.z - r.z) >> 7;
    r.yaw = decltype(r.yaw)(fixed_atan2(dy, dx));
    const i64 horizontal = fixed_sqrt_wide(i64(dx) * dx + i64(dy) * dy);
    r.pitch = decltype(r.pitch)(fixed_atan2(-dz / z_divisor, i32(std::min<i64>(horizontal, 0x7FFFFFFF))));
    return i32(std::min<i64>((i64(dx) * dx + i64(dy) * dy + i64(dz) * dz) / 4, 0x7FFFFFFF));
}

// The velocity moves 1 / 2^shift of the way toward the heading at `speed`;
// the record moves by it.
template <class R>
void heading_steer(R& r, i32 speed, i32 shift) {
    const i32 cp = fixed_cos(r.pitch), sp = fixed_sin(r.pitch);
    const i32 cy = fixed_cos(r.yaw), sy = fixed_sin(r.yaw);
    const i32 forward = i32((i64(speed) * cp) >> 12);
    const i32 target[3] = {i32((i64(forward) * cy) >> 12), i32((i64(forward) * sy) >> 12), i32(-(i64(speed) * sp) >> 12)};
    i32* v[3] = {&r.vx, &r.vy, &r.vz};
    for (i32 k = 0; k < 3; ++k) *v[k] += (target[k] - *v[k]) >> shift;
    r.x += r.vx;
    r.y += r.vy;
    r.z += r.vz;
}
