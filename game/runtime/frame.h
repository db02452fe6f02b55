// Frame services of the game runtime that the frame body, the data loaders
// and the soft reset share.
#pragma once
#include "host/types.h"

// The vertical-blank callback: counts the blank and reads the pads.
void vsync_callback();
// Hands the frame's tables to the display: environments, the frozen
// picture's re-base, the chained draw list.
void show_frame();
// Stops every sound and draws the current frame, so that a data-error
// message printed with the debug text is seen; the caller then goes on,
// in the other buffer with its ordering tables cleared.
void display_error_frame();
