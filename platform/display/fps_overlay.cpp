/*
 * Gathers frame and polygon counts over about a second and draws them, with the version text, over
 * the picture. Running sums and the figures on show are kept apart in g_fps_overlay, so the line
 * stays steady until the next second is complete.
 */
#include "platform/display/fps_overlay.h"

#include <cstdio>

#include "host/clock.h"
#include "platform/app/app_frame.h"
#include "platform/app/core_settings.h"
#include "platform/display/display_device.h"
#include "platform/display/frame_pacing.h"

FpsOverlayStats g_fps_overlay = {};

void draw_fps_overlay() {
    FpsOverlayStats& s = g_fps_overlay;
    const float w = static_cast<float>(g_target_size.width), h = static_cast<float>(g_target_size.height);
    if ((g_zgl_core_flags & kCoreDispVersion) && g_app_settings.version_text && g_d3dx_context) {
        // A dark copy one pixel right and down goes first, as a shadow under the white text.
        g_d3dx_context->draw_debug_text(1.0f / w, 17.0f / h, 0x1A1A1A, g_app_settings.version_text);
        g_d3dx_context->draw_debug_text(0.0f, 16.0f / h, 0xFFFFFF, g_app_settings.version_text);
    }
    if (!(g_zgl_core_flags & kCoreDispFps)) return;
    if (!s.started) {
        s.last_update_tick = g_loop_start_tick;
        s.started = 1;
    }
    // Skipped frames leave g_polygon_count alone; whatever it holds goes to the next drawn frame.
    if (g_frame_skip == 0) {
        s.drawn_frames += 1;
        s.polygon_sum += g_polygon_count;
        g_polygon_count = 0;
    }
    s.frames_counted += 1;
    // The unsigned difference stays correct when the tick count wraps.
    if (host::tick_count() - s.last_update_tick >= 1000) {
        s.last_update_tick = host::tick_count();
        s.shown_drawn_frames = s.drawn_frames;
        s.shown_frames = s.frames_counted;
        // A second in which every frame was skipped would otherwise divide by zero.
        s.shown_average_polygons = s.drawn_frames ? s.polygon_sum / s.drawn_frames : 0;
        s.shown_polygon_sum = s.polygon_sum;
        s.drawn_frames = s.frames_counted = s.polygon_sum = 0;
    }
    if (g_frame_skip == 0 && g_d3dx_context) {
        static const float shadow[4] = {0.1f, 0.1f, 0.1f, 0.0f};
        static const float text[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        // Mended: the 80-character buffer is never overrun (the line is
        // cut instead when the numbers are very large).
        char line[80];
        // "60, 30(60)FPS [02] 200(6000)Polys" reads as target 60, 30 of 60 frames drawn,
        // correction 0.2 ms, and 6000 polygons averaging 200 per drawn frame.
        std::snprintf(line, sizeof line, "%d, %d(%d)FPS [%02d] %d(%d)Polys", static_cast<i32>(g_frame_pacing.rate),
                      static_cast<i32>(s.shown_drawn_frames), static_cast<i32>(s.shown_frames),
                      static_cast<i32>(g_pacing_correction * 10.0f), static_cast<i32>(s.shown_average_polygons),
                      static_cast<i32>(s.shown_polygon_sum));
        g_d3dx_context->draw_debug_text(1.0f / w, 1.0f / h, pack_color_argb(shadow), line);
        g_d3dx_context->draw_debug_text(0.0f, 0.0f, pack_color_argb(text), line);
    }
}

void fps_overlay_reset() { g_fps_overlay = FpsOverlayStats{}; }
