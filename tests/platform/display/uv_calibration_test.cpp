// The texture-coordinate calibration, run headless against the software device.
#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/debug.h"
#include "host/fs.h"
#include "host/le_bytes.h"
#include "platform/display/screen_notice.h"
#include "tools/uv_save.h"
#include "tests/platform/display/display_fixture.h"

namespace {

using namespace displaytest;
using namespace host;

class Calibration : public DisplayTest {
protected:
    // The measurement reads row 0 only: a target of eight rows keeps the
    // runs short and measures the same values.
    void SetUp() override {
        DisplayTest::SetUp();
        SoftDeviceConfig flat;
        flat.video_modes = {{320, 8, 16, 60}};
        host::d3d_set_devices({flat});
        g_target_size = {320, 8};
    }
    // Steps the calibration inside scenes until it completes, or for at most
    // limit + 1 steps; returns the steps.
    u32 run(u32 limit = 20000) {
        u32 steps = 0;
        for (;;) {
            begin_scene();
            clear_frame(1);
            u32 done = uv_calibration_step();
            end_scene();
            ++steps;
            if (done || steps > limit) return steps;
        }
    }
    std::vector<u8> file() {
        std::vector<u8> b;
        read_file(resolve_path(kUvSaveName), b);
        return b;
    }
    void expect_sound_tables() {
        EXPECT_EQ(g_uv_tables[0][0], 0.0f);
        EXPECT_EQ(g_uv_tables[1][0], 0.0f);
        for (int i = 1; i < 256; ++i) {
            EXPECT_LT(g_uv_tables[0][i - 1], g_uv_tables[0][i]) << i;
            EXPECT_LT(g_uv_tables[1][i - 1], g_uv_tables[1][i]) << i;
        }
        // The last column of texel c lies just past c/256.
        EXPECT_NEAR(g_uv_tables[0][255], 1.0f, 0.001f);
    }
};

TEST_F(Calibration, FullRunThenAnEarlyRerunLeavesTheFileAlone) {
    start();
    DebugCapture told;
    u32 steps = run();
    // The terminal hears once what the pulsing line stands for.
    EXPECT_EQ(told.count("vanterrow: measuring how this display draws textures, once: about 4,300 frames, up to a "
                         "minute in a window; the result goes to UVSAVE.BIN\n"),
              1)
        << told.text();
    EXPECT_GT(steps, 512u);
    EXPECT_LE(steps, 20000u);
    std::vector<u8> first = file();
    ASSERT_EQ(first.size(), 2048u);
    expect_sound_tables();
    EXPECT_EQ(g_uv_calibration.texture, nullptr) << "released at the end";
    u32 v = 1;
    g_d3d_device->get_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, 1u) << "the saved states come back";

    // A rerun with the stored file ends after column 0 and the forward pass
    // of column 1, says nothing, and leaves the file as it was (its time
    // included).
    namespace fs = std::filesystem;
    const fs::path stored = resolve_path(kUvSaveName);
    const fs::file_time_type long_ago = fs::last_write_time(stored) - std::chrono::hours(24);
    fs::last_write_time(stored, long_ago);
    uv_calibration_reset();
    told.clear();
    u32 rerun = run();
    EXPECT_LT(rerun, 60u);
    EXPECT_EQ(file(), first);
    EXPECT_EQ(fs::last_write_time(stored), long_ago);
    EXPECT_EQ(told.text(), "");
    expect_sound_tables();
}

// The stored tables the frame runner starts with end a measurement early.
TEST_F(Calibration, FixtureMatchesTheSoftwareDevice) {
    const std::vector<u8> stored = tools::uv_save_matching_soft_device();
    ASSERT_TRUE(write_file_atomic(resolve_path(kUvSaveName), stored.data(), stored.size()));
    start();
    EXPECT_LT(run(), 60u);
    EXPECT_EQ(std::bit_cast<u32>(g_uv_tables[0][1]), tools::kSoftDeviceColumn1Bits);
}

