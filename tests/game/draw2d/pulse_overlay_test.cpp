// The pulsing overlay: its brightness curve, one task at a time, and the
// fade-out that turns toward dark at the same brightness.
#include <gtest/gtest.h>

#include <vector>
#include "game/draw2d/pulse_overlay.h"
#include "tests/game/draw2d/draw2d_fixture.h"

namespace {

using namespace draw2d_test;

class PulseOverlayTest : public Draw2dTest {
protected:
    void SetUp() override {
        Draw2dTest::SetUp();
        task_system_init();
        pulse_overlay_reset();
    }
    void TearDown() override {
        pulse_overlay_reset();
        Draw2dTest::TearDown();
    }
    // The grey level of the frame's two sprites (-1 when nothing is linked).
    i32 frame_level() {
        frame();
        const auto c = chain(&g_front_ot[1]);
        if (c.empty()) return -1;
        EXPECT_EQ(codes(c), (std::vector<u8>{0xE1, 0x66, 0xE1, 0x66}));
        const u32 w = word1(from32<void>(c[1]));
        EXPECT_EQ(word1(from32<void>(c[3])), w);
        EXPECT_EQ(w & 0xFF, (w >> 8) & 0xFF);
        return i32(w & 0xFF);
    }
};

TEST_F(PulseOverlayTest, BrightnessSwellsAndFadesOnceASecond) {
    EXPECT_EQ(pulse_overlay_brightness(0), 0);
    EXPECT_EQ(pulse_overlay_brightness(15), 90);
    EXPECT_EQ(pulse_overlay_brightness(30), 128);
    EXPECT_EQ(pulse_overlay_brightness(45), 90);

    pulse_overlay_start();
    pulse_overlay_start();  // runs already: no second task
    EXPECT_EQ(g_pulse_overlay.running, kPulseOn);
    frame();  // created: it runs from the next frame
    std::vector<i32> levels;
    for (int f = 0; f < 2 * kPulsePeriod; ++f) levels.push_back(frame_level());
    for (int f = 0; f < 2 * kPulsePeriod; ++f) EXPECT_EQ(levels[f], pulse_overlay_brightness(f % kPulsePeriod)) << f;
}

TEST_F(PulseOverlayTest, FadingOutTurnsTowardDarkTwoStepsAFrameThenEnds) {
    pulse_overlay_start();
    frame();
    for (int f = 0; f < 10; ++f) frame_level();  // p = 0..9
    pulse_overlay_fade_out();
    // p = 10 mirrors to 50: the same brightness on the way down.
    std::vector<i32> expected;
    for (int p = 50; p < kPulsePeriod; p += 2) expected.push_back(pulse_overlay_brightness(p));
    std::vector<i32> levels;
    for (std::size_t i = 0; i < expected.size(); ++i) levels.push_back(frame_level());
    EXPECT_EQ(levels, expected);
    EXPECT_EQ(frame_level(), -1);
    EXPECT_EQ(g_pulse_overlay.running, kPulseFading);
    frame();
    frame();
    EXPECT_EQ(g_pulse_overlay.running, kPulseOff);
    // A fade-out with nothing running changes nothing; a new start runs.
    pulse_overlay_fade_out();
    EXPECT_EQ(g_pulse_overlay.running, kPulseOff);
    pulse_overlay_start();
    EXPECT_EQ(g_pulse_overlay.running, kPulseOn);
}

}  // namespace
