// Saves made by the program itself: tests/e2e/saves.keys saves from the
// option mode's data screen again and again over a card that holds a save.
// A signal that ends the program while a save is under way lets the save
// finish, and two copies of the program saving into one folder (each with a
// runtime folder of its own) never fail each other's saves. Each case runs
// the release program and, when it is built, the debug program beside it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "host/le_bytes.h"
#include "tests/e2e/e2e_programs.h"
#include "tests/support/run_program.h"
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

}  // namespace
