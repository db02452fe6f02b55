#include "game/render/projection.h"

#include <cmath>
#include <cstdlib>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/camera.h"

i32 clamp_ot_depth(i32* depth, i32 flag) {
    if (flag < 0) {
        *depth = -1;
        return -1;
    }
    if (*depth < 4) {
        *depth = 4;
        return -1;
    }
    if (*depth > 16383) {
        *depth = 16383;
        return -1;
    }
    return 0;
}

i32 project_point(ScreenPoint* out, i32 mode, const i32 position[3], i16 depth_bias) {
    ShortVector& v = g_geometry_registers.V0;
    if (mode == 0) {
        load_eye_matrix();
        v.x = i16(position[0] >> 5);
        v.y = i16(position[1] >> 5);
        v.z = i16(position[2] >> 5);
    } else {
        load_world_eye_rotation();
        v.x = i16((position[0] >> 5) + g_world_eye_matrix.t[0]);
        v.y = i16((position[1] >> 5) + g_world_eye_matrix.t[1]);
        v.z = i16((position[2] >> 5) + g_world_eye_matrix.t[2]);
    }
    return project_point_finish(out, position, depth_bias);
}

i32 project_point_finish(ScreenPoint* out, const i32* /*position*/, i16 depth_bias) {
    ScreenXY xy;
    i32 cue = 0;
    u32 flag = 0;
    const i32 z = project_vertex(&g_geometry_registers.V0, &xy, &cue, &flag);
    if (flag & kProjectionFailMask) return -1;
    out->x = xy.x;
    out->y = xy.y;
    // A point that passed the projection lies at least half the projection
    // distance away, so z is never 0 there; the guard keeps a bad distance
    // from dividing by zero.
    out->scale = i16(z > 0 ? 1441792 / z : 0x7FFF);
    if (depth_bias == 0) {
        out->ot_entry = i16(z / 4);
    } else {
        const i32 biased = z + depth_bias;
        out->ot_entry = biased < 4 ? 1 : biased >= 16384 ? 4095 : i16(biased / 4);
    }
    return 0;
}

namespace {

// The square root of a sum of squares that may pass 32 bits: single
// precision like fixed_sqrt, on the exact 64-bit sum.
i32 root_of(i64 sum) {
    if (sum <= 0x7FFFFFFF) return fixed_sqrt(i32(sum));
    return i32(float(std::sqrt(double(sum))));
}

}  // namespace

void vector_to_angles(const i32 vector[3], i16 out[2]) {
    const i64 x = vector[0], y = vector[1];
    out[0] = i16(fixed_atan2(vector[1], vector[0]));
    out[1] = i16(fixed_atan2(vector[2], root_of(x * x + y * y)));
}

void matrix_axis_angles(const Matrix* m, i16 out[2]) {
    const ShortVector axis{256, 0, 0, 0};
    LongVector r;
    apply_matrix(m, &axis, &r);
    const i32 v[3] = {r.x, r.y, r.z};
    vector_to_angles(v, out);
}

// The playfield lies in the world's x-y plane, so its tilt leaves the
// direction as it is: the angles of the matrix's first axis.
void vector_to_angles_playfield(const Matrix* m, i16 out[2]) { matrix_axis_angles(m, out); }

i32 point_in_rect(const i16 point[2], const ScreenRect* rect) {
    const bool inside = rect->min_x <= point[0] && point[0] <= rect->max_x && rect->min_y <= point[1] &&
                        point[1] <= rect->max_y;
    return inside ? 0 : -1;
}

i32 ease_toward(i32* value, i32* velocity, i32 target, i32 divisor, i32 minimum_step, i32 smoothing) {
    // Formed in 64 bits; the value and the velocity are kept as 32-bit words.
    const i64 v = *value;
    i64 speed = *velocity;
    const bool up = target >= v;
    const i64 desired = (target - v) / divisor + (up ? minimum_step : -i64(minimum_step));
    speed += (desired - speed) / smoothing;
    if (up ? (speed > desired && speed >= 0) : (speed < desired && speed <= 0)) speed = desired;
    const i64 moved = v + speed;
    *velocity = i32(speed);
    if (up ? moved > target : moved < target) {
        *value = target;
        *velocity = 0;
        return 1;
    }
    *value = i32(moved);
    return 0;
}

void ease_toward_value(i32* value, i32* velocity, i32 target, i32 divisor, i32 minimum_step, i32 smoothing) {
    ease_toward(value, velocity, target, divisor, minimum_step, smoothing);
}

u16 turn_toward_angle(u16 current, u16 target, i16 min_step, i16 rate) {
    const i16 diff = i16(u16(target - current));
    i32 d = std::abs(i32(diff));  // 0 .. 32768
    if (d < min_step) return target;
    // QUIRK: beyond a quarter turn the difference folds back, so an angle
    // exactly opposite the target turns by the minimum step only.
    if (d > 16384) d = 32768 - d;
    const i32 step = min_step + (d * rate) / 16384;
    return diff >= 0 ? u16(current + step) : u16(current - step);
}

