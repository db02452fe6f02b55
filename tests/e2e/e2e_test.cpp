// The whole program: the release build plays the key script game.keys on its
// own sample data, headless and unpaced, in a fresh folder, and its summary
// line at exit must show the game the script plays. The frames it presents
// must be the same in every run and in the debug build.
//
// To extend the game: add steps to game.keys (the run ends at its last
// step) and tighten kExpected below to what the longer game reaches. The
// checks are bounds and memberships where the sample waves decide (how
// many stages, continues and points the game takes), so that a kind that
// joins the waves does not break the game's course.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "host/key_script.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::string script_path() { return std::string(VT_SOURCE_DIR) + "/tests/e2e/game.keys"; }

// The frame of the script's last step: where its game ends.
unsigned script_end() {
    std::ifstream in(script_path());
    std::stringstream text;
    text << in.rdbuf();
    host::KeyScript script;
    std::string error;
    if (!host::key_script_parse(text.str(), script, error) || script.empty()) {
        ADD_FAILURE() << script_path() << ": " << error;
        return 0;
    }
    return script.back().frame;
}

// What the summary line must say: a field, and its value exactly, as a
// lower bound, or as one of the field's comma-separated items.
enum class Check { Equal, AtLeast, Among };
struct Expected {
    const char* field;
    const char* value;
    Check check = Check::Equal;
};
const Expected kExpected[] = {
    {"games", "1"},
    {"mode", "original"},
    {"ship", "1"},
    {"end", "finished"},                   // the final run after the gauge filled in stage 2
    {"stages", "3", Check::AtLeast},       // 1, the first area's 6 and its boss stage 16, ...
    {"score", "10001", Check::AtLeast},    // enough for the ranking
    {"continues", "1", Check::AtLeast},    // taken on the continue screen
    {"bosses", "16", Check::Among},        // shot down to its defeat presentation
    {"results", "1", Check::AtLeast},      // the area results after the boss stage
    {"place", "1"},                        // the ranking shows the game at the top
    {"name", "ACE"},                       // the profile made in the option mode
};

bool holds(const Expected& e, const std::string& got) {
    switch (e.check) {
        case Check::AtLeast: return std::strtoul(got.c_str(), nullptr, 10) >= std::strtoul(e.value, nullptr, 10);
        case Check::Among: {
            std::istringstream items(got);
            for (std::string item; std::getline(items, item, ',');)
                if (item == e.value) return true;
            return false;
        }
        default: return got == e.value;
    }
}

struct Played {
    int status = -1;
    std::string summary;  // the line that starts "vanterrow: games="
    std::string hashes;
    std::string log;
};

// The program in a fresh folder of its own (where it writes its sample data),
// on the script, for `frames` frames.
Played play(const std::string& program, unsigned frames) {
    testing_support::TempDir dir;
    Played run;
    std::error_code ec;
    fs::copy_file(program, dir.file("vanterrow"), ec);
    if (ec) {
        ADD_FAILURE() << "cannot copy " << program << ": " << ec.message();
        return run;
    }
    run.status = testing_support::run_program({.exe = dir.file("vanterrow"),
                                               .dir = dir.path(),
                                               .frames = std::to_string(frames),
                                               .dump = "",
                                               .log = dir.file("log.txt"),
                                               .out = dir.file("out.txt"),
                                               .env = {{"VANTERROW_KEYS", script_path()},
                                                       {"VANTERROW_UNPACED", "1"},
                                                       {"VANTERROW_QUIET", "1"},
                                                       {"VANTERROW_HASHES", dir.file("hashes.txt")}},
                                               .timeout_seconds = 600});
    std::istringstream out(dir.read("out.txt"));
    for (std::string line; std::getline(out, line);)
        if (line.rfind("vanterrow: games=", 0) == 0) run.summary = line;
    run.hashes = dir.read("hashes.txt");
    run.log = dir.read("log.txt");
    return run;
}

std::map<std::string, std::string> fields(const std::string& summary) {
    std::map<std::string, std::string> out;
    std::istringstream words(summary.substr(summary.find(' ') + 1));
    for (std::string w; words >> w;) {
        const std::size_t eq = w.find('=');
        if (eq != std::string::npos) out[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return out;
}

std::string release_program() { return testing_support::build_dir() + "/vanterrow"; }

// The first frame whose line differs, or "" when the hashes agree.
std::string first_difference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string lx, ly;
    while (true) {
        const bool gx = bool(std::getline(x, lx)), gy = bool(std::getline(y, ly));
        if (!gx && !gy) return "";
        if (lx != ly || gx != gy) return (gx ? lx : "(none)") + " against " + (gy ? ly : "(none)");
    }
}

TEST(EndToEnd, TheScriptedGameIsPlayed) {
    const unsigned end = script_end();
    ASSERT_GT(end, 0u);
    const Played run = play(release_program(), end);
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_FALSE(run.summary.empty()) << "no summary line\n" << run.log;
    const auto got = fields(run.summary);
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(run.summary);
        const auto it = got.find(e.field);
        ASSERT_NE(it, got.end()) << e.field;
        EXPECT_TRUE(holds(e, it->second)) << e.field << "=" << it->second << ", expected " << e.value;
    }
    // A hash line for every frame from the first.
    EXPECT_EQ(run.hashes.rfind("0 ", 0), 0u);
    EXPECT_GE(std::count(run.hashes.begin(), run.hashes.end(), '\n'), std::ptrdiff_t(end) - 10);
}

// The first part of the game (the menus and the start of stage 1) twice,
// and in the debug build: the same pictures frame by frame.
constexpr unsigned kCompareFrames = 6500;

TEST(EndToEnd, TwoRunsPresentTheSameFrames) {
    const Played a = play(release_program(), kCompareFrames);
    const Played b = play(release_program(), kCompareFrames);
    ASSERT_FALSE(a.hashes.empty());
    EXPECT_EQ(first_difference(a.hashes, b.hashes), "");
}

TEST(EndToEnd, DebugAndReleaseBuildsPresentTheSameFrames) {
    // The debug preset's program beside this build (VANTERROW_DEBUG_BIN
    // names another).
    const char* named = std::getenv("VANTERROW_DEBUG_BIN");
    const std::string debug = named && *named ? named : VT_DEBUG_PROGRAM;
    struct stat st {};
    if (::stat(debug.c_str(), &st) != 0)
        GTEST_SKIP() << "no debug build of the program at " << debug
                     << ": build the debug preset first (./test.sh does) to compare its frames";
    const Played release = play(release_program(), kCompareFrames);
    const Played checked = play(debug, kCompareFrames);
    ASSERT_EQ(checked.status, 0) << checked.log;
    ASSERT_FALSE(release.hashes.empty());
    EXPECT_EQ(first_difference(release.hashes, checked.hashes), "")
        << "release (left) and debug (right) frames differ; is the debug build at " << debug << " up to date?";
}

}  // namespace
