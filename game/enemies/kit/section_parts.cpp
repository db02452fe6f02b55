/*
 * Places a local offset in the world and takes one frame's lock-on damage off a target.
 */
#include "game/enemies/kit/section_parts.h"

#include "Lib_VA2DA/Code/LibApi/geometry_matrix.h"

void section_point(const Matrix& m, const i32 origin[3], const i32 offset[3], i32 out[3]) {
    const LongVector v{offset[0], offset[1], offset[2]};
    LongVector d{};
    apply_matrix_long(&m, &v, &d);
    out[0] = origin[0] + d.x;
    out[1] = origin[1] + d.y;
    out[2] = origin[2] + d.z;
}

bool section_lock_kill(LockTarget* target) {
    if ((target->frame_flags & kTargetKillerMask) == 0) return false;
    target->hit_points -= target->damage;
    // Exactly 0 still lives: 10 less 10 returns false, 10 less 11 true.
    return target->hit_points < 0;
}
