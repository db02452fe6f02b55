#include "game/scene/wire_grid.h"

#include "Lib_VA2DA/Code/LibApi/vram.h"

i32 vram_fill_rect(const VramRect* rect, i32 r, i32 g, i32 b) { return fill_vram_rect(rect, r, g, b); }
