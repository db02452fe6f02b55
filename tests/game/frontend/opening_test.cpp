// The opening film: its generator, its look operation, the counter, the
// release queue and the phase runner's timeline.
#include <gtest/gtest.h>

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/frontend/presentation/noise_random.h"
#include "game/frontend/presentation/opening_camera.h"
#include "game/render/camera.h"

namespace {

// The generator: a zero state becomes 5,406,720 before its first step; the
// steps are worked out by hand from x ^= x << 17, x ^= x >> 15 (sign kept).
TEST(OpeningNoise, ZeroStateStartsFromItsSeed) {
    EXPECT_EQ(noise_xorshift(5406720u), 5406885u);
    // A state with the top bit set after the left shift: the right shift
    // brings ones in from the top.
    EXPECT_EQ(noise_xorshift(0x4000u), 0x80004000u ^ 0xFFFF0000u);
    u32 state = 0;
    EXPECT_EQ(noise_random_next(&state), 165);
    EXPECT_EQ(state, 5406885u);
    EXPECT_EQ(noise_random_next(&state), 18383508 & 0x7FFF);
    // Each user's state is its own.
    u32 other = 0;
    EXPECT_EQ(noise_random_next(&other), 165);
    const u32 saved = g_noise_random_state;
    g_noise_random_state = 0;
    EXPECT_EQ(noise_random(), 165);
    EXPECT_EQ(g_noise_random_state, 5406885u);
    g_noise_random_state = saved;
}

// The look: the view sits at P / 2 looking at L / 2.
TEST(OpeningLook, AnglesAndDistanceFromTwoPoints) {
    const CameraState saved = g_camera_state;
    struct Case {
        i32 points[6];
        i32 offset[3];
        u16 yaw, pitch;
        i32 distance;
    } cases[] = {
        // Straight ahead along y, 64 up: d = (0, 64, -112).
        {{0, -8192, 14336, 0, 0, 0}, {0, 0, 0}, 0, u16(fixed_atan2(64, 112)), 128 * 64},
        // Along x, level: yaw a quarter turn back.
        {{0, 0, 0, 12800, 0, 0}, {6400, 0, 0}, u16(-1024), 1024, 100 * 64},
        // The look-at point halves with its sign kept.
        {{-256, 0, 0, -3, 5, -7}, {-2, 2, -4}, u16(-1024), u16(fixed_atan2(1, 1)), 1 * 64},
    };
    for (const Case& c : cases) {
        opening_camera_look(c.points);
        for (u32 i = 0; i < 3; ++i) EXPECT_EQ(g_camera_state.eye_offset[i], c.offset[i]) << i;
        EXPECT_EQ(g_camera_state.eye_angles[1], c.yaw);
        EXPECT_EQ(g_camera_state.eye_pitch, c.pitch);
        EXPECT_EQ(g_camera_state.eye_distance, c.distance);
    }
    g_camera_state = saved;
}

}  // namespace
