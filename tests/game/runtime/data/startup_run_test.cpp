// The real program, started headless in a data folder made by the fixture
// writer (the program makes its own folder the current one, so it runs from
// a copy placed there). Its data errors reach the debug strings as well as
// the message frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
    std::filesystem::remove(dir_.file("com/t_asc.bin"));
    // The display start presents its black frames first.
    ASSERT_EQ(run("8"), 0) << log();
    EXPECT_NE(log().find("PC-FILE OPEN ERROR ./COM/T_ASC.BIN\n"), std::string::npos) << log();
}

}  // namespace
