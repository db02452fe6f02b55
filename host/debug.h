// The debug-string sink: where the platform layer's OutputDebugString-style
// messages go. By default they are written to standard error (set
// VANTERROW_QUIET=1 to drop them); tests capture them with DebugCapture.
#pragma once
#include <string>
#include "host/types.h"

namespace host {

// Writes one message as given (no newline is added). Thread safe.
void debug_string(const char* text);
// printf-style convenience over debug_string.
void debug_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A message for the person running the program, not a debug string: it is
// written to standard error as "vanterrow: <text>" with a newline, also
// with VANTERROW_QUIET=1, and captures receive it too.
void notice(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A notice given once in a run for its subject (what could not be opened):
// later calls with the same subject say nothing. True when it spoke.
bool notice_once(const char* subject, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Tests: every subject may speak again.
void notice_once_reset();

// While one exists, every message is appended to its text as well. Nested
// captures all receive the messages.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    std::string text() const;
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }
    // Number of times the needle occurs.
    int count(const std::string& needle) const;
    void clear();

private:
    friend struct DebugSink;
    std::string text_;
    DebugCapture* outer_;
};

}  // namespace host
