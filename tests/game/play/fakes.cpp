#include "tests/game/play/fakes.h"

#include "game/play/collision_shapes.h"
#include "game/play/lock_on.h"
#include "game/play/player.h"
#include "host/ptr32.h"

namespace play_test {
Fakes g_fakes;
}  // namespace play_test

using play_test::g_fakes;

i32 player_add_score(PlayerRecord*, i32 points) {
    g_fakes.scores.push_back(points);
    return points;
}

void player_release_all_locks(PlayerRecord*) { ++g_fakes.locks_released; }

i32 special_point_hit(const LongVector* position) {
    g_fakes.special_points.push_back(*position);
    return g_fakes.special_answer;
}

i32 target_hit_by_special(const LockTarget*) { return g_fakes.hit_by_special; }

void target_init(LockTarget* target, const void* source, i32 hit_points, u16 radius) {
    *target = {};
    target->source = addr32(source);
    target->hit_points = hit_points;
    target->radius = radius;
    target->flags = hit_points >= 512 ? 2 : 0;
    target->chain = 1;
}

void target_update(LockTarget* target) {
    g_fakes.targets_updated.push_back(target);
    target->frame_flags = 0;
    target->damage = 0;
    target->screen_x = g_fakes.target_screen_x;
    target->screen_y = g_fakes.target_screen_y;
}

void target_release_locks(LockTarget* target) { g_fakes.targets_released.push_back(target); }

i32 target_award_score(LockTarget* target, u32 base) {
    if (!(target->frame_flags & kTargetKiller)) return 0;
    g_fakes.target_awards.push_back(base);
    return i32(base);
}

void special_tally_add(u32, i32 kind) {
    if (kind == 1) ++g_fakes.tally;
}

i32 shape_award_score(CollisionShape* shape, i32 points) {
    if (!(shape->result & 3)) return 0;
    g_fakes.shape_awards.push_back(points);
    return points;
}
