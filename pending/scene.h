// Placeholders of scene, background and effect rendering: task entries.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

void launch_cutscene_task(void* params, u32 arg);

i32 vram_fill_rect(const VramRect* rect, i32 r, i32 g, i32 b);
