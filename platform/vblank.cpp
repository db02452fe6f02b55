/*
 * Runs the game's vertical-blank callback from inside its own wait calls and answers its time
 * queries from the tick count. vblank_lock_create has to come before set_vblank_callback, because
 * it clears the callback. Calls of wait_vblank with n of 0 or more share g_vblank_last_tick: each
 * measures from it and then moves it to the present.
 */
#include "platform/vblank.h"

#include "host/clock.h"
#include "platform/display/display_device.h"
#include "platform/display/fps_overlay.h"
#include "platform/display/uv_calibration.h"
#include "platform/app/app_frame.h"
#include "platform/display/frame_pacing.h"

VblankCallback g_vblank_callback = nullptr;
std::recursive_mutex g_vblank_lock;
u8 g_vblank_lock_ready = 0;
u8 g_vblank_busy = 0;
u32 g_vblank_start_tick = 0;
u32 g_vblank_last_tick = 0;
u8 g_vblank_started = 0;

namespace {
constexpr float kVblankPeriodMs = 16.666666f;
constexpr u32 kDefaultLines = 240;
}  // namespace

void vblank_note_program_start() { g_vblank_start_tick = host::tick_count(); }

u32 vblank_lock_create() {
    g_vblank_callback = nullptr;
    g_vblank_lock_ready = 1;
    return 1;
}

u32 vblank_lock_delete() {
    g_vblank_lock_ready = 0;
    return 1;
}

u32 set_vblank_callback(VblankCallback callback) {
    g_vblank_callback = callback;
    return 1;
}

void run_vblank_callback() {
    // The recursive mutex would let the same thread in again, so g_vblank_busy is what stops a
    // callback that waits from nesting.
    if (!g_vblank_callback || !g_vblank_lock_ready || g_vblank_busy) return;
    g_vblank_busy = 1;
    {
        std::lock_guard<std::recursive_mutex> g(g_vblank_lock);
        g_vblank_callback();
    }
    g_vblank_busy = 0;
}

i32 wait_vblank(i32 n) {
    u32 now = host::tick_count();
    if (!(g_vblank_started & 1)) {
        g_vblank_started |= 1;
        g_vblank_last_tick = now;
    }
    if (n < 0) return i32((now - g_vblank_start_tick) >> 4);
    if (n == 0) {
        run_vblank_callback();
    } else if (n > 1) {
        for (i32 i = 0; i < n; ++i) {
            frame_pacing_step(kVblankPeriodMs);
            run_vblank_callback();
        }
    }
    // Before any display mode the target height is 0: count as 240 lines
    // rather than divide by zero.
    u32 lines = g_target_size.height ? g_target_size.height : kDefaultLines;
    // With 240 lines the divisor is 66, so 16 ms give 16 x 1000 / 66 = 242 lines.
    u32 divisor = 16000 / lines;
    if (divisor == 0) divisor = 1;
    now = host::tick_count();
    u32 elapsed = now - g_vblank_last_tick;
    g_vblank_last_tick = now;
    return i32(elapsed * 1000 / divisor);
}
