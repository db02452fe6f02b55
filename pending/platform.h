// Placeholders of the platform layer.
#pragma once
#include "host/types.h"

// Frame pacing and presentation.
extern u32 g_frame_skip;
void frame_pacing_select_preset(u32 preset);
void frame_pacing_set_rate(u32 rate);
void frame_pacing_step(float period_ms);
void pacing_save_correction();
void pacing_restore_correction();
bool present_back_buffer();
bool present_back_buffer_paced();
void draw_fps_overlay();

// The display device.
bool display_restore_surfaces();
u32 display_select_mode_row(u32 row);
bool display_device_start();
void display_device_release();
bool begin_scene();
bool end_scene();
bool clear_frame(u32 colour_only);
// The utility context's update-frame operation (1: without vertical sync).
bool display_update_frame(u32 flags);
u32 uv_calibration_step();
