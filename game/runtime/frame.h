// Frame services of the game runtime that the frame body, the data loaders
// and the soft reset share.
#pragma once
#include "host/types.h"

// The vertical-blank callback: counts the blank and reads the pads.
void vsync_callback();
// Draws the frame: applies the display and draw environments, re-bases
// the frozen picture's packets, then draws the chained tables
// (draw_frame_tables).
void draw_frame();
// Stops every sound and draws the current frame, so that a data-error
// message printed with the debug text is seen; the caller then goes on,
// in the other buffer with its ordering tables cleared.
void display_error_frame();