LongVector eye_view_point(const LongVector& point) {
    LongVector o{};
    apply_matrix_long(&g_eye_matrix, &point, &o);
    o.x += g_eye_matrix.t[0];
    o.y += g_eye_matrix.t[1];
    o.z += g_eye_matrix.t[2];
    return o;
}

void world_to_camera(i32 out[3], const i32 position[3]) {
    const LongVector v{(position[0] >> 5) + g_camera_matrix.t[0], (position[1] >> 5) + g_camera_matrix.t[1],
                       (position[2] >> 5) + g_camera_matrix.t[2]};
    LongVector r;
    apply_matrix_long(&g_camera_matrix, &v, &r);
    out[0] = r.x * 32;
    out[1] = r.y * 32;
    out[2] = r.z * 32;
}

void camera_to_world(i32 out[3], const i32 position[3]) {
    const LongVector v{position[0] >> 5, position[1] >> 5, position[2] >> 5};
    LongVector r;
    apply_matrix_long(&g_camera_rotation, &v, &r);
    out[0] = (r.x + g_camera_rotation.t[0]) * 32;
    out[1] = (r.y + g_camera_rotation.t[1]) * 32;
    out[2] = (r.z + g_camera_rotation.t[2]) * 32;
}

LongVector* project_to_playfield(LongVector* out, const LongVector* position, i32 depth) {
    const ShortVector v{i16(position->x >> 5), i16(position->y >> 5), i16(position->z >> 5), 0};
    load_eye_matrix();
    ScreenXY xy;
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, &xy, &cue, &flag);
    if (flag & kProjectionFailMask) return nullptr;
    i32 p[3];
    if (!screen_point_to_playfield(xy.x, xy.y, depth, g_camera_state.eye_offset_x_gu, p)) return nullptr;
    out->x = p[0] * 32;
    out->y = p[1] * 32;
    out->z = p[2] * 32;
    return out;
}

void u16_copy_rotated(const u16* source, u16* destination, i32 k, i32 n) {
    for (i32 i = 0; i < n - k; ++i) destination[i] = source[k + i];
    for (i32 i = 0; i < k; ++i) destination[n - k + i] = source[i];
}

namespace {

// Cosine and sine of rim step k of a circle of 4q steps, from the quarter's
// factors f[0] = 4096 .. f[q] = 0.
void rim_factors(const i32* f, i32 q, i32 k, i32* c, i32* s) {
    const i32 quadrant = (k / q) & 3, r = k % q;
    switch (quadrant) {
        case 0: *c = f[r], *s = f[q - r]; break;
        case 1: *c = -f[q - r], *s = f[r]; break;
        case 2: *c = -f[r], *s = -f[q - r]; break;
        default: *c = f[q - r], *s = -f[r]; break;
    }
}

// Rim point j of the fan is rim step (j + first) of the circle.
void fan_set(u8* quads, i32 radius, i16 cx, i16 cy, const i32* f, i32 q, i32 first) {
    const i32 points = 4 * q, quad_count = points / 2;
    auto put = [](u8* at, i16 x, i16 y) {
        const ScreenXY xy{x, y};
        const u32 w = xy.packed();
        for (int b = 0; b < 4; ++b) at[b] = u8(w >> (8 * b));
    };
    auto rim = [&](i32 j, i16* x, i16* y) {
        i32 c, s;
        rim_factors(f, q, (j + first) % points, &c, &s);
        *x = i16(cx + ((i64(radius) * c) >> 20));
        *y = i16(cy + ((i64(radius) * s) >> 20));
    };
    // Corner offsets of a gouraud quad.
    constexpr int kCorner[4] = {8, 16, 24, 32};
    for (i32 k = 0; k < quad_count; ++k) {
        u8* quad = quads + 36 * k;
        i16 x, y;
        rim(2 * k, &x, &y);
        put(quad + kCorner[0], x, y);
        put(quad + kCorner[1], cx, cy);
        rim(2 * k + 1, &x, &y);
        put(quad + kCorner[2], x, y);
        rim((2 * k + 2) % points, &x, &y);
        put(quad + kCorner[3], x, y);
    }
}

}  // namespace

void fan6_prims_set(void* quads, i32 radius, i16 centre_x, i16 centre_y) {
    // 2046, not 2048, for one half.
    static constexpr i32 kFactors[4] = {4096, 3548, 2046, 0};
    fan_set(static_cast<u8*>(quads), radius, centre_x, centre_y, kFactors, 3, 0);
}

void fan8_prims_set(void* quads, i32 radius, i16 centre_x, i16 centre_y) {
    static constexpr i32 kFactors[5] = {4096, 3784, 2896, 1567, 0};
    fan_set(static_cast<u8*>(quads), radius, centre_x, centre_y, kFactors, 4, 8);
}
