// The real program, started headless in a data folder made by the fixture
// writer (the program makes its own folder the current one, so it runs from
// a copy placed there). Its data errors reach the debug strings as well as
// the message frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include "host/png.h"
#include "host/types.h"
#include "platform/display/screen_notice.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"
#include "tools/resource_writer.h"

namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tools::write_data_folder(dir_.path()));
        std::filesystem::copy_file(testing_support::build_dir() + "/vanterrow", dir_.file("vanterrow"));
    }
    int run(const std::string& frames) {
        return testing_support::run_program(
            {.exe = dir_.file("vanterrow"), .dir = dir_.path(), .frames = frames, .dump = "", .log = dir_.file("log.txt")});
    }
    std::string log() const { return dir_.read("log.txt"); }

    testing_support::TempDir dir_;
};

TEST_F(Startup, LoadsItsDataWithoutErrors) {
    ASSERT_EQ(run("30"), 0) << log();
    for (const char* message : {"PC-FILE", "NOT TIM FORMAT", "FILE MALLOC", "RESOURCE AREA"})
        EXPECT_EQ(log().find(message), std::string::npos) << log();
}

// Without the font pack the debug text cannot draw the message: the
// frames show it in the display device's own font, from start-up's frame
// for as long as a player needs to read it, and then no more.
TEST_F(Startup, AMissingFontPackIsNamedInReadableLetters) {
    std::filesystem::remove(dir_.file("com/t_asc.bin"));
    // Frame 3 is start-up's: the device start presents one black frame (the
    // pacing skips its later ones), the create-display callback one more.
    struct Case {
        u32 frame;
        bool shown;
    } cases[] = {{3, true}, {3 + kNoticeReadFrames, true}, {3 + kNoticeFrames - 1, true}, {3 + kNoticeFrames, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const std::string dump = dir_.file("error.png");
        ASSERT_EQ(testing_support::run_program({.exe = dir_.file("vanterrow"),
                                                .dir = dir_.path(),
                                                .frames = std::to_string(c.frame),
                                                .dump = dump,
                                                .log = dir_.file("log.txt")}),
                  0)
            << log();
        EXPECT_NE(log().find("PC-FILE OPEN ERROR ./COM/T_ASC.BIN\n"), std::string::npos) << log();
        int w = 0, h = 0;
        std::vector<u8> rgb;
        ASSERT_TRUE(host::png_read_rgb(dump, w, h, rgb));
        EXPECT_EQ(test_support::picture_shows_text(rgb, w, h, "PC-FILE OPEN ERROR"), c.shown);
        EXPECT_EQ(test_support::picture_shows_text(rgb, w, h, "./COM/T_ASC.BIN"), c.shown);
    }
}

}  // namespace
