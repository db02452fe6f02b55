// Placeholders of the platform layer. The real ones replace these.
#pragma once
#include "host/types.h"

// Input (pad words and devices).
u32 read_pads();
u32 input_reinit();

// Frame pacing and presentation.
extern u32 g_frame_skip;
bool present_back_buffer_paced();
void frame_pacing_step(float period_ms);
void pacing_save_correction();
void pacing_restore_correction();

// The display device.
bool display_restore_surfaces();
void display_device_release();
