// Runs the built program itself, headless, as CI does: in a folder of the
// test's choice, for a number of frames, optionally writing the last frame
// as a PNG, the debug strings to a log file and standard output to a file,
// with further environment variables of the test's choice.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// The build folder: VANTERROW_TEST_BIN, else the folder above this test's.
std::string build_dir();

// The frame of the last step of the key script in the file at `path`: where
// a run of it ends. 0 when it does not parse, with the reason in *error.
unsigned key_script_end(const std::string& path, std::string* error);

struct ProgramRun {
    std::string exe;     // the program; empty: build_dir() + "/vanterrow"
    std::string dir;     // current folder and runtime folder of the run
    std::string frames;  // VANTERROW_FRAMES
    std::string dump;    // VANTERROW_DUMP when not empty
    std::string log;     // standard error goes here when not empty (debug strings kept)
    std::string out = {};  // standard output goes here when not empty
    std::vector<std::pair<std::string, std::string>> env = {};  // set in the program's environment
    std::vector<int> ignored = {};  // signals the program starts with ignored (as nohup starts it)
    int timeout_seconds = 60;
    std::function<void(int pid)> started = {};  // called with the program's process id once it is started
    // The program is bound by file permissions even when the test runs as
    // root (file_permissions.h); it does not start, and the run's status is
    // kCannotBindPermissions, when that cannot be.
    bool file_permissions_bind = false;
};
inline constexpr int kCannotBindPermissions = 124;

// What a run cost: processor time (user and system) and wall time.
struct ProgramUsage {
    double cpu_seconds = 0;
    double wall_seconds = 0;
};

// Its exit status; -100 when it did not end within the time and was
// stopped, -300 - signal when a signal ended it. `usage`, when given,
// receives what the run cost.
int run_program(const ProgramRun& run, ProgramUsage* usage = nullptr);

}  // namespace testing_support
