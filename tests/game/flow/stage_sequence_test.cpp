// The stage sequence of a game: the original mode's music by the route's
// first area.
#include <gtest/gtest.h>

#include <vector>
#include "game/flow/stage_sequence.h"

namespace {

TEST(StageSequence, TheOriginalModesMusicFollowsTheFirstArea) {
    struct Case {
        u8 first_area;
        std::vector<u8> music;  // by stage index; stages 8 and 19 play none
    };
    const Case cases[] = {
        {2, {35, 5, 6, 7, 8, 9, 10, 0, 29, 0}},        {3, {36, 11, 12, 13, 14, 15, 16, 0, 29, 0}},
        {4, {38, 23, 24, 25, 26, 27, 28, 0, 29, 0}},   {5, {37, 17, 18, 19, 20, 21, 22, 0, 29, 0}},
        {6, {35, 5, 6, 7, 8, 9, 10, 0, 29, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.first_area));
        const RouteRow route = {{1, c.first_area, 2, 3, 9}};
        const StageSequence s = stage_sequence_build(kGameModeOriginal, route);
        ASSERT_EQ(s.music_length, c.music.size());
        EXPECT_EQ(std::vector<u8>(s.music, s.music + s.music_length), c.music);
        EXPECT_EQ(s.stages[1], c.first_area);
        EXPECT_EQ(s.stages[2], c.first_area + 10);
    }
}

}  // namespace
