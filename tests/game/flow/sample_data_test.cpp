// The sample data folder: written only where no data folder exists, and the
// real program started without data boots on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include "game/flow/sample_data.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(SampleData, NeededOnlyWhereNoDataFolderExists) {
    testing_support::TempDir dir;
    EXPECT_TRUE(sample_data_needed(dir.path()));
    dir.write("readme.txt", "not a data folder");
    EXPECT_TRUE(sample_data_needed(dir.path()));
    fs::create_directory(dir.file("BGM"));  // any one data folder, in any case
    EXPECT_FALSE(sample_data_needed(dir.path()));
}

TEST(SampleData, AnExistingCalibrationResultIsKept) {
    testing_support::TempDir dir;
    dir.write("UVSAVE.BIN", "mine");
    ASSERT_TRUE(sample_data_write(dir.path()));
    EXPECT_EQ(dir.read("UVSAVE.BIN"), "mine");
    EXPECT_TRUE(dir.exists("com/t_asc.bin"));
    EXPECT_FALSE(sample_data_needed(dir.path()));
}

class SampleRun : public ::testing::Test {
protected:
    void SetUp() override { fs::copy_file(testing_support::build_dir() + "/vanterrow", dir_.file("vanterrow")); }
    int run(const std::string& frames) {
        return testing_support::run_program(
            {.exe = dir_.file("vanterrow"), .dir = dir_.path(), .frames = frames, .dump = "", .log = dir_.file("log.txt")});
    }
    bool error_frame() const {
        const std::string log = dir_.read("log.txt");
        for (const char* message : {"PC-FILE", "NOT TIM FORMAT", "FILE MALLOC", "RESOURCE AREA", "sample data"})
            if (log.find(message) != std::string::npos) return true;
        return false;
    }
    testing_support::TempDir dir_;
};

TEST_F(SampleRun, AnEmptyFolderGetsTheSampleSetAndKeepsIt) {
    ASSERT_EQ(run("600"), 0) << dir_.read("log.txt");
    EXPECT_FALSE(error_frame()) << dir_.read("log.txt");
    ASSERT_TRUE(dir_.exists("com/t_asc.bin"));
    ASSERT_TRUE(dir_.exists("UVSAVE.BIN"));

    // Started again, it uses the folder as it is: a damaged file is not
    // written over, and shows its message frame.
    dir_.write("com/t_asc.bin", std::string(7, 'x'));
    ASSERT_EQ(run("30"), 0) << dir_.read("log.txt");
    EXPECT_EQ(dir_.read("com/t_asc.bin"), std::string(7, 'x'));
    EXPECT_TRUE(error_frame()) << dir_.read("log.txt");
}

}  // namespace
