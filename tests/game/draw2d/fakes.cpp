// Recording fakes of the neighbours the 2D services call.
#include "tests/game/draw2d/fakes.h"

namespace draw2d_test {
std::vector<std::pair<LongVector, LongVector>> g_segment_tests;
i32 g_segment_result = 0;

i32 fake_segment_hits_player(const LongVector* a, const LongVector* b) {
    g_segment_tests.push_back({*a, *b});
    return g_segment_result;
}
}  // namespace draw2d_test
