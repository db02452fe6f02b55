#include "platform/display/frame_pacing.h"

#include <algorithm>
#include <bit>

#include "host/clock.h"
#include "host/d3d.h"
#include "host/playback.h"
#include "host/run_options.h"
#include "platform/display/display_device.h"

using namespace host;

const FramePacingPreset frame_pacing_presets[4] = {
    {1, 0.2f, 10.0f},
    {3, 0.2f, 10.0f},
    {3, 0.3f, 10.0f},
    {5, 0.5f, 10.0f},
};

namespace {

constexpr FramePacing kInitialPacing = {4, 0.2f, 10.0f, std::bit_cast<float>(0x41855555u), 3, 60, 20, 333};

// An early frame's wait sleeps to an absolute deadline, the first counter
// reading at which the period has passed, and does not spin: the next
// period is counted from the deadline, where a spin throughout would have
// ended, so the system's lateness in waking a sleeper (tens of
// microseconds, unless the machine is busy) neither costs processor time
// nor slows the picture rate. A wake later than kLateWakeUs counts as a
// stall: the next period starts at the wake, as it would after a spin that
// lost the processor.
constexpr i64 kLateWakeUs = 200;

struct PacingCounters {
    u32 last_counter = 0;        // low 32 bits of the counter at the end of the previous step
    float counter_frequency = 0; // counts per second; 0 until the first step
    u32 interval_start = 0;      // tick count
    u32 frames_counted = 0;
};
PacingCounters g_counters;

void derive() {
    const FramePacing& p = g_frame_pacing;
    g_frame_pacing.period = p.rate ? 1000.0f / static_cast<float>(p.rate) : 0.0f;
    g_frame_skip = 0;
    if (p.intervals_per_second) {
        g_frame_pacing.frames_per_interval = p.rate / p.intervals_per_second;
        g_frame_pacing.interval_length = 1000 / p.intervals_per_second;
    }
}

float elapsed_ms(u32 now) {
    return static_cast<float>(now - g_counters.last_counter) * 1000.0f / g_counters.counter_frequency;
}

// The first counter reading after `now` at which elapsed_ms() reaches
// `period` (elapsed_ms never falls as the reading grows).
i64 deadline_of(i64 now, float period) {
    const float left_ms = period - elapsed_ms(static_cast<u32>(now));
    i64 at = now + static_cast<i64>(left_ms * g_counters.counter_frequency / 1000.0f);
    if (at <= now) at = now + 1;
    while (elapsed_ms(static_cast<u32>(at)) < period) ++at;
    while (at - 1 > now && elapsed_ms(static_cast<u32>(at - 1)) >= period) --at;
    return at;
}

// Waits from the counter reading `now` until elapsed_ms() reaches `period`.
void wait_for_period(i64 now, float period) {
    const i64 deadline = deadline_of(now, period);
    sleep_until(deadline);
    i64 reading = perf_counter();
    while (elapsed_ms(static_cast<u32>(reading)) < period) reading = perf_counter();  // woken early
    const i64 late_wake = kLateWakeUs * perf_frequency() / 1'000'000;
    g_counters.last_counter = static_cast<u32>(reading - deadline > late_wake ? reading : deadline);
}

// UpdateFrame, with the repair of a lost surface or a changed mode.
HResult present_now() {
    if (!g_d3dx_context) return DDERR_GENERIC;
    HResult r = g_d3dx_context->update_frame(0);
    if ((r == DDERR_SURFACELOST || r == DDERR_WRONGMODE) && g_ddraw) {
        r = g_ddraw->test_cooperative_level();
        if (succeeded(r)) r = succeeded(g_d3dx_context->restore_surfaces()) ? 1 : 0;
    }
    return r;
}

}  // namespace

FramePacing g_frame_pacing = kInitialPacing;
float g_pacing_correction = 0.0f;
float g_pacing_saved_correction = 0.0f;

void frame_pacing_select_preset(u32 preset) {
    if (preset >= 4) return;
    const FramePacingPreset& row = frame_pacing_presets[preset];
    g_frame_pacing.intervals_per_second = row.intervals_per_second;
    g_frame_pacing.correction_step = row.correction_step;
    g_frame_pacing.correction_limit = row.correction_limit;
    derive();
}

void frame_pacing_set_rate(u32 rate) {
    g_frame_pacing.rate = rate;
    derive();
}

void frame_pacing_step(float period) {
    // An unpaced run (VANTERROW_UNPACED) neither waits nor skips; nor do the
    // frames before VANTERROW_PACE_FROM.
    if (period == 0.0f || host::run_options().unpaced || host::frame_number() < host::run_options().pace_from) return;
    FramePacing& p = g_frame_pacing;
    PacingCounters& c = g_counters;
    c.frames_counted += 1;
    if (tick_count() - c.interval_start >= p.interval_length) {
        c.interval_start = tick_count();
        if (c.frames_counted != p.frames_per_interval) {
            g_pacing_correction += c.frames_counted > p.frames_per_interval ? p.correction_step : -p.correction_step;
            if (g_pacing_correction > p.correction_limit) g_pacing_correction = p.correction_limit;
            if (g_pacing_correction < -p.correction_limit) g_pacing_correction = -p.correction_limit;
        }
        c.frames_counted = 0;
    }
    if (c.counter_frequency == 0.0f) c.counter_frequency = static_cast<float>(static_cast<u32>(perf_frequency()));
    const i64 reading = perf_counter();
    const u32 now = static_cast<u32>(reading);
    const float e = elapsed_ms(now);
    if (g_frame_skip != 0) {
        g_frame_skip -= 1;
    } else if (e - period > g_pacing_correction) {
        // Late. QUIRK: the very first step measures from a last counter of
        // 0, so it counts as late and normally sets the maximum skip.
        // Mended: the ratio is clamped before it becomes an integer, so a
        // long stall cannot overflow the conversion.
        float ratio = e / (period + g_pacing_correction);
        if (!(ratio >= 0.0f)) ratio = 0.0f;
        g_frame_skip = ratio < static_cast<float>(p.max_skip) ? static_cast<u32>(ratio) : p.max_skip;
    } else if (e < period) {
        // Early: wait until the counter shows the period has passed.
        wait_for_period(reading, period);
        return;
    }
    c.last_counter = now;
}

void pacing_save_correction() { g_pacing_saved_correction = g_pacing_correction; }
void pacing_restore_correction() { g_pacing_correction = g_pacing_saved_correction; }

bool present_back_buffer() { return present_now() >= 0; }

bool present_back_buffer_paced() {
    HResult r = g_frame_skip == 0 ? present_now() : 0;
    frame_pacing_step(g_frame_pacing.period);
    return r >= 0;
}

void frame_pacing_reset() {
    g_frame_pacing = kInitialPacing;
    g_frame_skip = 0;
    g_pacing_correction = 0.0f;
    g_pacing_saved_correction = 0.0f;
    g_counters = PacingCounters{};
}
