// Frame pacing and presentation: presents the back buffer and holds the
// picture rate at the target (60 or 50 frames per second). An early frame
// waits on the performance counter until its period has passed (sleeping to
// that deadline, and counting the next period from it); a late one
// sets g_frame_skip so the next frames run without being presented (or
// drawn) until the game has caught up. A correction term, adjusted a few
// times per second from the frames actually counted, moves the point at
// which a frame counts as late. An unpaced run (VANTERROW_UNPACED=1) skips
// the pacing step: every frame is presented at once. Main thread only.
#pragma once
#include "host/types.h"

struct FramePacing {
    u32 max_skip;              // largest value of g_frame_skip
    float correction_step;     // ms, change of the correction per interval
    float correction_limit;    // ms, the correction stays within ± this
    float period;              // ms, target frame period; 0 switches pacing off
    u32 intervals_per_second;
    u32 rate;                  // target frames per second
    u32 frames_per_interval;   // rate / intervals per second
    u32 interval_length;       // ms, 1000 / intervals per second
};

struct FramePacingPreset {
    u32 intervals_per_second;
    float correction_step;
    float correction_limit;
};
extern const FramePacingPreset frame_pacing_presets[4];

extern FramePacing g_frame_pacing;
extern u32 g_frame_skip;             // frames still to run without presenting, 0..max skip
extern float g_pacing_correction;    // ms
extern float g_pacing_saved_correction;

// Takes a preset row (0..3; others are ignored) and recomputes the derived fields.
void frame_pacing_select_preset(u32 preset);
void frame_pacing_set_rate(u32 rate);
// Paces one frame of period `period_ms`.
void frame_pacing_step(float period_ms);
void pacing_save_correction();
void pacing_restore_correction();
// Presents now, without pacing.
bool present_back_buffer();
// Presents unless a frame is being skipped, then paces.
bool present_back_buffer_paced();

// Tests: back to the start-up values (record, skip, correction, counters).
void frame_pacing_reset();
