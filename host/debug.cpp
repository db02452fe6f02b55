/*
 * Sends messages under one lock to the chain of live captures, then to standard error. The plain
 * and formatted entry points meet in emit, where notices differ from debug strings by ignoring the
 * quiet setting. Captures link themselves into the chain when built and out when destroyed, and
 * their text is read and changed under the same lock.
 */
#include "host/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace host {
namespace {
std::mutex g_lock;
DebugCapture* g_top = nullptr;
std::mutex g_once_lock;
std::set<std::string> g_once_said;

// The environment is read once, at the first call. Unset, empty or starting with '0' means not
// quiet.
bool quiet() {
    static const bool q = [] {
        const char* v = std::getenv("VANTERROW_QUIET");
        return v && *v && *v != '0';
    }();
    return q;
}

std::string vformat(const char* fmt, va_list ap) {
    // Longer text is cut to 1023 bytes.
    char buf[1024];
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    return buf;
}
}  // namespace

struct DebugSink {
    // To every capture, and to standard error unless the run is quiet (a
    // notice always).
    static void emit(const char* text, bool always) {
        std::lock_guard<std::mutex> g(g_lock);
        for (DebugCapture* c = g_top; c; c = c->outer_) c->text_ += text;
        if (always || !quiet()) std::fputs(text, stderr);
    }
};

void debug_string(const char* text) {
    if (text) DebugSink::emit(text, false);
}

void debug_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const std::string text = vformat(fmt, ap);
    va_end(ap);
    DebugSink::emit(text.c_str(), false);
}

namespace {
void vnotice(const char* fmt, va_list ap) {
    const std::string text = "vanterrow: " + vformat(fmt, ap) + "\n";
    DebugSink::emit(text.c_str(), true);
}
}  // namespace

void notice(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vnotice(fmt, ap);
    va_end(ap);
}

bool notice_once(const char* subject, const char* fmt, ...) {
    {
        // Let go before vnotice takes g_lock, so the two locks are never held together. A null
        // subject counts as the empty one.
        std::lock_guard<std::mutex> g(g_once_lock);
        if (!g_once_said.insert(subject ? subject : "").second) return false;
    }
    va_list ap;
    va_start(ap, fmt);
    vnotice(fmt, ap);
    va_end(ap);
    return true;
}

void notice_once_reset() {
    std::lock_guard<std::mutex> g(g_once_lock);
    g_once_said.clear();
}

DebugCapture::DebugCapture() {
    std::lock_guard<std::mutex> g(g_lock);
    outer_ = g_top;
    g_top = this;
}

DebugCapture::~DebugCapture() {
    std::lock_guard<std::mutex> g(g_lock);
    // Searching for the link lets captures be destroyed in any order, not just newest first.
    DebugCapture** link = &g_top;
    while (*link && *link != this) link = &(*link)->outer_;
    if (*link) *link = outer_;
}

std::string DebugCapture::text() const {
    std::lock_guard<std::mutex> g(g_lock);
    return text_;
}

// Matches do not overlap: "aa" occurs once in "aaa". text() takes g_lock itself, so it must not be
// held here.
int DebugCapture::count(const std::string& needle) const {
    std::string t = text();
    int n = 0;
    if (needle.empty()) return 0;
    for (std::size_t p = t.find(needle); p != std::string::npos; p = t.find(needle, p + needle.size())) ++n;
    return n;
}

void DebugCapture::clear() {
    std::lock_guard<std::mutex> g(g_lock);
    text_.clear();
}

}  // namespace host
