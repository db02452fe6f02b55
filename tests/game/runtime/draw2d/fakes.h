#pragma once
#include <utility>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/enemies/object_helpers.h"
#include "pending/play.h"

namespace draw2d_test {
// Every segment the player's hit test saw, and the result it gives.
extern std::vector<std::pair<LongVector, LongVector>> g_segment_tests;
extern i32 g_segment_result;
}  // namespace draw2d_test
