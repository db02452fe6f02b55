// The program's process entry seen from outside, headless and unpaced on its
// sample data: a stop signal during start-up ends the run the way a closed
// window does, a second one ends the program at once, a signal ignored at
// the start stays ignored, and the single-instance guard ignores a relative
// runtime folder. Each case runs the release program and, when it is built,
// the debug program beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include "host/types.h"
#include "tests/e2e/e2e_programs.h"
#include "tests/support/bounded_wait.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

constexpr const char* kLock = "ZevGameLibMutex";  // the single-instance lock's name
constexpr unsigned kFrames = 60;

// A folder with the program and its sample data.
void prepare(const TempDir& dir, const std::string& program) {
    std::string why;
    ASSERT_TRUE(e2e::program_folder(dir.path(), program, &why)) << why;
}

// A run of kFrames frames writing its standard error to log.txt and the
// hash of each frame it presents to hashes.txt.
testing_support::ProgramRun run_in(const TempDir& dir) {
    return {.exe = dir.file("vanterrow"),
            .dir = dir.path(),
            .frames = std::to_string(kFrames),
            .dump = "",
            .log = dir.file("log.txt"),
            .env = {{"VANTERROW_UNPACED", "1"}, {"VANTERROW_HASHES", "hashes.txt"}},
            .timeout_seconds = 300};
}

// The frames the run presented.
std::size_t frames_presented(const TempDir& dir) {
    const std::string hashes = dir.read("hashes.txt");
    return std::size_t(std::count(hashes.begin(), hashes.end(), '\n'));
}

// Waits, looking every 2 ms for at most 30 s, until `done` holds.
template <class Done>
testing::AssertionResult wait_until(const char* what, Done&& done) {
    return test_support::wait_for(
        what, 15000, done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }, "looks 2 ms apart");
}

// Holds the program in its start-up, before its window exists: its settings
// file "Test.ini" is a named pipe, and the program's read of it waits until
// the test lets it go. The name is gone by then, so the program reads no
// settings, as from a folder without the file.
class StartUpHold {
public:
    explicit StartUpHold(const TempDir& dir) : path_(dir.file("Test.ini")) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_ << ": " << strerror(errno);
    }
    ~StartUpHold() {
        release();
        ::unlink(path_.c_str());
    }
    StartUpHold(const StartUpHold&) = delete;
    StartUpHold& operator=(const StartUpHold&) = delete;

    // Waits until the program is reading the file.
    testing::AssertionResult reached() {
        testing::AssertionResult r = wait_until("the program's read of Test.ini", [&] {
            fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd_ >= 0;
        });
        ::unlink(path_.c_str());
        return r;
    }
    // Ends the program's read (it reads nothing).
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// A line of the process's status ("State", "ShdPnd", ...); empty when the
// process or the line is not there.
std::string status_line(int pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field + ":")) return line.substr(field.size() + 1);
    return {};
}

// Whether the signal is sent to the process and not yet taken.
bool pending(int pid, int sig) {
    const u64 bit = u64(1) << (sig - 1);
    for (const char* field : {"ShdPnd", "SigPnd"}) {
        const std::string mask = status_line(pid, field);
        if (!mask.empty() && (std::stoull(mask, nullptr, 16) & bit)) return true;
    }
    return false;
}

// Whether the process has ended (it stays a zombie until it is waited for).
bool ended(int pid) {
    const std::string state = status_line(pid, "State");
    return state.empty() || state.find('Z') != std::string::npos || state.find('X') != std::string::npos;
}

// Sends the signal and waits until the process has taken it (or ended).
testing::AssertionResult send(int pid, int sig) {
    ::kill(pid, sig);
    return wait_until("the signal taken", [&] { return ended(pid) || !pending(pid, sig); });
}

