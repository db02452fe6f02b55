// Crash handling: our stand-in for the unhandled-exception filter.
//
// crash_install catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP on an
// alternate stack and calls the filter with what the fault left: registers
// (x86-64), an exception record in the familiar form and the bounds of the
// faulting thread's stack. After the filter the default action is restored
// and the signal raised again, so the process ends as it would have.
//
// The filter runs inside a signal handler, possibly on a thread other than
// the main one: it may only use async-signal-safe calls (open, write, close)
// and the helpers below; no allocation, no locks, no stdio. Memory of the
// faulting thread is read only through crash_read_word, which never faults.
//
// Threads other than the main thread get an alternate stack and known stack
// bounds by calling crash_register_thread when they start (and
// crash_unregister_thread before they end); without it a fault on a thread
// is still reported, but a stack overflow there cannot be.
#pragma once
#include <cstddef>
#include "host/types.h"

namespace host {

// Windows-style exception codes, so a report reads the familiar way.
inline constexpr u32 kExceptionAccessViolation = 0xC0000005u;
inline constexpr u32 kExceptionIllegalInstruction = 0xC000001Du;
inline constexpr u32 kExceptionIntDivideByZero = 0xC0000094u;
inline constexpr u32 kExceptionIntOverflow = 0xC0000095u;
inline constexpr u32 kExceptionFloat = 0xC0000090u;
inline constexpr u32 kExceptionBreakpoint = 0x80000003u;

struct CrashInfo {
    int signal = 0;
    int signal_code = 0;
    // The exception record: code, flags, address of the faulting
    // instruction and its parameters (for an access violation: 0 read,
    // 1 write, 8 execute; then the address that could not be accessed).
    u32 code = 0;
    u32 flags = 0;
    u64 address = 0;
    u32 param_count = 0;
    u64 params[2] = {};
    // Registers at the fault.
    u64 rdi = 0, rsi = 0, rax = 0, rbx = 0, rcx = 0, rdx = 0, rbp = 0, rip = 0, rsp = 0, eflags = 0;
    u16 gs = 0, fs = 0, es = 0, ds = 0, cs = 0, ss = 0;
    // The faulting thread's stack, [stack_low, stack_high); 0, 0 = unknown.
    u64 stack_low = 0, stack_high = 0;
};

using CrashFilter = void (*)(const CrashInfo& info);

// Main thread, once: alternate stack, handlers, the main stack's bounds and
// the local-time offset used by crash_local_time. Installing again replaces
// the filter.
void crash_install(CrashFilter filter);
// Only the memory probe and the local-time offset, without handlers (for
// writing a report outside a crash, as tests do).
void crash_prepare();
void crash_register_thread();
void crash_unregister_thread();

// Reads the 8-byte word at `address` without faulting; false when it cannot
// be read. Async-signal-safe.
bool crash_read_word(u64 address, u64* out);

// The local time now (the offset from UTC is the one at crash_install).
// Async-signal-safe.
struct CrashTime {
    int year, month, day, hour, minute, second;
};
CrashTime crash_local_time();

// Appends `size` bytes to the file (created when missing), opening and
// closing it around the write. False when it cannot be opened or written.
// Async-signal-safe.
bool crash_append(const char* path, const char* data, std::size_t size);

}  // namespace host
