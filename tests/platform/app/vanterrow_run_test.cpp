// Runs the built program itself, headless, as CI does.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include "host/instance_lock.h"
#include "tests/support/temp_dir.h"

namespace {

// Starts the program in `dir` with its own runtime folder; returns its exit
// status (−100 when it did not end within a minute and was stopped).
// The build folder: VANTERROW_TEST_BIN, else the folder above this test's.
std::string build_dir() {
    if (const char* bin = std::getenv("VANTERROW_TEST_BIN")) return bin;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    std::string p(self, std::size_t(n));
    p = p.substr(0, p.rfind('/'));
    return p.substr(0, p.rfind('/'));
}

int run_vanterrow(const std::string& dir, const std::string& frames) {
    std::string exe = build_dir() + "/vanterrow";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        setenv("VANTERROW_HEADLESS", "1", 1);
        setenv("VANTERROW_FRAMES", frames.c_str(), 1);
        setenv("VANTERROW_QUIET", "1", 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(121);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -100;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!WIFEXITED(status)) return -300 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return WEXITSTATUS(status);
}

TEST(Vanterrow, RunsHeadlessForAFewHundredFramesAndExitsZero) {
    testing_support::TempDir dir;
    EXPECT_EQ(run_vanterrow(dir.path(), "300"), 0);
}

TEST(Vanterrow, SecondCopyEndsAtOnceWithMinusOne) {
    testing_support::TempDir dir;
    testing_support::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", dir.path());
    i32 held = -1;
    ASSERT_EQ(host::instance_lock_acquire("ZevGameLibMutex", &held), host::InstanceLockResult::Taken);
    EXPECT_EQ(run_vanterrow(dir.path(), "300"), 255);  // −1 as an exit status
    host::instance_lock_release(held);
}

}  // namespace
