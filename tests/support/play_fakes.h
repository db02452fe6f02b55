// Recording fakes of the gameplay neighbours that are not built yet: the
// hooks of the layers above (HUD, profile), which the play fixture points at
// recording functions.
#pragma once
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct PlayerRecord;

namespace play_test {

struct Fakes {
    i32 chain_bonus_popups = 0;
    std::vector<i32> volley_popups;      // the special bonus pop-ups' player indexes
    i32 launches_counted = 0;
    i32 best_scores_noted = 0;
};
extern Fakes g_fakes;

// Points the play hooks at the recording functions.
void install_recording_hooks();

}  // namespace play_test
