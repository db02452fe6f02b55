// The sample data folder: written only where no data folder exists, whole
// or not at all (a start cut short is finished or done again, a failure
// says why), and the real program started without data boots on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include "game/flow/sample_data.h"
#include "host/debug.h"
#include "platform/display/screen_notice.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FileSizeLimit;

// Every file below the folder with its size, by relative path.
std::set<std::pair<std::string, std::uintmax_t>> files_below(const std::string& root) {
    std::set<std::pair<std::string, std::uintmax_t>> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.insert({fs::relative(e.path(), root).string(), e.file_size()});
    return out;
}

// The sample set as one uninterrupted writing leaves it.
const std::set<std::pair<std::string, std::uintmax_t>>& complete_set() {
    static const auto set = [] {
        testing_support::TempDir dir;
        EXPECT_TRUE(sample_data_write(dir.path()));
        return files_below(dir.path());
    }();
    return set;
}

TEST(SampleData, NeededOnlyWhereNoDataFolderExists) {
    testing_support::TempDir dir;
    EXPECT_TRUE(sample_data_needed(dir.path()));
    dir.write("readme.txt", "not a data folder");
    EXPECT_TRUE(sample_data_needed(dir.path()));
    fs::create_directory(dir.file("BGM"));  // any one data folder, in any case
    EXPECT_FALSE(sample_data_needed(dir.path()));
}

// Written over a folder that holds some files (as the tests' folders do):
// the set's files replace theirs, the calibration result and the others
// stay.
TEST(SampleData, AnExistingCalibrationResultAndOtherFilesAreKept) {
    testing_support::TempDir dir;
    dir.write("UVSAVE.BIN", "mine");
    std::filesystem::create_directory(dir.file("com"));
    dir.write("com/t_asc.bin", "old font");
    dir.write("com/notes.txt", "mine too");
    ASSERT_TRUE(sample_data_write(dir.path()));
    EXPECT_EQ(dir.read("UVSAVE.BIN"), "mine");
    EXPECT_EQ(dir.read("com/notes.txt"), "mine too");
    auto expected = complete_set();
    expected.erase({"UVSAVE.BIN", 2048});
    expected.insert({"UVSAVE.BIN", 4});
    expected.insert({"com/notes.txt", 8});
    EXPECT_EQ(files_below(dir.path()), expected);
    EXPECT_FALSE(sample_data_needed(dir.path()));
}

TEST(SampleData, ASetThatCannotBeWrittenLeavesNothingAndSaysWhy) {
    testing_support::TempDir dir;
    std::string why;
    {
        // The writing fails at the first file larger than the limit, with
        // many written before it.
        FileSizeLimit limit(16 * 1024);
        EXPECT_FALSE(sample_data_write(dir.path(), &why));
    }
    EXPECT_EQ(why.rfind("cannot write ", 0), 0u) << why;
    EXPECT_NE(why.find("File too large"), std::string::npos) << why;
    // The program's start tells the player, on the terminal and on screen.
    {
        host::DebugCapture told;
        FileSizeLimit limit(16 * 1024);
        EXPECT_FALSE(sample_data_ensure(dir.path()));
        EXPECT_EQ(told.text(), "vanterrow: the sample data folder could not be written (" + why + ")\n");
    }
    const std::vector<std::string> shown = screen_notice_lines();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[0], "SAMPLE DATA NOT WRITTEN:");
    EXPECT_EQ(shown[1].rfind("cannot write ", 0), 0u) << shown[1];
    EXPECT_TRUE(files_below(dir.path()).empty()) << "nothing of a failed set is left in place";
    EXPECT_TRUE(sample_data_needed(dir.path())) << "the next start writes the set again";

    ASSERT_TRUE(sample_data_write(dir.path(), &why)) << why;
    EXPECT_EQ(files_below(dir.path()), complete_set());
    EXPECT_FALSE(sample_data_needed(dir.path()));
}

TEST(SampleData, AStartCutShortIsFinishedOrWrittenAgain) {
    // Cut short while the set was written: the staging folder holds part of
    // it and no mark; nothing is in place. The set is written again.
    testing_support::TempDir written;
    fs::create_directories(written.file(std::string(kSampleStagingFolder) + "/com"));
    written.write(std::string(kSampleStagingFolder) + "/com/com.bin", "partial");
    ASSERT_TRUE(sample_data_needed(written.path()));
    ASSERT_TRUE(sample_data_write(written.path()));
    EXPECT_EQ(files_below(written.path()), complete_set());

    // Cut short while a complete set was moved into place: some folders are
    // in place, the rest still staged beside the mark. The move is finished.
    testing_support::TempDir moved;
    ASSERT_TRUE(sample_data_write(moved.path()));
    const std::string staging = moved.file(kSampleStagingFolder);
    fs::create_directory(staging);
    for (const char* folder : {"vab", "r12", "prg"}) fs::rename(moved.file(folder), staging + "/" + folder);
    moved.write(std::string(kSampleStagingFolder) + "/" + kSampleCompleteMark, "");
    ASSERT_TRUE(sample_data_needed(moved.path())) << "a data folder exists, but the set is not whole";
    ASSERT_TRUE(sample_data_write(moved.path()));
    EXPECT_EQ(files_below(moved.path()), complete_set());
    EXPECT_FALSE(sample_data_needed(moved.path()));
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
