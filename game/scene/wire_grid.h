// The wire-grid background and the video-memory fill the display set-up
// borrows from it.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// Fills a video-memory rectangle with a colour.
i32 vram_fill_rect(const VramRect* rect, i32 r, i32 g, i32 b);
