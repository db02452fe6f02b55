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
#include "tests/support/run_program.h"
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

TEST_F(Startup, AMissingFileShowsItsMessageFrame) {
    // Without the font pack the debug text cannot draw the message; the
    // frame shows it in the display device's own font instead.
    std::filesystem::remove(dir_.file("com/t_asc.bin"));
    // Frame 3 is start-up's: the device start presents one black frame (the
    // pacing skips its later ones), the create-display callback one more.
    const std::string dump = dir_.file("error.png");
    ASSERT_EQ(testing_support::run_program(
                  {.exe = dir_.file("vanterrow"), .dir = dir_.path(), .frames = "3", .dump = dump, .log = dir_.file("log.txt")}),
              0)
        << log();
    EXPECT_NE(log().find("PC-FILE OPEN ERROR ./COM/T_ASC.BIN\n"), std::string::npos) << log();
    int w = 0, h = 0;
    std::vector<u8> rgb;
    ASSERT_TRUE(host::png_read_rgb(dump, w, h, rgb));
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    // The two lines sit at pen (-144, -80) and (-144, -72) from the centre:
    // screen rows 40 to 56 from column 16; everything else stays black.
    int ink = 0, stray = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const u8* p = &rgb[std::size_t(y * w + x) * 3];
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            (y >= 40 && y < 56 && x >= 16 && x < 16 + 6 * 18 ? ink : stray) += 1;
        }
    EXPECT_GT(ink, 150);
    EXPECT_EQ(stray, 0);
}

}  // namespace
