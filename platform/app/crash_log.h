// The crash report "exception.log": one plain-text report appended per
// crash, written from the crash signal handler (async-signal-safe calls
// only). Each line is opened, appended and closed; "\n" is stored as CR LF,
// as the report always has been.
//
// Layout (x86-64, so the 32-bit report's registers and words are widened):
//   [YYYY/MM/DD hh:mm:ss]
//   code = c0000005          exception record: code, flags (8 digits),
//   flags = 00000000         faulting instruction (16 digits),
//   address = 0000000000401a2b
//   info = <one 16-digit word and a blank per parameter>
//   <blank line>
//   SegGs .. SegSs (8 digits), Rdi Rsi Rax Rbx Rcx Rdx Rbp Rip Rsp (16
//   digits), EFlags (8 digits); blank line
//   Stack dump: 64 words from Rsp, four to a line; blank line
//   Call Stack dump: "old bp = ... return address = ..." per frame
//   <two blank lines>
// Memory is read only through host::crash_read_word and within the faulting
// thread's stack when its bounds are known: an unreadable word ends that part
// of the report. The frame walk stops at a zero frame pointer, at one that
// does not move up the stack or leaves it, or after 1024 lines.
#pragma once
#include "host/crash.h"

inline constexpr const char* kCrashLogName = "exception.log";

void write_crash_log(const host::CrashInfo& info);
