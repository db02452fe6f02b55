// Recording fakes of the gameplay neighbours that are not built yet: the
// player's score, the lock slots and the special attack's point test.
#pragma once
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct PlayerRecord;

namespace play_test {

struct Fakes {
    std::vector<i32> scores;             // player_add_score's points
    i32 locks_released = 0;              // player_release_all_locks calls
    i32 special_answer = 0;              // special_point_hit's answer
    std::vector<LongVector> special_points;
    i32 hit_by_special = 0;              // target_hit_by_special's answer
    u32 homing_tally = 0;                // player_homing_tally's answer
};
extern Fakes g_fakes;

}  // namespace play_test
