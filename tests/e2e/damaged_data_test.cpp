// Damaged and missing data through the program itself, headless and
// unpaced on its sample data: each fault's message stands on the screen in
// the display device's own letters for at least the time a player needs to
// read it, however the frames after the fault draw and whatever the damaged
// file was (the game's own font included), and the game goes on; the debug
// build presents the same frames. A controller file that cannot be used is
// told the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "host/png.h"
#include "platform/display/screen_notice.h"
#include "tests/e2e/e2e_programs.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unplayable_wavs.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kDumpEvery = 10;

enum class Damage { Zeroed, Halved, Missing, Written, Folder };

struct Case {
    std::string name;
    std::string file;
    Damage damage;
    bool scripted;  // plays game.keys (the menus, then stage 1), else the attract loop
    unsigned frames;
    std::vector<std::string> lines;  // the message on the screen
    std::string said;                // in the summary line or on standard error
    std::vector<u8> bytes = {};      // what a Written file holds
};

// A controller file of the default layout with player 1's START bound to
// this code.
std::vector<u8> start_bound_to(i32 code) {
    tools::ConfigSgs c = tools::ConfigSgs::defaults();
    c.bindings[0][8] = code;
    return c.bytes();
}

// The lines of a message as the panel of the 320-pixel screen breaks them.
std::vector<std::string> panel_lines(const std::string& first, const std::string& file) {
    constexpr std::size_t kColumns = 49;
    std::vector<std::string> lines = wrap_text(first, kColumns);
    lines.push_back(file);
    return lines;
}

const Case kFixedCases[] = {
    // The stage's program, found damaged as stage 1 begins: the stage ends and
    // the game goes on to the next one.
    {"StageProgram", "prg/prg1.bin", Damage::Zeroed, true, 5700, {"STAGE DATA ERROR", "FILE: PRG/PRG1.BIN"},
     "stages=2 last_stage=6"},
    // A sound sample of the bank that start-up loads.
    {"SoundSample", "vab/wav/00_coin_0000.wav", Damage::Zeroed, false, 400,
     {"WAV LOAD FAILED", "FILE: ./VAB/WAV/00_COIN_0000.WAV"}, "games=0"},
    // The game's font, at start-up, and the common pictures, as a game
    // begins: the game starts all the same (the zeroed packs once took
    // thousands of frames to load, one frame for every three words).
    {"FontPack", "com/t_asc.bin", Damage::Zeroed, true, 6500, {"NOT TIM FORMAT", "FILE: COM/T_ASC.BIN"}, "games=1"},
    {"CommonPack", "com/com.bin", Damage::Zeroed, true, 6500, {"NOT TIM FORMAT", "FILE: COM/COM.BIN"}, "games=1"},
    // The demo's pictures, in the attract loop.
    {"DemoPictures", "com/delpl.bin", Damage::Zeroed, false, 2200, {"NOT TIM FORMAT", "FILE: COM/DELPL.BIN"},
     "games=0"},
    // The attract loop's music.
    {"Music", "bgm/no01atract.wav", Damage::Missing, false, 2200,
     {"NO MUSIC: MISSING OR CANNOT BE OPENED", "FILE: BGM/NO01ATRACT.WAV"},
     "vanterrow: music file bgm/no01atract.wav: missing or cannot be opened; the game goes on without that music"},
    // The calibration's stored result, at start-up: measured again.
    {"Calibration", "UVSAVE.BIN", Damage::Halved, false, 400,
     {"CALIBRATION FILE DAMAGED: MEASURING AGAIN", "FILE: UVSAVE.BIN"},
     "vanterrow: UVSAVE.BIN is damaged (1024 bytes where 2048 belong)"},
    // A controller file beside the program that cannot be a layout, and one
    // that gives player 1 a pad that is not there: the keyboard plays.
    {"ControllerFile", "config.sgs", Damage::Written, false, 400,
     {"CONTROLLER FILE DAMAGED: KEYBOARD USED", "FILE: CONFIG.SGS"},
     "vanterrow: config.sgs cannot be a controller layout (3 bytes", {0x12, 0x34, 0x56}},
    {"ControllerPad", "config.sgs", Damage::Written, false, 400,
     {"PLAYER 1: PAD 1 IS NOT THERE, KEYBOARD USED", "FILE: CONFIG.SGS"},
     "vanterrow: config.sgs gives player 1 pad 1, which is not there", e2e::readme_pad_config()},
    // A controller file with which player 1 could never start a game.
    {"ControllerStartUnbound", "config.sgs", Damage::Written, false, 400,
     {"CONTROLLER FILE DAMAGED: KEYBOARD USED", "FILE: CONFIG.SGS"},
     "vanterrow: config.sgs cannot be a controller layout (it binds no key to player 1's START)", start_bound_to(-1)},
    {"ControllerStartOnNoKey", "config.sgs", Damage::Written, false, 400,
     {"CONTROLLER FILE DAMAGED: KEYBOARD USED", "FILE: CONFIG.SGS"},
     "vanterrow: config.sgs cannot be a controller layout (it binds player 1's START to key code 0x54, which no key "
     "sends)",
     start_bound_to(0x54)},
    // An empty stage program: told as a missing one is; the stage ends and
    // the game goes on to the next one.
    {"EmptyStageProgram", "prg/prg1.bin", Damage::Written, true, 5700, {"PC-FILE OPEN ERROR", "./PRG/PRG1.BIN"},
     "stages=2 last_stage=6"},
    // A calibration result that cannot be saved (a folder stands where the
    // file goes): measured in full, then told.
    {"CalibrationNotSaved", "UVSAVE.BIN", Damage::Folder, false, 4900,
     {"CALIBRATION NOT SAVED: IS A DIRECTORY", "FILE: UVSAVE.BIN"},
     "vanterrow: cannot save the measurement to UVSAVE.BIN (Is a directory): the display is measured again at the "
     "next start"},
};

