/*
 * Turns a fatal signal into a CrashInfo record, hands it to the installed filter and then lets the
 * signal take its default action. What a signal handler may not do is done beforehand:
 * crash_install opens the probe pipe, looks up the local-time offset and notes the main stack, and
 * crash_register_thread prepares another thread's stacks. The filter can then build its report
 * from the record and the helpers at the end, which need only system calls, arithmetic and that
 * stored state.
 */
#include "host/crash.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>

namespace host {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
constexpr std::size_t kAltStackSize = 64 * 1024;

CrashFilter g_filter = nullptr;
long g_utc_offset = 0;   // seconds east of UTC at install
int g_probe[2] = {-1, -1};  // pipe through which crash_read_word copies
u64 g_main_tid = 0;
u64 g_main_low = 0, g_main_high = 0;
alignas(16) unsigned char g_main_alt_stack[kAltStackSize];
volatile sig_atomic_t g_busy = 0;

// Per thread: its stack bounds and its own alternate stack. initial-exec so
// that the handler's first touch cannot allocate.
__attribute__((tls_model("initial-exec"))) thread_local u64 t_low = 0;
__attribute__((tls_model("initial-exec"))) thread_local u64 t_high = 0;
__attribute__((tls_model("initial-exec"))) thread_local void* t_alt_stack = nullptr;

u64 thread_id() { return u64(::syscall(SYS_gettid)); }

// Reports the calling thread's stack as [low, high). On failure the outputs are left untouched, so
// zeroed bounds keep meaning unknown.
bool stack_bounds(u64* low, u64* high) {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
    void* addr = nullptr;
    std::size_t size = 0;
    bool ok = pthread_attr_getstack(&attr, &addr, &size) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) return false;
    *low = u64(reinterpret_cast<std::uintptr_t>(addr));
    *high = *low + size;
    return true;
}

u16 read_ds() {
    u16 v;
    asm volatile("mov %%ds, %0" : "=r"(v));
    return v;
}
u16 read_es() {
    u16 v;
    asm volatile("mov %%es, %0" : "=r"(v));
    return v;
}
u16 read_ss() {
    u16 v;
    asm volatile("mov %%ss, %0" : "=r"(v));
    return v;
}

void fill_record(CrashInfo& info, int sig, const siginfo_t* si, const ucontext_t* uc) {
    const greg_t* r = uc->uc_mcontext.gregs;
    info.signal = sig;
    info.signal_code = si->si_code;
    info.address = u64(r[REG_RIP]);
    u64 fault = u64(reinterpret_cast<std::uintptr_t>(si->si_addr));
    switch (sig) {
        case SIGSEGV:
        case SIGBUS: {
            info.code = kExceptionAccessViolation;
            if (si->si_code <= 0) break;  // sent, not a fault: no access to describe
            u64 err = u64(r[REG_ERR]);
            // The bits are those of an x86 page-fault error code: 0x10 marks an instruction fetch,
            // 0x2 a write. So err 0x6 gives 1, err 0x14 gives 8, and with neither bit set the
            // access was a read, 0.
            info.params[0] = (err & 0x10) ? 8 : (err & 0x2) ? 1 : 0;
            info.params[1] = fault;
            info.param_count = 2;
            break;
        }
        case SIGFPE:
            info.code = si->si_code == FPE_INTDIV   ? kExceptionIntDivideByZero
                        : si->si_code == FPE_INTOVF ? kExceptionIntOverflow
                                                    : kExceptionFloat;
            break;
        case SIGILL: info.code = kExceptionIllegalInstruction; break;
        default: info.code = kExceptionBreakpoint; break;
    }
    info.rdi = u64(r[REG_RDI]);
    info.rsi = u64(r[REG_RSI]);
    info.rax = u64(r[REG_RAX]);
    info.rbx = u64(r[REG_RBX]);
    info.rcx = u64(r[REG_RCX]);
    info.rdx = u64(r[REG_RDX]);
    info.rbp = u64(r[REG_RBP]);
    info.rip = u64(r[REG_RIP]);
    info.rsp = u64(r[REG_RSP]);
    info.eflags = u64(r[REG_EFL]);
    u64 csgsfs = u64(r[REG_CSGSFS]);
    info.cs = u16(csgsfs);
    info.gs = u16(csgsfs >> 16);
    info.fs = u16(csgsfs >> 32);
    // The kernel stores ss in the last slot when it says so (UC_SIGCONTEXT_SS).
    info.ss = (uc->uc_flags & 0x2) ? u16(csgsfs >> 48) : read_ss();
    info.ds = read_ds();
    info.es = read_es();
    // A registered thread has its own bounds; the main thread is otherwise recognised by its id.
    // For other threads both fields stay 0, meaning unknown.
    if (t_high) {
        info.stack_low = t_low;
        info.stack_high = t_high;
    } else if (thread_id() == g_main_tid) {
        info.stack_low = g_main_low;
        info.stack_high = g_main_high;
    }
}

