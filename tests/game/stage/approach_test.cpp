// The approach helpers the scripts step with: worked values, the frame of
// arrival and the clamps.
#include <gtest/gtest.h>

#include "game/enemies/kit/colour_fade.h"
#include "game/play/motion/motion.h"
#include "game/stage/stage_scripts.h"

namespace {

TEST(Approach, LightColourEaseLandsOnTheTargetTheFrameBeforeUntil) {
    LightColourEase e{};
    const i16 start[3] = {4096, 3552, 2128};
    light_colour_ease(&e, start, 0, 0);  // at or after until: the target itself
    EXPECT_EQ(e.current[1], 3552);
    EXPECT_EQ(e.accumulator[1], 3552 << 16);
    const i16 white[3] = {4096, 4096, 4096};
    light_colour_ease(&e, white, 2000, 2200);
    EXPECT_EQ(e.current[1], 3552 + 2);  // 544 / 200 of the way
    for (i32 now = 2001; now < 2200; ++now) light_colour_ease(&e, white, now, 2200);
    EXPECT_EQ(e.current[0], 4096);
    EXPECT_EQ(e.current[1], 4096);
    EXPECT_EQ(e.current[2], 4096);
}

TEST(Approach, LevelApproachClampsOnlyWhileApproaching) {
    struct Case {
        i32 level;
        i16 target;
        i32 now, until;
        i32 level_after, result;
    } cases[] = {
        {0x68000, 3328, 10, 74, 0x68000 + (3328 * 256 - 0x68000) / 64, (0x68000 + (3328 * 256 - 0x68000) / 64) >> 8},
        {0x100000, 5000, 0, 2, 0x100000, 4096},       // held to 0x100000
        {100, -2000, 0, 2, 0, 0},                     // held to 0
        {0, 5000, 7, 7, 5000 * 256, 5000},            // until <= now: unheld
        {0, -3, 9, 7, -3 * 256, -3},
    };
    for (const Case& c : cases) {
        i32 level = c.level;
        EXPECT_EQ(level_approach(&level, c.target, c.now, c.until), c.result) << c.level << " " << c.target;
        EXPECT_EQ(level, c.level_after);
    }
}

TEST(Approach, ValueApproachArrivesExactly) {
    i32 near = 28672 << 16;
    for (i32 now = 2840; now < 3439; ++now) value_approach(&near, 4096, now, 3440);
    EXPECT_GT(near >> 16, 4096);
    EXPECT_EQ(value_approach(&near, 4096, 3439, 3440), 4096) << "the last step lands on it";
    EXPECT_EQ(value_approach(&near, 4096, 3440, 3440), 4096);
    EXPECT_EQ(near, 4096 << 16);
    EXPECT_EQ(value_approach(&near, 77, 3500, 3440), 77) << "after its arrival frame";
}

TEST(Approach, ColourApproachesHoldTheirChannels) {
    const u8 tint[3] = {0, 60, 255};
    i32 acc[3] = {10 << 16, 0, 250 << 16};
    u8 out[3];
    colour_approach(acc, tint, 2460, 2550, out);
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(acc[1], 60 * 65536 / 90);
    colour_approach(acc, tint, 2550, 2550, out);
    EXPECT_EQ(out[1], 60);
    EXPECT_EQ(acc[2], 255 << 16);
    // The clear colour's form moves only before until, up to 0xFFFFFF.
    i32 clear[3] = {0, 0, 0};
    colour_approach_clear(clear, tint, 2600, 2550, out);
    EXPECT_EQ(clear[2], 255 << 16);
    i32 high[3] = {0, 0, 0x2000000};
    colour_approach_clear(high, tint, 0, 2, out);
    EXPECT_EQ(high[2], 0xFFFFFF);
}

TEST(Approach, ColourFadeStepsInEqualStepsToItsTarget) {
    ColourFadeState s{{0, 0x1F00, 0x0800}, 1};
    const u16 target = 31 | 0 << 5 | 8 << 10;
    std::vector<u16> seen;
    for (i32 now = 60; now < 76; ++now) seen.push_back(colour_fade_step(&s, target, now, 76));
    EXPECT_EQ(seen.back(), 0x8000 | target);
    EXPECT_EQ(seen.front(), 0x8000 | 1 | 29 << 5 | 8 << 10);
    EXPECT_EQ(colour_fade_step(&s, 0x7FFF, 80, 76), 0xFFFF) << "from until on: the target";
}

TEST(Approach, EaseTowardSnapsWhenItPassesTheTarget) {
    struct Case {
        i32 value, velocity, target, divisor, minimum, smoothing;
        i32 value_after, velocity_after;
    } cases[] = {
        // At the target: the velocity heads for the minimum step, overshoots
        // and is snapped back in the same call.
        {500, 0, 500, 8, 4, 2, 500, 0},
        {0, 0, 800, 8, 4, 2, 52, 52},          // desired 104: half of it
        {0, 200, 800, 8, 4, 2, 104, 104},      // held to the desired speed
        {800, 0, 0, 8, 4, 2, 748, -52},        // the mirror
        {790, 0, 800, 1, 100, 1, 800, 0},      // passes: snapped
        {-1, -50, -100, 1, 0, 1, -100, -99},   // lands on it: kept
        {-1, -50, -100, 1, 10, 1, -100, 0},    // passes below: snapped
    };
    for (const Case& c : cases) {
        i32 value = c.value, velocity = c.velocity;
        ease_toward_noresult(&value, &velocity, c.target, c.divisor, c.minimum, c.smoothing);
        EXPECT_EQ(value, c.value_after) << c.value << " -> " << c.target;
        EXPECT_EQ(velocity, c.velocity_after) << c.value << " -> " << c.target;
    }
}

}  // namespace
