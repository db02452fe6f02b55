// Saves made by the program itself: tests/e2e/saves.keys saves from the
// option mode's data screen again and again over a card that holds a save.
// A signal that ends the program while a save is under way lets the save
// finish, and two copies of the program saving into one folder (each with a
// runtime folder of its own) never fail each other's saves, and a save the
// system refuses says why nothing was saved. Each case runs the release
// program and, when it is built, the debug program beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "host/le_bytes.h"
#include "host/png.h"
#include "platform/display/screen_notice.h"
#include "tests/e2e/e2e_programs.h"
#include "tests/support/golden_frame.h"
#include "tests/support/run_program.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"
#include "tools/save_image_writer.h"

namespace {

namespace fs = std::filesystem;
namespace layout = tools::save_image_layout;
using testing_support::TempDir;

const std::string kScript = std::string(VT_SOURCE_DIR) + "/tests/e2e/saves.keys";
const std::string kCard = std::string("A/") + layout::kFileName;

// The save on the card before the run: whole, with seven lives where the
// game's own settings (with AUTO SAVE off, nothing of the card is taken at
// start-up) have three.
constexpr u8 kOldLives = 7, kNewLives = 3;

// A folder with the program, its sample data and the old save.
void prepare(const TempDir& dir, const std::string& program) {
    std::string why;
    ASSERT_TRUE(e2e::program_folder(dir.path(), program, &why)) << why;
    ASSERT_TRUE(fs::create_directory(dir.file("A")));
    tools::SaveImageFields old;
    old.settings.lives = kOldLives;
    dir.write(kCard, tools::save_image_bytes(old));
}

// The script played to its end, unless something ends the program first.
testing_support::ProgramRun saving_run(const TempDir& dir, const std::string& runtime, const std::string& log) {
    std::string error;
    const unsigned end = testing_support::key_script_end(kScript, &error);
    EXPECT_GT(end, 0u) << kScript << ": " << error;
    return {.exe = dir.file("vanterrow"),
            .dir = dir.path(),
            .frames = std::to_string(end),
            .dump = "",
            .log = log,
            .env = {{"VANTERROW_KEYS", kScript}, {"VANTERROW_UNPACED", "1"}, {"XDG_RUNTIME_DIR", runtime}},
            .timeout_seconds = 600};
}

// The card's save is whole (its size and checksum) and the game's own.
void expect_new_save(const TempDir& dir) {
    const std::string s = dir.read(kCard);
    ASSERT_EQ(s.size(), layout::kSize);
    const std::vector<u8> image(s.begin(), s.end());
    EXPECT_EQ(tools::save_image_sum(image), host::load_le32(&image[layout::kChecksumAt])) << "a whole save";
    EXPECT_EQ(image[layout::kSettingsAt + layout::kLivesAt], kNewLives) << "the new save, not the old one";
    for (const auto& e : fs::directory_iterator(dir.file("A")))
        EXPECT_EQ(e.path().filename().string(), layout::kFileName) << "nothing else is left on the card";
}

// Watches the card folder; when the program's first save creates its
// temporary file there, sends the signal to the program.
class SignalAtSave {
public:
    SignalAtSave(const std::string& card_folder, int sig) : sig_(sig), fd_(inotify_init1(IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(fd_, card_folder.c_str(), IN_CREATE), 0);
        thread_ = std::thread([this] { watch(); });
    }
    ~SignalAtSave() {
        done_ = true;
        thread_.join();
        ::close(fd_);
    }
    void started(int pid) { pid_ = pid; }
    bool sent() const { return sent_; }

private:
    void watch() {
        alignas(inotify_event) char buf[4096];
        while (!done_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                const std::string name = e->len ? e->name : "";
                if (name.ends_with(".tmp") && pid_ > 0) {
                    ::kill(pid_, sig_);
                    sent_ = true;
                    return;
                }
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

    int sig_;
    int fd_;
    std::atomic<int> pid_{0};
    std::atomic<bool> sent_{false}, done_{false};
    std::thread thread_;
};

// Ctrl+C, a request to end and a closed terminal each end the program the
// way its window's close button does: the save under way is finished and
// in place, and the program ends with status 0.
TEST(Saves, AStopSignalDuringASaveLetsItFinish) {
    for (const std::string& program : e2e::programs()) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(program + ", " + strsignal(sig));
            TempDir dir;
            prepare(dir, program);
            if (HasFatalFailure()) return;
            SignalAtSave signal(dir.file("A"), sig);
            testing_support::ProgramRun run = saving_run(dir, dir.path(), dir.file("log.txt"));
            run.started = [&](int pid) { signal.started(pid); };
            EXPECT_EQ(testing_support::run_program(run), 0) << dir.read("log.txt");
            EXPECT_TRUE(signal.sent()) << "no save was seen";
            expect_new_save(dir);
        }
    }
}

// Two copies save into one folder at the same time, thirty times each: no
// save of either fails, and the card ends with a whole save.
TEST(Saves, TwoCopiesOnOneFolderNeverFailEachOthersSaves) {
    for (const std::string& program : e2e::programs()) {
        SCOPED_TRACE(program);
        TempDir dir;
        prepare(dir, program);
        if (HasFatalFailure()) return;
        int status[2] = {-1, -1};
        std::vector<std::thread> copies;
        for (int k = 0; k < 2; ++k) {
            const std::string runtime = dir.file("runtime" + std::to_string(k));
            fs::create_directory(runtime);
            copies.emplace_back([&, k, runtime] {
                status[k] = testing_support::run_program(saving_run(dir, runtime, dir.file("log" + std::to_string(k))));
            });
        }
        for (std::thread& t : copies) t.join();
        for (int k = 0; k < 2; ++k) {
            const std::string log = dir.read("log" + std::to_string(k));
            EXPECT_EQ(status[k], 0) << "copy " << k << "\n" << log;
            EXPECT_EQ(log.find("card: "), std::string::npos) << "copy " << k << "\n" << log;
            EXPECT_EQ(log.find("cannot save"), std::string::npos) << "copy " << k << "\n" << log;
        }
        expect_new_save(dir);
    }
}

// Writes of the calibration result killed before their file was in place
// leave their temporary files ("UVSAVE.BIN.<process id>.tmp"): the next
// start that writes the result removes every one that no process holds
// (another copy's write under way is left alone).
TEST(Saves, LeftoversOfUnfinishedCalibrationWritesGo) {
    const std::string uv_save = "UVSAVE.BIN";
    // A damaged result is measured again and written anew; a sound one is
    // kept as it is, not written: its leftovers go all the same.
    for (const bool damaged : {true, false})
    for (const std::string& program : e2e::programs()) {
        SCOPED_TRACE(program + (damaged ? ", a damaged result" : ", a sound result"));
        TempDir dir;
        std::string why;
        ASSERT_TRUE(e2e::program_folder(dir.path(), program, &why)) << why;
        if (damaged) fs::resize_file(dir.file(uv_save), 1024);
        const std::string kept = dir.read(uv_save);
        for (int pid = 101; pid <= 111; ++pid) dir.write(uv_save + "." + std::to_string(pid) + ".tmp", "killed");
        const std::string held = uv_save + ".112.tmp";
        dir.write(held, "under way");
        const int fd = ::open(dir.file(held).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        // The measurement takes some 4,300 frames.
        const int status = testing_support::run_program({.exe = dir.file("vanterrow"),
                                                         .dir = dir.path(),
                                                         .frames = "4600",
                                                         .dump = "",
                                                         .log = dir.file("log.txt"),
                                                         .env = {{"VANTERROW_UNPACED", "1"}}});
        ::close(fd);
        EXPECT_EQ(status, 0) << dir.read("log.txt");
        EXPECT_EQ(dir.read(uv_save).size(), 2048u) << "the result is written whole";
        if (!damaged) {
            EXPECT_EQ(dir.read(uv_save), kept) << "a sound result is kept";
        }
        std::vector<std::string> temps;
        for (const auto& e : fs::directory_iterator(dir.path()))
            if (e.path().filename().string().starts_with(uv_save + ".")) temps.push_back(e.path().filename().string());
        EXPECT_EQ(temps, std::vector<std::string>{held});
    }
}

// A save from the data screen that the system refuses (the first save of
// saves.keys; the presses after it meet the messages of a refusal and do
// no harm): from the refusal on, the screen says in the display's own
// letters why nothing was saved, for as long as a player needs to read it;
// the game's card message says the card could not be written, or is not
// there, never that it is not formatted nor the load question (a golden
// frame); the old save stays whole and nothing is left in the card folder;
// the debug program shows the same frames. A test run as root passes over
// file permissions: the program runs without the capabilities that let it.
struct Refusal {
    const char* name;
    bool old_save, folder_is_file, save_unreadable, folder_read_only;
    const char* notice;
    unsigned golden_frame;  // the card message fully shown
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const Refusal kRefusals[] = {
    {"FirstSaveIntoAReadOnlyFolder", false, false, false, true, "NOT SAVED: FOLDER A IS READ-ONLY", 1660},
    {"SaveOverACardInAReadOnlyFolder", true, false, false, true, "NOT SAVED: FOLDER A IS READ-ONLY", 1750},
    {"SaveOverACardFileThatCannotBeRead", true, false, true, false,
     "NOT SAVED: A/BASLPMP52817RUVERO CANNOT BE READ", 1660},
    {"FileWhereTheCardFolderBelongs", false, true, false, false, "NOT SAVED: A IS NOT A FOLDER", 1660},
};

constexpr unsigned kRefusalFrames = 1900, kRefusalDumpEvery = 10;

class RefusedSave : public ::testing::TestWithParam<Refusal> {
protected:
    // The program, its sample data and the card as the case has it.
    static void prepare(const TempDir& dir, const Refusal& r, const std::string& program) {
        std::string why;
        ASSERT_TRUE(e2e::program_folder(dir.path(), program, &why)) << why;
        if (r.folder_is_file) {
            dir.write("A", std::string("not a folder"));
            return;
        }
        ASSERT_TRUE(fs::create_directory(dir.file("A")));
        if (r.old_save) dir.write(kCard, old_save());
        if (r.save_unreadable) ::chmod(dir.file(kCard).c_str(), 0);
        if (r.folder_read_only) ::chmod(dir.file("A").c_str(), 0555);
    }
    static std::vector<u8> old_save() {
        tools::SaveImageFields old;
        old.settings.lives = kOldLives;
        return tools::save_image_bytes(old);
    }
    struct Run {
        int status = -1;
        std::string log, hashes;
    };
    static Run run(const TempDir& dir, bool dumps) {
        std::vector<std::pair<std::string, std::string>> env = {
            {"VANTERROW_KEYS", kScript}, {"VANTERROW_UNPACED", "1"}, {"VANTERROW_HASHES", dir.file("hashes.txt")}};
        if (dumps) env.push_back({"VANTERROW_DUMP_EVERY", std::to_string(kRefusalDumpEvery)});
        Run r;
        r.status = testing_support::run_program({.exe = dir.file("vanterrow"),
                                                 .dir = dir.path(),
                                                 .frames = std::to_string(kRefusalFrames),
                                                 .dump = dumps ? dir.file("shot.png") : "",
                                                 .log = dir.file("log.txt"),
                                                 .env = env,
                                                 .timeout_seconds = 600,
                                                 .file_permissions_bind = true});
        r.log = dir.read("log.txt");
        r.hashes = dir.read("hashes.txt");
        return r;
    }
    static std::string shot(const TempDir& dir, unsigned frame) {
        char name[32];
        std::snprintf(name, sizeof name, "shot_%06u.png", frame);
        return dir.file(name);
    }
    static bool shows(const TempDir& dir, unsigned frame, const std::string& text) {
        int w = 0, h = 0;
        std::vector<u8> rgb;
        return host::png_read_rgb(shot(dir, frame), w, h, rgb) && test_support::picture_shows_text(rgb, w, h, text);
    }
    // The card as it is after the run: the old save whole, nothing else.
    static void expect_card_kept(const TempDir& dir, const Refusal& r) {
        if (r.folder_is_file) {
            EXPECT_EQ(dir.read("A"), "not a folder");
            return;
        }
        ::chmod(dir.file("A").c_str(), 0755);
        if (r.old_save) ::chmod(dir.file(kCard).c_str(), 0644);
        const std::vector<u8> want = r.old_save ? old_save() : std::vector<u8>{};
        EXPECT_EQ(dir.read(kCard), std::string(want.begin(), want.end())) << "the old save stays as it was";
        for (const auto& e : fs::directory_iterator(dir.file("A")))
            EXPECT_EQ(e.path().filename().string(), layout::kFileName) << "nothing else is left on the card";
    }
};

TEST_P(RefusedSave, SaysWhyNothingWasSavedAndOffersNoFormat) {
    const Refusal& r = GetParam();
    TempDir dir, checked_dir;
    prepare(dir, r, e2e::release_program());
    if (HasFatalFailure()) return;
    const Run release = run(dir, true);
    if (release.status == testing_support::kCannotBindPermissions)
        GTEST_SKIP() << "running as root, the capabilities that pass over file permissions cannot be taken away";
    ASSERT_EQ(release.status, 0) << release.log;
    EXPECT_NE(release.log.find("vanterrow: cannot save"), std::string::npos) << release.log;

    unsigned first = 0;
    while (first < kRefusalFrames && !shows(dir, first, r.notice)) first += kRefusalDumpEvery;
    ASSERT_LT(first, kRefusalFrames) << "no frame says why nothing was saved";
    for (unsigned f = first; f < first + kNoticeReadFrames; f += kRefusalDumpEvery)
        EXPECT_TRUE(shows(dir, f, r.notice)) << "frame " << f << ", the reason first shown in frame " << first;
    EXPECT_TRUE(test_support::matches_golden_png(shot(dir, r.golden_frame),
                                                 e2e::golden_path(std::string("refused_save_") + r.name + ".png")));
    expect_card_kept(dir, r);

    if (!e2e::debug_program_built()) GTEST_SKIP() << "no debug build of the program at " << e2e::debug_program();
    prepare(checked_dir, r, e2e::debug_program());
    if (HasFatalFailure()) return;
    const Run checked = run(checked_dir, false);
    ASSERT_EQ(checked.status, 0) << checked.log;
    EXPECT_FALSE(release.hashes.empty());
    EXPECT_TRUE(checked.hashes == release.hashes) << "release and debug frames differ";
    expect_card_kept(checked_dir, r);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, RefusedSave, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
