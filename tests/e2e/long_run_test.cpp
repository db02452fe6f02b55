// Long runs of the release program on its sample data, headless and
// unpaced: no frame's ordering-table walk may meet a cycle or a null link
// (the walk says so on standard error), with the data whole or with damaged
// stage files, which show their messages instead.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <string>
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class LongRun : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        fs::copy_file(testing_support::build_dir() + "/vanterrow", dir_.file("vanterrow"), ec);
        ASSERT_FALSE(ec) << ec.message();
    }
    // Runs the program for `frames` frames; its standard error.
    std::string run(unsigned frames) {
        status_ = testing_support::run_program({.exe = dir_.file("vanterrow"),
                                                .dir = dir_.path(),
                                                .frames = std::to_string(frames),
                                                .dump = "",
                                                .log = dir_.file("log.txt"),
                                                .env = {{"VANTERROW_UNPACED", "1"}}});
        return dir_.read("log.txt");
    }
    static void expect_whole_chains(const std::string& log) {
        EXPECT_EQ(log.find("(cyclic?)"), std::string::npos) << log;
        EXPECT_EQ(log.find("null link"), std::string::npos) << log;
    }
    testing_support::TempDir dir_;
    int status_ = -1;
};

// The attract loop over and over: titles, demo plays of the first stages,
// the ranking display with its page changes.
TEST_F(LongRun, TwentyThousandFramesDrawEveryChainWhole) {
    const std::string log = run(20000);
    ASSERT_EQ(status_, 0) << log;
    expect_whole_chains(log);
}

// Stage files cut to half or with a folder in their place: the data-error
// frame shows each, and the frames after it draw as before.
TEST_F(LongRun, DamagedStageFilesShowTheirMessagesAndTheChainsStayWhole) {
    run(1);  // the sample data
    ASSERT_EQ(status_, 0);
    for (const char* name : {"r2/scr2.bin", "r5/e61wf.bin"}) {
        const std::string path = dir_.file(name);
        std::error_code ec;
        fs::resize_file(path, fs::file_size(path) / 2, ec);
        ASSERT_FALSE(ec) << name << ": " << ec.message();
    }
    ASSERT_TRUE(fs::remove(dir_.file("r3/scr3.bin")));
    ASSERT_EQ(::mkdir(dir_.file("r3/scr3.bin").c_str(), 0755), 0);
    const std::string log = run(6000);  // the demo plays load stages 2, 3 and 5
    ASSERT_EQ(status_, 0) << log;
    for (const char* message :
         {"MODEL DATA ERROR: R2/SCR2.BIN", "PC-FILE OPEN ERROR ./R3/SCR3.BIN", "MODEL DATA ERROR: R5/E61WF.BIN"})
        EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
    expect_whole_chains(log);
}

}  // namespace
