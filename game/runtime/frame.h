// Game start-up, the game frame and shutdown.
#pragma once
#include "host/types.h"

i32 game_init();
i32 game_frame();
i32 game_exit();
// The vertical-blank callback: counts the blank and reads the pads.
void vsync_callback();
// Stops every sound and draws the current frame, so that a data-error
// message printed with the debug text is seen; the caller then goes on.
void display_error_frame();
// Clears all video memory (both 512-pixel halves, black).
void vram_clear();
