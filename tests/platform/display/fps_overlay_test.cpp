// The frame-rate and version overlay.
#include "tests/platform/display/display_fixture.h"

namespace {

using namespace displaytest;
using namespace host;

class Overlay : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        start();
        g_pacing_correction = 0.0f;
        g_loop_start_tick = host::tick_count();
        g_zgl_core_flags = kCoreDispFps;
        d3d_log_enable(true);
    }
    std::vector<std::string> texts() { return d3d_log_lines({D3DCall::DrawDebugText}); }
    // One frame of `polygons` triangles, 16 ms long (skipped when skip).
    void frame(u32 polygons, u32 skip = 0) {
        g_polygon_count += polygons;
        g_frame_skip = skip;
        draw_fps_overlay();
        clock.advance_ms(16.0);
    }
    // Moves the clock to the end of the first second (after 59 frames).
    void end_of_second() { clock.advance_ms(1000.0 - 59 * 16.0); }
};

TEST_F(Overlay, SteadyRate) {
    for (int i = 0; i < 59; ++i) frame(1000);
    end_of_second();
    d3d_log_clear();
    frame(1000);
    EXPECT_EQ(texts(), (std::vector<std::string>{"DrawDebugText(60, 60(60)FPS [00] 1000(60000)Polys)",
                                                 "DrawDebugText(60, 60(60)FPS [00] 1000(60000)Polys)"}));
    EXPECT_EQ(d3d_call_log()[0].a, 0x001A1A1Au) << "shadow";
    EXPECT_EQ(d3d_call_log()[1].a, 0x00FFFFFFu);
}

TEST_F(Overlay, UnevenRateAndSkippedFramesCarryTheirPolygons) {
    g_pacing_correction = -0.5f;
    // 60 frames, every third skipped: the skipped frames' polygons go to the
    // next drawn frame, and nothing is drawn on them.
    for (int i = 0; i < 59; ++i) {
        d3d_log_clear();
        frame(500, i % 3 == 1 ? 1 : 0);
        if (i % 3 == 1) {
            EXPECT_TRUE(texts().empty());
        }
    }
    end_of_second();
    d3d_log_clear();
    frame(500);
    ASSERT_EQ(texts().size(), 2u);
    EXPECT_EQ(texts()[1], "DrawDebugText(60, 40(60)FPS [-5] 750(30000)Polys)");
}

TEST_F(Overlay, FirstSecondShowsZerosAndVersionText) {
    g_zgl_core_flags = kCoreDispFps | kCoreDispVersion;
    g_app_settings.version_text = "Ver 1.00";
    frame(10);
    EXPECT_EQ(texts(), (std::vector<std::string>{"DrawDebugText(Ver 1.00)", "DrawDebugText(Ver 1.00)",
                                                 "DrawDebugText(60, 0(0)FPS [00] 0(0)Polys)",
                                                 "DrawDebugText(60, 0(0)FPS [00] 0(0)Polys)"}));
    EXPECT_EQ(d3d_call_log()[0].a, 0x1A1A1Au);
}

TEST_F(Overlay, BothOffDrawsNothingAndCountsNothing) {
    g_zgl_core_flags = 0;
    frame(100);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(g_fps_overlay.frames_counted, 0u);
    EXPECT_EQ(g_polygon_count, 100u);
}

}  // namespace
