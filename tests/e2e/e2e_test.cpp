// The whole program: the release build plays each key script of the
// table below on its own sample data, headless and unpaced, in a fresh
// folder, to the script's last step, and its summary line at exit must
// show the game the script plays. The debug build (the sanitizers) plays
// the same script to the same end: it must end cleanly, say the same and
// present the same frames, frame by frame, over the whole script. A route's
// golden frames (a frame of its release run and a picture in
// tests/e2e/golden/) must match byte for byte; VANTERROW_REGEN_GOLDEN=1
// writes them anew, to be looked at before they are checked in.
//
// To extend a game: add steps to its script (the run ends at its last
// step) and tighten its row below to what the longer game reaches. A new
// route is a new script with a row of its own. The checks are bounds and
// memberships where the sample waves decide (how many stages, continues
// and points a game takes), so that a kind that joins the waves does not
// break a game's course.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "platform/display/screen_notice.h"
#include "tests/e2e/e2e_programs.h"
#include "tests/support/golden_frame.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tools/config_sgs.h"

namespace {

using e2e::debug_program;
using e2e::debug_program_built;
using e2e::readme_pad_config;
using e2e::release_program;

namespace fs = std::filesystem;

std::string script_path(const char* name = "game.keys") { return std::string(VT_SOURCE_DIR) + "/tests/e2e/" + name; }

// The frame of the script's last step: where its game ends.
unsigned script_end(const std::string& path = script_path()) {
    std::string error;
    const unsigned end = testing_support::key_script_end(path, &error);
    if (end == 0) ADD_FAILURE() << path << ": " << error;
    return end;
}

// What the summary line must say: a field, and its value exactly, as a
// lower or an upper bound, or as one of the field's comma-separated items.
enum class Check { Equal, AtLeast, AtMost, Among };
struct Expected {
    const char* field;
    const char* value;
    Check check = Check::Equal;
};

// A frame of a route's release run that must match a golden picture in
// tests/e2e/golden/.
struct Golden {
    unsigned frame;
    const char* png;
};

// A scripted game: its key script in tests/e2e/, its summary's checks and
// the frames it must show exactly.
struct Route {
    const char* name;
    const char* script;
    std::vector<Expected> expected;
    std::vector<Golden> goldens = {};
};

// Goldens of every frame from `first` to `last`, named <stem>_<frame>.png.
std::vector<Golden> golden_frames(unsigned first, unsigned last, const char* stem) {
    static std::deque<std::string> names;  // the rows keep pointers to them
    std::vector<Golden> out;
    for (unsigned f = first; f <= last; ++f) {
        names.push_back(std::string(stem) + "_" + std::to_string(f) + ".png");
        out.push_back({f, names.back().c_str()});
    }
    return out;
}

const Route kRoutes[] = {
    {"FinalRun",
     "game.keys",
     {
         {"games", "1"},
         {"mode", "original"},
         {"ship", "1"},
         {"end", "finished"},                 // the final run after the gauge filled in stage 2
         {"stages", "3", Check::AtLeast},     // 1, the first area's 6 and its boss stage 16, ...
         {"score", "10001", Check::AtLeast},  // enough for the ranking
         {"continues", "1", Check::AtLeast},  // taken on the continue screen
         {"bosses", "16", Check::Among},      // shot down to its defeat presentation
         {"results", "1", Check::AtLeast},    // the area results after the boss stage
         {"place", "1"},                      // the ranking shows the game at the top
         {"name", "ACE"},                     // the profile made in the option mode
     },
     // PLAY RESULT once its values have opened: the name's letters in their
     // boxes under the NAME label, every number and grade inside its box.
     // Before it, after a continue in stage 16, the ship window slides in,
     // its frame darkest first, and comes to rest: every frame of it shows
     // the frame alone, no glyph of the fonts that share its page. Then it
     // shows the ship's picture, name and weapon.
     [] {
         std::vector<Golden> g = golden_frames(16883, 16907, "ship_window_slide");
         g.push_back({16940, "ship_window_shown.png"});
         g.push_back({31400, "play_result.png"});
         return g;
     }()},
    {"AreasFiveFourThree",
     "areas_5_4_3.keys",
     {
         {"games", "1"},
         {"mode", "original"},
         {"ship", "1"},
         {"end", "finished"},              // the final run after the gauge filled in stage 3
         {"stages", "6", Check::AtLeast},  // 1, 5, 15, 4, 14, 3, then the final run's 9
         {"last_stage", "9"},
         {"bosses", "15", Check::Among},
         {"bosses", "14", Check::Among},
         {"bosses", "9", Check::Among},         // the final boss shot down, not timed out
         {"boss_class", "1", Check::AtLeast},  // in stages 5 and 3
         {"results", "2", Check::AtLeast},
         {"ending", "final"},  // played whole, hands off
     }},
    {"AreasThreeFiveFive",
     "areas_3_5_5.keys",
     {
         {"games", "1"},
         {"mode", "original"},
         {"ship", "1"},
         {"end", "finished"},
         {"stages", "10"},  // 1, 3, 13, 5, 15, 5, 15, 8, 9, 19
         {"last_stage", "19"},
         {"bosses", "13", Check::Among},
         {"bosses", "15", Check::Among},
         {"bosses", "9", Check::Among},
         {"bosses", "19", Check::Among},
         {"boss_class", "1", Check::AtLeast},
         {"results", "3"},
         {"ending", "sprites"},  // played whole, hands off
     },
     // Stage 8's opening flight: the panel grid's grid flips into view on
     // its darkened panel, hangs over the gates and the ship's nose, which
     // show through it, and fades out. The credits of the stage-19 ending:
     // the staff roll passes left of the second and the third story passage.
     // Then the ranking after the ending, its first page shown whole: the
     // place numbers, names, scores and ordinals in the small and fixed
     // fonts, which the ending's pictures keep clear of.
     // Between them, without a profile, the end-of-game screen shows its
     // closing banner alone, as after every game of the original mode.
     {{56234, "stage8_grid_flipping_in.png"},
      {56360, "stage8_grid_over_the_ship.png"},
      {56380, "stage8_grid_fading_out.png"},
      {71700, "credits_stage19_second_passage.png"},
      {72060, "credits_stage19_third_passage.png"},
      {76750, "closing_banner_after_ending.png"},
      {77500, "ranking_after_sprites.png"}}},
    {"AreasFiveThreeFive",
     "areas_5_3_5.keys",
     {
         {"games", "1"},
         {"mode", "original"},
         {"ship", "1"},
         {"end", "finished"},
         {"stages", "9"},  // 1, 5, 15, 3, 13, 5, 15, 8, 9
         {"last_stage", "9"},
         {"continues", "6", Check::AtLeast},  // too many for stage 19
         {"bosses", "15", Check::Among},
         {"bosses", "9", Check::Among},
         {"boss_class", "1", Check::AtLeast},
         {"results", "3"},
         {"ending", "slideshow"},  // the credits and the slideshow, whole
     },
     // Stage 8's panel grid flipping in and hanging over the gates, the
     // scenery showing through its darkened panel. The credits: the staff
     // roll passes left of the first and the third story passage, over
     // pictures that carry no caption. Then the ranking after the ending, as
     // after the sprite-screen ending, and before it the same closing
     // banner.
     {{45857, "stage8_grid_flipping_in_second_route.png"},
      {45930, "stage8_grid_over_the_gates.png"},
      {55200, "credits_first_passage.png"},
      {56160, "credits_third_passage.png"},
      {60460, "closing_banner_after_ending.png"},
      {61200, "ranking_after_slideshow.png"}}},
    {"AreasThreeFive",
     "areas_3_5.keys",
     {
         {"games", "1"},
         {"mode", "original"},
         {"ship", "2"},
         {"end", "playing"},  // the run ends early in stage 5
         {"last_stage", "5"},
         {"bosses", "13"},
         {"boss_class", "1", Check::AtLeast},  // in stage 3
         {"results", "1"},
     }},
    {"AreasTwoFour",
     "areas_2_4.keys",
     {
         {"games", "1"},
         {"mode", "original"},
         {"ship", "3"},
         {"end", "finished"},              // the final run after the gauge filled in stage 4
         {"stages", "4", Check::AtLeast},  // 1, 2, 12, 4, then the final run's 9
         {"last_stage", "9"},
         {"bosses", "12", Check::Among},
         {"bosses", "9", Check::Among},
         {"results", "1", Check::AtLeast},
         {"ending", "final"},
     }},
    {"SpecialMode",
     "one_life_mode.keys",
     {
         {"games", "1"},
         {"mode", "special"},
         {"ship", "2"},
         {"end", "special"},               // the ship's one life lost
         {"stages", "1", Check::AtLeast},  // 1, then 2 with today's waves
         {"continues", "0"},               // the special mode offers none
     },
     // The final results' intro once its curtains have covered the white
     // screen: the picture of a game that was not completed over the crosses.
     {{5700, "final_results_game_over.png"}}},
    {"SkippedLaunch",
     "launch_skip.keys",
     {
         {"end", "playing"},
         {"last_stage", "1"},
         {"kills", "5", Check::AtLeast},  // the ship is the player's again after the skip
     },
     // The first ship type's wide shot flies from the ship, drawn from the
     // sample play pack's weapon pictures.
     {{1894, "wide_shot.png"}}},
};

bool holds(const Expected& e, const std::string& got) {
    switch (e.check) {
        case Check::AtLeast: return std::strtoul(got.c_str(), nullptr, 10) >= std::strtoul(e.value, nullptr, 10);
        case Check::AtMost: return std::strtoul(got.c_str(), nullptr, 10) <= std::strtoul(e.value, nullptr, 10);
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

// A file put beside the program before it starts: its name and bytes.
using FileBeside = std::pair<std::string, std::vector<u8>>;

// The program in a fresh folder of its own (where it writes its sample data),
// on the script, for `frames` frames; the frames of `goldens` are compared
// with their pictures.
Played play(const std::string& program, unsigned frames, const std::string& script = script_path(),
            const std::vector<Golden>& goldens = {}, const std::vector<FileBeside>& files = {}) {
    testing_support::TempDir dir;
    std::string golden_frames;
    for (const Golden& g : goldens) {
        if (!golden_frames.empty()) golden_frames += ',';
        golden_frames += std::to_string(g.frame);
    }
    Played run;
    std::error_code ec;
    fs::copy_file(program, dir.file("vanterrow"), ec);
    if (ec) {
        ADD_FAILURE() << "cannot copy " << program << ": " << ec.message();
        return run;
    }
    for (const auto& [name, bytes] : files) {
        std::ofstream f(dir.file(name), std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!f) ADD_FAILURE() << "cannot write " << name;
    }
    run.status = testing_support::run_program({.exe = dir.file("vanterrow"),
                                               .dir = dir.path(),
                                               .frames = std::to_string(frames),
                                               .dump = goldens.empty() ? "" : dir.file("shot.png"),
                                               .log = dir.file("log.txt"),
                                               .out = dir.file("out.txt"),
                                               .env = {{"VANTERROW_KEYS", script},
                                                       {"VANTERROW_UNPACED", "1"},
                                                       {"VANTERROW_QUIET", "1"},
                                                       {"VANTERROW_HASHES", dir.file("hashes.txt")},
                                                       {"VANTERROW_DUMP_FRAMES", golden_frames}},
                                               .timeout_seconds = 1500});
    std::istringstream out(dir.read("out.txt"));
    for (std::string line; std::getline(out, line);)
        if (line.rfind("vanterrow: games=", 0) == 0) run.summary = line;
    run.hashes = dir.read("hashes.txt");
    run.log = dir.read("log.txt");
    for (const Golden& g : goldens) {
        char dumped[32];
        std::snprintf(dumped, sizeof dumped, "shot_%06u.png", g.frame);
        EXPECT_TRUE(test_support::matches_golden_png(dir.file(dumped), e2e::golden_path(g.png)))
            << "frame " << g.frame;
    }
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

void expect_summary(const Route& route, const Played& run) {
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_FALSE(run.summary.empty()) << "no summary line\n" << run.log;
    const auto got = fields(run.summary);
    SCOPED_TRACE(run.summary);
    for (const Expected& e : route.expected) {
        const auto it = got.find(e.field);
        ASSERT_NE(it, got.end()) << e.field;
        EXPECT_TRUE(holds(e, it->second)) << e.field << "=" << it->second << ", expected " << e.value;
    }
}

void PrintTo(const Route& route, std::ostream* os) { *os << route.script; }

class EndToEndRoute : public ::testing::TestWithParam<Route> {};

TEST_P(EndToEndRoute, PlaysToItsEndInBothBuildsWithTheSameFrames) {
    const Route& route = GetParam();
    const std::string script = script_path(route.script);
    const unsigned end = script_end(script);
    ASSERT_GT(end, 0u);
    const Played release = play(release_program(), end, script, route.goldens);
    {
        SCOPED_TRACE("release");
        expect_summary(route, release);
    }
    // A hash line for every frame from the first.
    EXPECT_EQ(release.hashes.rfind("0 ", 0), 0u);
    EXPECT_GE(std::count(release.hashes.begin(), release.hashes.end(), '\n'), std::ptrdiff_t(end) - 10);

    const std::string debug = debug_program();
    if (!debug_program_built())
        GTEST_SKIP() << "no debug build of the program at " << debug
                     << ": build the debug preset first (./test.sh does) to play the script under the sanitizers";
    const Played checked = play(debug, end, script);
    {
        SCOPED_TRACE("debug");
        expect_summary(route, checked);
    }
    EXPECT_EQ(checked.summary, release.summary);
    EXPECT_EQ(first_difference(release.hashes, checked.hashes), "")
        << "release (left) and debug (right) frames differ; is the debug build at " << debug << " up to date?";
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndRoute, ::testing::ValuesIn(kRoutes),
                         [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

// A controller file beside the program that names a pad that is not there
// (the README's example, on a machine without a pad: headless runs have
// none) or that cannot be a layout: the short game plays with the keys of
// the built-in layout exactly as without the file, in both builds, and one
// line on standard error says why (the screen says it too, over the first
// frames: damaged_data_test.cpp).
struct ControllerFile {
    const char* name;
    std::vector<u8> bytes;
    const char* told;
};

void PrintTo(const ControllerFile& file, std::ostream* os) { *os << file.name; }

std::vector<ControllerFile> controller_files() {
    std::vector<u8> noise(tools::ConfigSgs::kSize);
    u32 seed = 2024;
    for (u8& b : noise) b = u8((seed = seed * 1103515245u + 12345u) >> 16);
    return {
        {"MissingPad", readme_pad_config(), "vanterrow: config.sgs gives player 1 pad 1, which is not there;"},
        {"ThreeBytes", {0x12, 0x34, 0x56}, "vanterrow: config.sgs cannot be a controller layout (3 bytes,"},
        {"Zeros", std::vector<u8>(tools::ConfigSgs::kSize, 0),
         "vanterrow: config.sgs cannot be a controller layout (it binds no key"},
        {"RandomBytes", noise, "vanterrow: config.sgs cannot be a controller layout (player 1's device is"},
    };
}

// The hash lines of the frames from `first` on.
std::string frames_from(const std::string& hashes, unsigned first) {
    std::istringstream lines(hashes);
    std::string out;
    for (std::string line; std::getline(lines, line);)
        if (std::strtoul(line.c_str(), nullptr, 10) >= first) out += line + '\n';
    return out;
}

const Route& route_named(const std::string& name) {
    for (const Route& r : kRoutes)
        if (name == r.name) return r;
    ADD_FAILURE() << "no route " << name;
    return kRoutes[0];
}

class EndToEndControllerFile : public ::testing::TestWithParam<ControllerFile> {};

TEST_P(EndToEndControllerFile, PlaysWithTheBuiltInKeys) {
    const ControllerFile& file = GetParam();
    const Route& route = route_named("SkippedLaunch");
    const std::string script = script_path(route.script);
    const unsigned end = script_end(script);
    ASSERT_GT(end, 0u);
    const std::vector<FileBeside> beside = {{"config.sgs", file.bytes}};
    const Played without = play(release_program(), end, script);
    const Played release = play(release_program(), end, script, {}, beside);
    {
        SCOPED_TRACE("release");
        expect_summary(route, release);
    }
    EXPECT_EQ(release.summary, without.summary);
    // Once the message on the screen has gone (it comes with the first
    // frames that read the pads), the same frames.
    const unsigned after_message = kNoticeFrames + 60;
    EXPECT_EQ(first_difference(frames_from(without.hashes, after_message), frames_from(release.hashes, after_message)),
              "")
        << "without the file (left), with it (right)";
    auto told_once = [&](const Played& run) {
        std::size_t n = 0;
        for (std::size_t at = run.log.find("vanterrow: config.sgs"); at != std::string::npos;
             at = run.log.find("vanterrow: config.sgs", at + 1))
            ++n;
        EXPECT_EQ(n, 1u) << run.log;
        EXPECT_NE(run.log.find(file.told), std::string::npos) << run.log;
    };
    told_once(release);

    const std::string debug = debug_program();
    if (!debug_program_built()) GTEST_SKIP() << "no debug build of the program at " << debug;
    const Played checked = play(debug, end, script, {}, beside);
    EXPECT_EQ(checked.summary, release.summary);
    EXPECT_EQ(first_difference(release.hashes, checked.hashes), "");
    told_once(checked);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndControllerFile, ::testing::ValuesIn(controller_files()),
                         [](const ::testing::TestParamInfo<ControllerFile>& info) {
                             return std::string(info.param.name);
                         });

// The first part of game.keys (the menus and the start of stage 1) twice:
// the same pictures frame by frame.
constexpr unsigned kCompareFrames = 6500;

TEST(EndToEnd, TwoRunsPresentTheSameFrames) {
    const Played a = play(release_program(), kCompareFrames);
    const Played b = play(release_program(), kCompareFrames);
    ASSERT_FALSE(a.hashes.empty());
    EXPECT_EQ(first_difference(a.hashes, b.hashes), "");
}

}  // namespace
