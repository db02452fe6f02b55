/*
 * Runs the built program as a child process and reports how it ended. The child sets its folder,
 * signals, environment and output files between fork and exec, and reports a failed step through
 * an exit status of its own. The parent polls until the child ends or the time is up, then turns
 * the wait status into a single number.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include "host/key_script.h"
#include "tests/support/file_permissions.h"

namespace testing_support {

std::string build_dir() {
    if (const char* bin = std::getenv("VANTERROW_TEST_BIN")) return bin;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    // readlink writes no terminator, so the length comes from n. The two cuts below take off the
    // file name and then its folder: /b/tests/run becomes /b/tests, then /b.
    std::string p(self, std::size_t(n));
    p = p.substr(0, p.rfind('/'));
    return p.substr(0, p.rfind('/'));
}

unsigned key_script_end(const std::string& path, std::string* error) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    host::KeyScript script;
    // A file that cannot be opened reads as empty text. A last step at frame 0 also returns 0, so
    // *error is what tells it from a failure.
    if (!host::key_script_parse(text.str(), script, *error)) return 0;
    if (script.empty()) *error = "no steps";
    return script.empty() ? 0 : script.back().frame;
}

int run_program(const ProgramRun& run, ProgramUsage* usage) {
    const auto start = std::chrono::steady_clock::now();
    const std::string exe = run.exe.empty() ? build_dir() + "/vanterrow" : run.exe;
    pid_t pid = fork();
    if (pid == 0) {
        // Done first, so relative paths for the log, the output file and the program are taken
        // from run.dir. Statuses 120 to 123 mean the folder, the exec, the log and the output file
        // failed, in that order.
        if (chdir(run.dir.c_str()) != 0) _exit(120);
        // Started as a shell starts a program in the foreground, whatever the
        // test runner ignores.
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        // Comes after the defaults, so a signal in both lists ends up ignored. An ignored signal
        // stays ignored across exec.
        for (int sig : run.ignored) signal(sig, SIG_IGN);
        setenv("VANTERROW_HEADLESS", "1", 1);
        setenv("VANTERROW_FRAMES", run.frames.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", run.dir.c_str(), 1);
        if (run.dump.empty())
            unsetenv("VANTERROW_DUMP");
        else
            setenv("VANTERROW_DUMP", run.dump.c_str(), 1);
        if (run.log.empty()) {
            setenv("VANTERROW_QUIET", "1", 1);
        } else {
            unsetenv("VANTERROW_QUIET");
            int fd = open(run.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0) _exit(122);
        }
        if (!run.out.empty()) {
            int fd = open(run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(123);
        }
        // Nothing of the caller's own runs leaks in.
        for (const char* name : {"VANTERROW_KEYS", "VANTERROW_RECORD", "VANTERROW_UNPACED", "VANTERROW_HASHES",
                                 "VANTERROW_DUMP_EVERY", "VANTERROW_DUMP_FRAMES"})
            unsetenv(name);
        // Applied after the removals above, so a test can still set one of those names on purpose.
        for (const auto& [name, value] : run.env) setenv(name.c_str(), value.c_str(), 1);
        if (run.file_permissions_bind && geteuid() == 0 && !bind_file_permissions_for_exec())
            _exit(kCannotBindPermissions);
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails, as a successful exec does not return.
        _exit(121);
    }
    if (pid > 0 && run.started) run.started(int(pid));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeout_seconds);
    int status = 0;
    rusage used{};
    // With WNOHANG, 0 means the child is still running.
    while (wait4(pid, &status, WNOHANG, &used) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Collects the killed child so that no zombie stays behind. *usage is left unfilled on
            // this path.
            waitpid(pid, &status, 0);
            return -100;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (usage) {
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
        usage->cpu_seconds = seconds(used.ru_utime) + seconds(used.ru_stime);
        usage->wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Exit statuses are 0 to 255, so negative results cannot clash with them: a child ended by
    // signal 9 gives -309.
    if (!WIFEXITED(status)) return -300 - (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return WEXITSTATUS(status);
}

}  // namespace testing_support