// Ctrl+C, a request to end and a closed terminal during start-up, before
// the window exists: the window closes as soon as it does, before the
// first frame, and the program ends with status 0.
TEST(ProcessEntry, AStopSignalDuringStartUpEndsTheRunCleanly) {
    for (const std::string& program : e2e::programs()) {
        TempDir dir;
        prepare(dir, program);
        if (HasFatalFailure()) return;
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(program + ", " + strsignal(sig));
            fs::remove(dir.file("hashes.txt"));
            StartUpHold hold(dir);
            testing_support::ProgramRun run = run_in(dir);
            run.started = [&](int pid) {
                EXPECT_TRUE(hold.reached());
                EXPECT_TRUE(send(pid, sig));
                hold.release();
            };
            EXPECT_EQ(testing_support::run_program(run), 0) << dir.read("log.txt");
            EXPECT_EQ(frames_presented(dir), 0u) << "the run ends before its first frame";
        }
    }
}

// A first stop signal asks for the clean end; a second one while that end
// is under way, the same signal or another, ends the program at once.
TEST(ProcessEntry, ASecondStopSignalEndsTheProgramAtOnce) {
    for (const std::string& program : e2e::programs()) {
        TempDir dir;
        prepare(dir, program);
        if (HasFatalFailure()) return;
        const int pairs[][2] = {{SIGTERM, SIGTERM}, {SIGINT, SIGHUP}};
        for (auto [first, second] : pairs) {
            SCOPED_TRACE(program + ", " + strsignal(first) + " then " + strsignal(second));
            StartUpHold hold(dir);
            testing_support::ProgramRun run = run_in(dir);
            run.started = [&](int pid) {
                if (!hold.reached()) return ADD_FAILURE() << "no start-up seen";
                EXPECT_TRUE(send(pid, first));
                if (ended(pid)) return ADD_FAILURE() << "the first stop signal ended the program at once";
                ::kill(pid, second);
                hold.release();
            };
            EXPECT_EQ(testing_support::run_program(run), -300 - second) << dir.read("log.txt");
        }
    }
}

// Started as nohup starts it, with SIGHUP ignored: a closed terminal does
// not end the run, which presents as many frames as a run that nothing
// stops and ends with status 0.
TEST(ProcessEntry, ASignalIgnoredAtTheStartStaysIgnored) {
    for (const std::string& program : e2e::programs()) {
        SCOPED_TRACE(program);
        TempDir dir;
        prepare(dir, program);
        if (HasFatalFailure()) return;
        ASSERT_EQ(testing_support::run_program(run_in(dir)), 0) << dir.read("log.txt");
        const std::size_t whole_run = frames_presented(dir);
        ASSERT_GT(whole_run, 0u);
        fs::remove(dir.file("hashes.txt"));
        StartUpHold hold(dir);
        testing_support::ProgramRun run = run_in(dir);
        run.ignored = {SIGHUP};
        run.started = [&](int pid) {
            EXPECT_TRUE(hold.reached());
            EXPECT_TRUE(send(pid, SIGHUP));
            hold.release();
        };
        EXPECT_EQ(testing_support::run_program(run), 0) << dir.read("log.txt");
        EXPECT_EQ(frames_presented(dir), whole_run) << "the run plays to its frame limit";
    }
}

// A relative XDG_RUNTIME_DIR is ignored: the guard's lock file is the one of
// the fallback folder, so a copy started while that lock is held ends at
// once (status −1), saying which file it found held.
TEST(ProcessEntry, ARelativeRuntimeFolderIsIgnored) {
    const std::string fallback = "/tmp/" + std::string(kLock) + "." + std::to_string(::getuid());
    const int held = ::open(fallback.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0) << fallback << ": " << strerror(errno);
    // Taken here, or already held by a copy of the game running on this
    // machine: either way the program finds it held.
    const bool taken = ::flock(held, LOCK_EX | LOCK_NB) == 0;
    EXPECT_TRUE(taken || errno == EWOULDBLOCK) << strerror(errno);
    for (const std::string& program : e2e::programs()) {
        SCOPED_TRACE(program);
        TempDir dir;
        prepare(dir, program);
        if (HasFatalFailure()) break;
        testing_support::ProgramRun run = run_in(dir);
        run.env.push_back({"XDG_RUNTIME_DIR", "run"});
        EXPECT_EQ(testing_support::run_program(run), 255);
        const std::string log = dir.read("log.txt");
        EXPECT_NE(log.find("another copy of the game is running (it holds " + fallback + ")"), std::string::npos)
            << log;
    }
    ::close(held);
}

}  // namespace
