// Recording fakes of the gameplay neighbours that are not built yet: the
// player's score, the lock slots, the lock-on targets, the collision pass's
// score award and the special attack's point test and tally.
#pragma once
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct PlayerRecord;
struct LockTarget;
struct CollisionShape;

namespace play_test {

struct Fakes {
    std::vector<i32> scores;             // player_add_score's points
    i32 locks_released = 0;              // player_release_all_locks calls
    i32 special_answer = 0;              // special_point_hit's answer
    std::vector<LongVector> special_points;
    i32 hit_by_special = 0;              // target_hit_by_special's answer
    i32 tally = 0;                       // special_tally_add calls of kind 1
    std::vector<LockTarget*> targets_updated;
    std::vector<LockTarget*> targets_released;
    std::vector<u32> target_awards;      // target_award_score's base scores
    std::vector<i32> shape_awards;       // shape_award_score's points (weapon hits)
    // What target_update writes into the target's screen point.
    i16 target_screen_x = 0, target_screen_y = 0;
};
extern Fakes g_fakes;

}  // namespace play_test
