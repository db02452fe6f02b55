/*
 * Sends every time query and sleep through one atomic pointer to a table of functions, holding
 * either the real monotonic clock or a simulated one. Constructing a FakeClock resets the shared
 * counters and then swaps its table in; destroying it puts the real one back. Both clocks count in
 * 100 ns ticks and derive the millisecond count from the same source as the counter, so the two
 * readings agree.
 */
#include "host/clock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cassert>
#include <cerrno>
#include <ctime>
#include <thread>

#include <sys/prctl.h>

namespace host {
namespace {

i64 mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return i64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

u32 real_tick() { return u32(u64(mono_ns() / 1'000'000)); }
i64 real_counter() { return mono_ns() / 100; }
i64 real_frequency() { return kPerfFrequency; }
void real_sleep(u32 us) {
    if (us == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}
void real_sleep_until(i64 counter) {
    // The thread's timer slack (50 us by default) is how late the system
    // may wake it on purpose; a caller that sleeps to a deadline wants it
    // small.
    thread_local const bool slack_set = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
    (void)slack_set;
    // Ticks are 100 ns of CLOCK_MONOTONIC, the clock real_counter reads, so a counter value is
    // already an absolute deadline: 25'000'003 becomes 2 s and 500'000'300 ns.
    const i64 ns = counter * (1'000'000'000 / kPerfFrequency);
    const timespec at{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    // A signal may cut the sleep short; because the deadline is absolute, starting over does not
    // lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

constexpr ClockBackend kRealClock{real_tick, real_counter, real_frequency, real_sleep, real_sleep_until};

std::atomic<const ClockBackend*> g_clock{&kRealClock};

// Fake time, in counter ticks (100 ns).
std::atomic<i64> g_fake_ticks{0};
std::atomic<i64> g_fake_step{0};
std::atomic<i64> g_fake_slept{0};
std::atomic<i64> g_fake_lateness{0};
FakeClock* g_fake = nullptr;

u32 fake_tick() { return u32(u64(g_fake_ticks.load() / 10'000)); }
// fetch_add returns the time before the step, so a query reads the current time and the next one
// sees it moved.
i64 fake_counter() { return g_fake_ticks.fetch_add(g_fake_step.load()); }
i64 fake_frequency() { return kPerfFrequency; }
void fake_sleep(u32 us) {
    // Ten ticks per microsecond: 1500 us with a lateness of 200 advances time by 15'200 ticks.
    const i64 ticks = i64(us) * 10 + g_fake_lateness.load();
    g_fake_ticks.fetch_add(ticks);
    g_fake_slept.fetch_add(ticks);
}
void fake_sleep_until(i64 counter) {
    const i64 now = g_fake_ticks.load();
    if (counter <= now) return;
    const i64 ticks = counter - now + g_fake_lateness.load();
    g_fake_ticks.fetch_add(ticks);
    g_fake_slept.fetch_add(ticks);
}

constexpr ClockBackend kFakeClock{fake_tick, fake_counter, fake_frequency, fake_sleep, fake_sleep_until};

}  // namespace

u32 tick_count() { return g_clock.load()->tick_count(); }
i64 perf_counter() { return g_clock.load()->perf_counter(); }
i64 perf_frequency() { return g_clock.load()->perf_frequency(); }
// The cap keeps the product within 32 bits: 5'000'000 ms would wrap to a much shorter sleep, and
// is held at 4'294'967'295 us instead.
void sleep_ms(u32 ms) { g_clock.load()->sleep_us(static_cast<u32>(std::min<u64>(u64(ms) * 1000, UINT32_MAX))); }
void sleep_us(u32 us) { g_clock.load()->sleep_us(us); }
void sleep_until(i64 counter) { g_clock.load()->sleep_until(counter); }

FakeClock::FakeClock(u32 start_ms) {
    assert(!g_fake && "only one FakeClock at a time");
    g_fake = this;
    g_fake_ticks = i64(start_ms) * 10'000;
    g_fake_step = 0;
    g_fake_slept = 0;
    g_fake_lateness = 0;
    g_clock = &kFakeClock;
}

FakeClock::~FakeClock() {
    g_clock = &kRealClock;
    g_fake = nullptr;
}

// The added half rounds a non-negative duration to the nearest tick, as the cast alone would drop
// the fraction.
void FakeClock::advance_ms(double ms) { g_fake_ticks.fetch_add(i64(ms * 10'000.0 + 0.5)); }
void FakeClock::advance_counter(i64 ticks) { g_fake_ticks.fetch_add(ticks); }
void FakeClock::set_step_per_query(i64 ticks) { g_fake_step = ticks; }
void FakeClock::set_sleep_lateness(i64 ticks) { g_fake_lateness = ticks; }
i64 FakeClock::now_counter() const { return g_fake_ticks.load(); }
u32 FakeClock::now_ms() const { return fake_tick(); }
i64 FakeClock::slept_ticks() const { return g_fake_slept.load(); }

}  // namespace host