// A damaged file is measured again, and the terminal and the screen say
// why: one line naming the fault, one message held on screen.
TEST_F(Calibration, DamagedFilesAreMeasuredAgain) {
    start();
    run();
    const std::vector<u8> good = file();
    auto store = [](const std::vector<u8>& bytes) {
        ASSERT_TRUE(write_file_atomic(resolve_path(kUvSaveName), bytes.data(), bytes.size()));
        uv_calibration_reset();
        screen_notice_reset();
        notice_once_reset();  // each as a start of its own
    };
    const std::vector<std::string> shown = {"CALIBRATION FILE DAMAGED: MEASURING AGAIN", "FILE: UVSAVE.BIN"};
    // A short file: measured again in full and rewritten.
    std::vector<u8> short_file = good;
    short_file.resize(1000);
    store(short_file);
    DebugCapture told;
    EXPECT_GT(run(), 512u);
    EXPECT_EQ(file(), good);
    EXPECT_EQ(told.count("vanterrow: UVSAVE.BIN is damaged (1000 bytes where 2048 belong): the display is measured "
                         "again and the file rewritten\n"),
              1)
        << told.text();
    EXPECT_EQ(screen_notice_lines(), shown);

    // Values no measurement gives, with entry 1 still matching the device
    // (but for the first case): the file is not trusted, so the measurement
    // goes on past the point where a stored file ends it.
    struct Case {
        const char* what;
        u32 entry;  // of the 512, first table first
        u32 bits;
    } cases[] = {
        {"entry 1 a NaN", 1, 0x7FC00000},
        {"1e30", 7, 0x7149F2CA},
        {"-3e38", 300, 0xFF61B1E6},
        {"a denormal", 2, 0x00000001},
        {"-0.0", 0, 0x80000000},
        {"past the last trial coordinate", 511, 0x3F9A0000},  // 1.203125
        {"0.0 past column 0 (a zeroed file)", 5, 0x00000000},
    };
    store(good);
    told.clear();
    ASSERT_LT(run(60), 60u) << "the sound file ends the measurement early";
    EXPECT_EQ(told.text(), "");
    EXPECT_TRUE(screen_notice_lines().empty());
    for (const Case& c : cases) {
        std::vector<u8> bad = good;
        host::store_le32(&bad[4 * c.entry], c.bits);
        store(bad);
        told.clear();
        EXPECT_GT(run(60), 60u) << c.what;
        EXPECT_EQ(told.count("vanterrow: UVSAVE.BIN is damaged (value " + std::to_string(c.entry) +
                             " is one no measurement gives)"),
                  1)
            << c.what << ": " << told.text();
        EXPECT_EQ(screen_notice_lines(), shown) << c.what;
    }
}

// A result that cannot be stored (here a folder stands where the file
// goes) is kept for the run, and the terminal and the screen say so and
// why, once the measurement is over.
TEST_F(Calibration, AResultThatCannotBeSavedIsTold) {
    ASSERT_TRUE(std::filesystem::create_directory(resolve_path(kUvSaveName)));
    start();
    DebugCapture told;
    EXPECT_GT(run(), 512u);
    expect_sound_tables();
    EXPECT_TRUE(std::filesystem::is_directory(resolve_path(kUvSaveName)));
    EXPECT_EQ(told.count("vanterrow: cannot save the measurement to UVSAVE.BIN (Is a directory): the display is "
                         "measured again at the next start\n"),
              1)
        << told.text();
    EXPECT_EQ(screen_notice_lines(),
              (std::vector<std::string>{"CALIBRATION NOT SAVED: IS A DIRECTORY", "FILE: UVSAVE.BIN"}));
}

TEST_F(Calibration, MessagePulsesAtTheBottom) {
    start();
    d3d_log_enable(true);
    for (int i = 0; i < 3; ++i) uv_calibration_step();
    std::vector<std::string> texts = d3d_log_lines({D3DCall::DrawDebugText});
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "DrawDebugText(Now Starting Check.)");
    std::vector<u32> colours;
    for (const D3DCallRecord& r : d3d_call_log())
        if (r.call == D3DCall::DrawDebugText) colours.push_back(r.a);
    EXPECT_EQ(colours, (std::vector<u32>{0xFF000000u, 0xFF000000u, 0xFF010101u}));
}

}  // namespace
