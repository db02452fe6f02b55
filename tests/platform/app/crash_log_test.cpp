/*
 * Checks the text of the crash report, first from a fault record filled in by hand over a small
 * fake stack, then from child processes that really fault. Children are needed because the
 * signal's default action ends the faulting process. The log is written to the current folder and
 * reports are appended, so each test uses its own folder and the first one removes the file
 * between its two reports.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include "host/crash.h"
#include "platform/app/app_frame.h"
#include "platform/app/crash_log.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::CurrentDir;
using testing_support::TempDir;

// Moves on by one character after a match, so overlapping matches are counted too.
int count_of(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1)) ++n;
    return n;
}

u64 addr(const void* p) { return u64(reinterpret_cast<std::uintptr_t>(p)); }

// A fake stack: two frames, then a zero frame pointer.
u64 g_stack[8];

TEST(CrashLog, ReportLayoutFromARecordedFault) {
    TempDir dir;
    CurrentDir cwd(dir.path());
    host::crash_prepare();
    // Each frame is a pair of words, the caller's frame pointer and a return address. Word 0 leads
    // to word 2 and word 2 to word 4, whose 0 ends the walk, so the report lists two entries.
    g_stack[0] = addr(&g_stack[2]);
    g_stack[1] = 0x401000;
    g_stack[2] = addr(&g_stack[4]);
    g_stack[3] = 0x402000;
    g_stack[4] = 0;
    host::CrashInfo info;
    info.code = host::kExceptionAccessViolation;
    info.address = 0x401234;
    info.param_count = 2;
    // For an access violation the first parameter 1 means a write, and the second is the address
    // written to.
    info.params[0] = 1;
    info.params[1] = 0x10;
    info.rsp = info.rbp = addr(&g_stack[0]);
    info.stack_low = addr(&g_stack[0]);
    // One past the last word: the upper bound is not part of the stack.
    info.stack_high = addr(&g_stack[8]);
    info.eflags = 0x10246;
    write_crash_log(info);
    std::string log = dir.read(kCrashLogName);
    ASSERT_EQ(log.substr(0, 1), "[");
    // The opening bracket and 19 characters come first, which puts the closing bracket at index
    // 20.
    EXPECT_EQ(log.find("]\r\ncode = c0000005\r\nflags = 00000000\r\naddress = 0000000000401234\r\n"
                       "info = 0000000000000001 0000000000000010 \r\n\r\nSegGs  = "),
              20u);
    EXPECT_NE(log.find("\r\nEFlags = 00010246\r\n\r\nStack dump:\r\n"), std::string::npos);
    // The dump stops at the end of the stack: eight words, two lines.
    std::string dump = log.substr(log.find("Stack dump:\r\n") + 13);
    // The text is cut before the blank line that ends the dump, so two lines of words leave one
    // line break between them.
    EXPECT_EQ(count_of(dump.substr(0, dump.find("\r\n\r\n")), "\r\n"), 1);
    // Eight leading zeros out of sixteen digits mean that g_stack lies below 4 GiB, which holds
    // when the test program is loaded at a low address.
    EXPECT_NE(log.find("Call Stack dump:\r\nold bp = " + std::string(16 - 8, '0')), std::string::npos);
    EXPECT_EQ(count_of(log, "old bp = "), 2);
    EXPECT_NE(log.find("return address = 0000000000402000\r\n\r\n\r\n"), std::string::npos);
    EXPECT_EQ(log.find('\n', log.size() - 1), log.size() - 1);

    // A first saved frame pointer of 0: the header and no entry.
    std::remove(dir.file(kCrashLogName).c_str());
    // Word 4 holds 0, so the walk ends before it can write an entry.
    info.rbp = addr(&g_stack[4]);
    info.param_count = 0;
    write_crash_log(info);
    log = dir.read(kCrashLogName);
    EXPECT_NE(log.find("info = \r\n"), std::string::npos);
    EXPECT_NE(log.find("Call Stack dump:\r\n\r\n\r\n"), std::string::npos);
    EXPECT_EQ(count_of(log, "old bp = "), 0);
}

void filter(const host::CrashInfo& info) { crash_filter(info); }

// A child that installs the handler and writes through a bad address.
int crash_child(const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        // The codes 1 and 2 tell a child that could not enter the folder from one that survived
        // the write. The caller expects a signal, so either code fails the test.
        if (chdir(dir.c_str()) != 0) _exit(1);
        host::crash_install(filter);
        // Volatile makes the compiler carry out the write as it stands instead of reasoning about
        // a constant bad address.
        volatile std::uintptr_t bad = 0x10;
        *reinterpret_cast<volatile int*>(bad) = 1;
        _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(CrashLog, EachFaultingRunAppendsOneReport) {
    TempDir dir;
    for (int run = 0; run < 2; ++run) {
        int status = crash_child(dir.path());
        ASSERT_TRUE(WIFSIGNALED(status)) << "the default action ends the child";
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    }
    std::string log = dir.read(kCrashLogName);
    EXPECT_EQ(count_of(log, "Call Stack dump:"), 2);
    // The needle joins the end of one report to the opening bracket of the next, so two reports
    // give one match.
    EXPECT_EQ(count_of(log, "\r\n\r\n\r\n["), 1) << "the second report follows the first";
    EXPECT_EQ(count_of(log, "code = c0000005\r\n"), 2);
    EXPECT_EQ(count_of(log, "info = 0000000000000001 0000000000000010 \r\n"), 2) << "a write to 0x10";
    EXPECT_GE(count_of(log, "old bp = "), 2) << "the walk finds the child's frames";
}

}  // namespace
