#include "tests/game/play/fakes.h"

#include "game/play/lock_on.h"
#include "game/play/player.h"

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

u32 player_homing_tally(const PlayerRecord*) { return g_fakes.homing_tally; }
