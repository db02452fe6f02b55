// Long runs of the release program on its sample data, headless and
// unpaced: no frame's ordering-table walk may meet a cycle or a null link
// (the walk says so on standard error), with the data whole or with damaged
// stage files, which show their messages instead.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>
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
    // Runs the program for `frames` frames (on a key script when given,
    // writing the frame hashes to the file named when given); its standard
    // error.
    std::string run(unsigned frames, const std::string& keys = "", const std::string& hashes = "") {
        std::vector<std::pair<std::string, std::string>> env = {{"VANTERROW_UNPACED", "1"}};
        if (!keys.empty()) env.push_back({"VANTERROW_KEYS", keys});
        if (!hashes.empty()) env.push_back({"VANTERROW_HASHES", hashes});
        status_ = testing_support::run_program({.exe = dir_.file("vanterrow"),
                                                .dir = dir_.path(),
                                                .frames = std::to_string(frames),
                                                .dump = "",
                                                .log = dir_.file("log.txt"),
                                                .env = env,
                                                .timeout_seconds = 300});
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
         {"NOT TIM FORMAT FILE: R2/SCR2.BIN", "PC-FILE OPEN ERROR ./R3/SCR3.BIN", "NOT TIM FORMAT FILE: R5/E61WF.BIN"})
        EXPECT_NE(log.find(message), std::string::npos) << message << "\n" << log;
    expect_whole_chains(log);
}

std::size_t count(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// A zeroed or halved file that the menus or the first stage of the key
// script's game read: its message once, however often the file is read,
// and the program goes on to its last frame. The zeroed font pack once
// flooded the error frame so that the game never started; the zeroed
// common pack showed its error on every frame of a game; the zeroed title
// pictures and the zeroed or cut ship models were taken without a word.
TEST_F(LongRun, EachDamagedFileShowsOneMessage) {
    run(1);  // the sample data
    ASSERT_EQ(status_, 0);
    const std::string keys = std::string(VT_SOURCE_DIR) + "/tests/e2e/game.keys";
    struct Case {
        const char* file;
        bool halved;  // else zeroed
        const char* message;
    } cases[] = {
        {"com/t_asc.bin", false, "NOT TIM FORMAT FILE: COM/T_ASC.BIN"},
        {"title/title.bin", false, "NOT TIM FORMAT FILE: TITLE/TITLE.BIN"},
        {"com/delpl.bin", false, "NOT TIM FORMAT FILE: COM/DELPL.BIN"},
        {"com/delpl.bin", true, "NOT TIM FORMAT FILE: COM/DELPL.BIN"},
        {"com/com.bin", false, "NOT TIM FORMAT FILE: COM/COM.BIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.halved ? " halved" : " zeroed"));
        const std::string sound = dir_.read(c.file);
        ASSERT_FALSE(sound.empty());
        dir_.write(c.file, c.halved ? sound.substr(0, sound.size() / 2) : std::string(sound.size(), '\0'));
        fs::remove_all(dir_.file("A"));
        fs::remove_all(dir_.file("B"));
        const std::string log = run(6500, keys);  // the menus and the first stage
        dir_.write(c.file, sound);
        EXPECT_EQ(status_, 0) << log;
        EXPECT_EQ(count(log, std::string(c.message) + "\n"), 1u) << log;
        EXPECT_EQ(count(log, " FILE: "), 1u) << "no other message\n" << log;
        expect_whole_chains(log);
    }
}

// A model file whose stored "relocated" byte is set: the model is checked
// and read as ever, and the game plays the same frames as on the whole data
// (the byte once made the first stage use the raw offsets as addresses).
TEST_F(LongRun, AStoredRelocatedByteChangesNothing) {
    run(1);
    ASSERT_EQ(status_, 0);
    const std::string keys = std::string(VT_SOURCE_DIR) + "/tests/e2e/game.keys";
    auto hashes = [&](unsigned frames) {
        fs::remove_all(dir_.file("A"));  // each run from no save, as the first
        fs::remove_all(dir_.file("B"));
        run(frames, keys, dir_.file("hashes.txt"));
        return dir_.read("hashes.txt");
    };
    const std::string whole = hashes(6500);  // the menus and the first stage
    ASSERT_EQ(status_, 0);
    std::string model = dir_.read("r1/e12hmR1.bin");
    ASSERT_GT(model.size(), 13u);
    model[13] = 1;  // entry 2's model starts at byte 12
    dir_.write("r1/e12hmR1.bin", model);
    const std::string marked = hashes(6500);
    EXPECT_EQ(status_, 0) << dir_.read("log.txt");
    EXPECT_FALSE(whole.empty());
    EXPECT_TRUE(marked == whole) << "the frames differ\n" << dir_.read("log.txt");
}

}  // namespace
