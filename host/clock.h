// Time: the tick count (milliseconds), the performance counter and sleeping.
//
// Game logic counts frames, never wall time; these are for frame pacing, the
// vertical-blank emulation, CD track timing and the frame-rate overlay.
// A FakeClock replaces the real one in tests: time then moves only when the
// test advances it, when something sleeps, or by a fixed step per counter
// query (so a busy-wait loop ends).
#pragma once
#include "host/types.h"

namespace host {

// Milliseconds since an arbitrary start, wrapping at 2^32.
u32 tick_count();
// High-resolution counter and its ticks per second.
i64 perf_counter();
i64 perf_frequency();
// Gives up the processor for about `ms` milliseconds (0: just yield).
void sleep_ms(u32 ms);
// Gives up the processor for about `us` microseconds (0: just yield); the
// system may wake the caller somewhat later.
void sleep_us(u32 us);
// Gives up the processor until perf_counter() reads `counter` (an absolute
// time: returns at once when it is past); the system may wake the caller
// somewhat later.
void sleep_until(i64 counter);

// The backend table; the real clock fills it at start, a FakeClock swaps it.
struct ClockBackend {
    u32 (*tick_count)();
    i64 (*perf_counter)();
    i64 (*perf_frequency)();
    void (*sleep_us)(u32 us);
    void (*sleep_until)(i64 counter);
};

// Performance-counter frequency of both clocks: 10 MHz.
inline constexpr i64 kPerfFrequency = 10'000'000;

class FakeClock {
public:
    // Starts at `start_ms` on the tick count (the counter starts at the same
    // instant). Only one FakeClock may exist at a time.
    explicit FakeClock(u32 start_ms = 1000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void advance_ms(double ms);
    void advance_counter(i64 ticks);
    // Counter ticks spent sleeping since the clock was made.
    i64 slept_ticks() const;
    // Every perf_counter() call also advances the clock by `ticks`.
    void set_step_per_query(i64 ticks);
    // Every sleep ends `ticks` later than asked, as a real system wakes a
    // sleeper late.
    void set_sleep_lateness(i64 ticks);
    i64 now_counter() const;
    u32 now_ms() const;
};

}  // namespace host
