// The frame-rate and version overlay: the version text (DispVersion) and a
// line of frame-rate, pacing and polygon statistics (DispFps) drawn with
// the context's debug text over each presented frame. Main thread only.
#pragma once
#include "host/types.h"

struct FpsOverlayStats {
    u32 drawn_frames;      // frames of the current second that were not skipped
    u32 frames_counted;    // all frames of the current second
    u32 polygon_sum;       // g_polygon_count over the drawn frames of the current second
    u32 shown_drawn_frames;
    u32 shown_frames;
    u32 shown_average_polygons;
    u32 shown_polygon_sum;
    u32 last_update_tick;  // the message loop's start tick until the first second has passed
    u8 started;
};
extern FpsOverlayStats g_fps_overlay;

// Updates the statistics and draws the enabled texts; once per frame.
void draw_fps_overlay();
// Tests: clears the statistics.
void fps_overlay_reset();
