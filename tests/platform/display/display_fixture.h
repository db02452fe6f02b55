// A started display on the software device, a fake clock and a scripted
// message-box responder, in a fresh working folder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/clock.h"
#include "host/d3d.h"
#include "host/msgbox.h"
#include "platform/app/app_frame.h"
#include "platform/app/core_settings.h"
#include "platform/display/device_textures.h"
#include "platform/display/display_device.h"
#include "platform/display/fps_overlay.h"
#include "platform/display/frame_pacing.h"
#include "platform/display/screen_notice.h"
#include "platform/display/uv_calibration.h"
#include "tests/support/temp_dir.h"

namespace displaytest {

struct Box {
    std::string text, caption;
    u32 flags;
};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock.set_step_per_query(100);  // every spin on the counter ends
        host::d3d_reset_test_state();
        host::d3d_set_present_to_window(false);
        host::set_message_box_responder([this](const std::string& t, const std::string& c, u32 f) {
            boxes.push_back({t, c, f});
            i32 a = answers.empty() ? host::IDYES : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return a;
        });
        g_app_settings = AppSettings{};
        g_app_settings.language = 1;
        g_target_size = {320, 240};
        g_app_settings.color_bits = 16;
        g_zgl_core_flags = 0;
        frame_pacing_reset();
        device_textures_reset();
        uv_calibration_reset();
        fps_overlay_reset();
        screen_notice_reset();
        g_polygon_count = 0;
        g_primary_format = 0;
    }
    void TearDown() override {
        display_device_release();
        uv_calibration_reset();
        device_textures_reset();
        host::set_message_box_responder(nullptr);
        host::d3d_reset_test_state();
    }
    // Starts the device in the current target mode; skips the start-up
    // frames' pacing so tests begin with g_frame_skip 0.
    void start() {
        ASSERT_TRUE(display_device_start());
        g_frame_skip = 0;
    }

    host::FakeClock clock{1000};
    std::vector<Box> boxes;
    std::vector<i32> answers;
    testing_support::TempDir dir_;
    testing_support::CurrentDir cwd_{dir_.path()};
};

}  // namespace displaytest