void on_signal(int sig, siginfo_t* si, void* context) {
    int saved_errno = errno;
    // A filter that faults with another of the caught signals comes back here with g_busy set and
    // goes straight to the default action, instead of calling the filter again.
    if (!g_busy) {
        g_busy = 1;
        CrashInfo info;
        fill_record(info, sig, si, static_cast<ucontext_t*>(context));
        if (g_filter) g_filter(info);
    }
    // The system's default handling follows: the signal, raised again while
    // blocked in here, is delivered with the default action as soon as this
    // handler returns, so the process ends as it would have without us.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    errno = saved_errno;
}

void set_alt_stack(void* base) {
    stack_t ss{};
    ss.ss_sp = base;
    ss.ss_size = kAltStackSize;
    ::sigaltstack(&ss, nullptr);
}

}  // namespace

void crash_prepare() {
    // A second call keeps the existing pipe. Non-blocking ends make a full or empty pipe return an
    // error, where a blocking one could hang the signal handler.
    if (g_probe[0] < 0 && ::pipe2(g_probe, O_CLOEXEC | O_NONBLOCK) != 0) g_probe[0] = g_probe[1] = -1;
    time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local)) g_utc_offset = local.tm_gmtoff;
}

void crash_install(CrashFilter filter) {
    g_filter = filter;
    crash_prepare();
    g_main_tid = thread_id();
    stack_bounds(&g_main_low, &g_main_high);
    set_alt_stack(g_main_alt_stack);
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    // SA_ONSTACK moves the handler to the alternate stack; after a stack overflow the normal one
    // has no room for it.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    // Handlers go in last, when the filter, the bounds and the alternate stack they rely on are in
    // place.
    for (int s : kSignals) ::sigaction(s, &sa, nullptr);
    g_busy = 0;
}

void crash_register_thread() {
    stack_bounds(&t_low, &t_high);
    if (!t_alt_stack) {
        void* p = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        t_alt_stack = p;
    }
    set_alt_stack(t_alt_stack);
}

void crash_unregister_thread() {
    if (!t_alt_stack) return;
    stack_t ss{};
    // The alternate stack is disabled before its memory is unmapped, so no signal can be delivered
    // onto a stack that is gone.
    ss.ss_flags = SS_DISABLE;
    ::sigaltstack(&ss, nullptr);
    ::munmap(t_alt_stack, kAltStackSize);
    t_alt_stack = nullptr;
    t_low = t_high = 0;
}

bool crash_read_word(u64 address, u64* out) {
    if (g_probe[1] < 0) return false;
    // The kernel copies from the address and reports EFAULT instead of
    // faulting; raw system calls, so no sanitizer interceptor looks at it.
    long w = ::syscall(SYS_write, g_probe[1], reinterpret_cast<const void*>(std::uintptr_t(address)), 8);
    if (w != 8) return false;
    return ::syscall(SYS_read, g_probe[0], out, 8) == 8;
}

CrashTime crash_local_time() {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    i64 t = i64(ts.tv_sec) + g_utc_offset;
    // Rounds down, not toward zero, so secs stays within 0 to 86399: t = -1 gives day -1 and
    // second 86399.
    i64 days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    i64 secs = t - days * 86400;
    // Days since 1970-01-01 to a civil date (proleptic Gregorian).
    i64 z = days + 719468;
    // Day 0 of z is 1 March of year 0, and an era is 400 years or 146097 days. Starting years in
    // March puts the leap day last, so one formula gives the month lengths. Day 19782 gives z =
    // 739250, era 5, doe 8765, yoe 23, doy 365 and mp 11, which is 29 February 2024.
    i64 era = (z >= 0 ? z : z - 146096) / 146097;
    i64 doe = z - era * 146097;
    i64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    i64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    i64 mp = (5 * doy + 2) / 153;
    i64 d = doy - (153 * mp + 2) / 5 + 1;
    i64 m = mp < 10 ? mp + 3 : mp - 9;
    i64 y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return CrashTime{int(y), int(m), int(d), int(secs / 3600), int(secs / 60 % 60), int(secs % 60)};
}

bool crash_append(const char* path, const char* data, std::size_t size) {
    int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    // Continues after a partial write and retries an interrupted one; bytes written before a
    // failure stay in the file.
    while (size > 0) {
        ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        data += w;
        size -= std::size_t(w);
    }
    ::close(fd);
    return ok;
}

}  // namespace host
