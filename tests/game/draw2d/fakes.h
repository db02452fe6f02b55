#pragma once
#include <utility>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/runtime/shared_states.h"

namespace draw2d_test {
// Every segment the player's hit test saw, and the result it gives.
extern std::vector<std::pair<LongVector, LongVector>> g_segment_tests;
extern i32 g_segment_result;
// A recording player hit test for the trails' hook.
i32 fake_segment_hits_player(const LongVector* a, const LongVector* b);
}  // namespace draw2d_test
