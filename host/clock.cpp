#include "host/clock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cassert>
#include <ctime>
#include <thread>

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

constexpr ClockBackend kRealClock{real_tick, real_counter, real_frequency, real_sleep};

std::atomic<const ClockBackend*> g_clock{&kRealClock};

// Fake time, in counter ticks (100 ns).
std::atomic<i64> g_fake_ticks{0};
std::atomic<i64> g_fake_step{0};
std::atomic<i64> g_fake_slept{0};
FakeClock* g_fake = nullptr;

u32 fake_tick() { return u32(u64(g_fake_ticks.load() / 10'000)); }
i64 fake_counter() { return g_fake_ticks.fetch_add(g_fake_step.load()); }
i64 fake_frequency() { return kPerfFrequency; }
void fake_sleep(u32 us) {
    g_fake_ticks.fetch_add(i64(us) * 10);
    g_fake_slept.fetch_add(i64(us) * 10);
}

constexpr ClockBackend kFakeClock{fake_tick, fake_counter, fake_frequency, fake_sleep};

}  // namespace

u32 tick_count() { return g_clock.load()->tick_count(); }
i64 perf_counter() { return g_clock.load()->perf_counter(); }
i64 perf_frequency() { return g_clock.load()->perf_frequency(); }
void sleep_ms(u32 ms) { g_clock.load()->sleep_us(static_cast<u32>(std::min<u64>(u64(ms) * 1000, UINT32_MAX))); }
void sleep_us(u32 us) { g_clock.load()->sleep_us(us); }

FakeClock::FakeClock(u32 start_ms) {
    assert(!g_fake && "only one FakeClock at a time");
    g_fake = this;
    g_fake_ticks = i64(start_ms) * 10'000;
    g_fake_step = 0;
    g_fake_slept = 0;
    g_clock = &kFakeClock;
}

FakeClock::~FakeClock() {
    g_clock = &kRealClock;
    g_fake = nullptr;
}

void FakeClock::advance_ms(double ms) { g_fake_ticks.fetch_add(i64(ms * 10'000.0 + 0.5)); }
void FakeClock::advance_counter(i64 ticks) { g_fake_ticks.fetch_add(ticks); }
void FakeClock::set_step_per_query(i64 ticks) { g_fake_step = ticks; }
i64 FakeClock::now_counter() const { return g_fake_ticks.load(); }
u32 FakeClock::now_ms() const { return fake_tick(); }
i64 FakeClock::slept_ticks() const { return g_fake_slept.load(); }

}  // namespace host