// Every case: the fixed ones, then music and a sound effect in each format
// the sound device cannot play.
std::vector<Case> all_cases() {
    std::vector<Case> cases(std::begin(kFixedCases), std::end(kFixedCases));
    for (const test_support::UnplayableWav& w : test_support::unplayable_wavs()) {
        cases.push_back({std::string("Music") + w.name, "bgm/no01atract.wav", Damage::Written, false, 2200,
                         panel_lines(upper_case("NO MUSIC: " + w.fault), "FILE: BGM/NO01ATRACT.WAV"),
                         "vanterrow: music file bgm/no01atract.wav: " + w.fault, w.bytes});
        cases.push_back({std::string("SoundSample") + w.name, "vab/wav/00_coin_0000.wav", Damage::Written, false, 400,
                         {"WAV LOAD FAILED", "FILE: ./VAB/WAV/00_COIN_0000.WAV"},
                         "vanterrow: WAV LOAD FAILED FILE: ./VAB/WAV/00_COIN_0000.WAV", w.bytes});
    }
    return cases;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DamagedData : public ::testing::TestWithParam<Case> {
protected:
    // The sample folder with the case's damage, in dir.
    static void prepare(const testing_support::TempDir& dir, const Case& c) {
        std::error_code ec;
        fs::copy_file(e2e::release_program(), dir.file("vanterrow"), ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_EQ(testing_support::run_program(
                      {.exe = dir.file("vanterrow"), .dir = dir.path(), .frames = "1", .dump = "", .log = dir.file("log.txt")}),
                  0);
        const std::string path = dir.file(c.file);
        if (c.damage == Damage::Written) {
            dir.write(c.file, std::string(c.bytes.begin(), c.bytes.end()));
            return;
        }
        if (c.damage == Damage::Folder) {
            fs::remove(path);
            fs::create_directory(path);
            return;
        }
        ASSERT_TRUE(fs::is_regular_file(path)) << "the sample folder has " << c.file;
        const std::uintmax_t size = fs::file_size(path);
        switch (c.damage) {
            case Damage::Zeroed: dir.write(c.file, std::string(size, '\0')); break;
            case Damage::Halved: fs::resize_file(path, size / 2); break;
            case Damage::Missing: fs::remove(path); break;
            case Damage::Written: case Damage::Folder: break;
        }
    }
    struct Run {
        int status = -1;
        std::string out, log, hashes;
    };
    // The program in dir (the release one, or `program`), dumping every
    // kDumpEvery-th frame when `dumps`; it plays the key script `keys` when
    // one is named.
    static Run run(const testing_support::TempDir& dir, const Case& c, bool dumps, const std::string& program = "",
                   const std::string& keys = "") {
        if (!program.empty()) fs::copy_file(program, dir.file("vanterrow"), fs::copy_options::overwrite_existing);
        std::vector<std::pair<std::string, std::string>> env = {{"VANTERROW_UNPACED", "1"},
                                                                {"VANTERROW_HASHES", dir.file("hashes.txt")}};
        if (!keys.empty())
            env.push_back({"VANTERROW_KEYS", keys});
        else if (c.scripted)
            env.push_back({"VANTERROW_KEYS", std::string(VT_SOURCE_DIR) + "/tests/e2e/game.keys"});
        if (dumps) env.push_back({"VANTERROW_DUMP_EVERY", std::to_string(kDumpEvery)});
        Run r;
        r.status = testing_support::run_program({.exe = dir.file("vanterrow"),
                                                 .dir = dir.path(),
                                                 .frames = std::to_string(c.frames),
                                                 .dump = dumps ? dir.file("shot.png") : "",
                                                 .log = dir.file("log.txt"),
                                                 .out = dir.file("out.txt"),
                                                 .env = env,
                                                 .timeout_seconds = 600});
        r.out = dir.read("out.txt");
        r.log = dir.read("log.txt");
        r.hashes = dir.read("hashes.txt");
        return r;
    }
    // Whether the dumped frame shows every line of the message.
    static bool shows(const testing_support::TempDir& dir, unsigned frame, const std::vector<std::string>& lines) {
        char name[32];
        std::snprintf(name, sizeof name, "shot_%06u.png", frame);
        int w = 0, h = 0;
        std::vector<u8> rgb;
        if (!host::png_read_rgb(dir.file(name), w, h, rgb)) return false;
        for (const std::string& line : lines)
            if (!test_support::picture_shows_text(rgb, w, h, line)) return false;
        return true;
    }
};

TEST_P(DamagedData, TheMessageStaysReadableAndTheGameGoesOn) {
    const Case& c = GetParam();
    testing_support::TempDir dir, checked_dir;
    prepare(dir, c);
    if (HasFatalFailure()) return;
    fs::copy(dir.path(), checked_dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    const Run release = run(dir, c, true);
    ASSERT_EQ(release.status, 0) << release.log;
    EXPECT_NE((release.out + release.log).find(c.said), std::string::npos) << release.out << release.log;

    // The first dumped frame with the message, and every one after it for
    // the time it is held whatever the player presses.
    unsigned first = 0;
    while (first < c.frames && !shows(dir, first, c.lines)) first += kDumpEvery;
    ASSERT_LT(first, c.frames) << "no frame shows the message";
    for (unsigned f = first; f < first + kNoticeReadFrames; f += kDumpEvery)
        EXPECT_TRUE(shows(dir, f, c.lines)) << "frame " << f << ", the message first shown in frame " << first;

    if (!e2e::debug_program_built()) GTEST_SKIP() << "no debug build of the program at " << e2e::debug_program();
    const Run checked = run(checked_dir, c, false, e2e::debug_program());
    ASSERT_EQ(checked.status, 0) << checked.log;
    EXPECT_EQ(checked.out, release.out);
    EXPECT_FALSE(release.hashes.empty());
    EXPECT_TRUE(checked.hashes == release.hashes) << "release and debug frames differ";
}

// The frame hashes of a run, by frame.
std::map<unsigned, std::string> hashes_by_frame(const std::string& text) {
    std::map<unsigned, std::string> out;
    std::istringstream in(text);
    unsigned frame = 0;
    std::string hash;
    while (in >> frame >> hash) out[frame] = hash;
    return out;
}

// The press that takes a message down is used up by it: a START that would
// end the attract loop's opening does nothing else. The run with the press
// shows the same frames as the run without it once the message would have
// gone by itself (and before the press); between the two, its message is
// down. The debug build shows the same frames.
using PressOnAMessage = DamagedData;

TEST_F(PressOnAMessage, IsUsedUpByTheMessage) {
    Case c = {"PressOnAMessage", "bgm/no01atract.wav", Damage::Missing, false, 2500,
              {"NO MUSIC: MISSING OR CANNOT BE OPENED", "FILE: BGM/NO01ATRACT.WAV"}, "games=0"};
    testing_support::TempDir pressed, still, checked;
    prepare(still, c);
    if (HasFatalFailure()) return;
    fs::copy(still.path(), pressed.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(still.path(), checked.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    // Without a press: where the message first shows (to kDumpEvery frames).
    const Run without = run(still, c, true);
    ASSERT_EQ(without.status, 0) << without.log;
    unsigned first = 0;
    while (first < c.frames && !shows(still, first, c.lines)) first += kDumpEvery;
    ASSERT_LT(first + kNoticeFrames + 100, c.frames) << "no frame shows the message in time";

    // START (Return) once the message has been up long enough to be read.
    const unsigned press = first + kNoticeReadFrames + kDumpEvery;
    pressed.write("press.keys", std::to_string(press) + " Return\n+3 -\n");
    const Run with = run(pressed, c, false, "", pressed.file("press.keys"));
    ASSERT_EQ(with.status, 0) << with.log;
    const auto a = hashes_by_frame(with.hashes), b = hashes_by_frame(without.hashes);
    ASSERT_TRUE(a.count(press - 1) && a.count(press + 1) && b.count(press - 1) && b.count(press + 1));
    EXPECT_EQ(a.at(press - 1), b.at(press - 1));
    EXPECT_NE(a.at(press + 1), b.at(press + 1)) << "the press took the message down";
    unsigned differing = 0;
    for (unsigned f = first + kNoticeFrames + kDumpEvery; f < c.frames - 1; ++f)
        if (a.count(f) != b.count(f) || (a.count(f) && a.at(f) != b.at(f))) ++differing;
    EXPECT_EQ(differing, 0u) << "frames after the message differ: the press acted in the game";

    if (!e2e::debug_program_built()) GTEST_SKIP() << "no debug build of the program at " << e2e::debug_program();
    checked.write("press.keys", std::to_string(press) + " Return\n+3 -\n");
    const Run debug = run(checked, c, false, e2e::debug_program(), checked.file("press.keys"));
    ASSERT_EQ(debug.status, 0) << debug.log;
    EXPECT_TRUE(debug.hashes == with.hashes) << "release and debug frames differ";
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, DamagedData, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
