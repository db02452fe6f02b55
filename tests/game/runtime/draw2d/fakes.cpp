// Recording fakes of the neighbours the 2D services call.
#include "tests/game/runtime/draw2d/fakes.h"

namespace draw2d_test {
std::vector<std::pair<LongVector, LongVector>> g_segment_tests;
i32 g_segment_result = 0;
}  // namespace draw2d_test

i32 segment_hits_player_near(const LongVector* a, const LongVector* b) {
    draw2d_test::g_segment_tests.push_back({*a, *b});
    return draw2d_test::g_segment_result;
}
