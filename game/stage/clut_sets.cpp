// The ending's palette pair: twelve colour-table rows saved from video
// memory by the ending's sprite screen and loaded back into the rows below
// them later.
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/stage/stage_scripts.h"

namespace {

constexpr u32 kClutSetRows = 12;
struct RowAt {
    i16 x, y;
};
constexpr RowAt kClutSets[2][kClutSetRows] = {
    {{832, 314}, {848, 314}, {864, 314}, {880, 314}, {896, 314}, {912, 314},
     {928, 313}, {944, 313}, {960, 313}, {976, 313}, {992, 313}, {1008, 313}},
    {{832, 314}, {848, 314}, {864, 314}, {880, 314}, {896, 314}, {912, 314},
     {928, 314}, {944, 314}, {960, 314}, {976, 314}, {992, 314}, {1008, 314}},
};
constexpr RowAt kClutRestoreRows[kClutSetRows] = {
    {832, 313}, {848, 313}, {864, 313}, {880, 313}, {896, 313}, {912, 313},
    {928, 312}, {944, 312}, {960, 312}, {976, 312}, {992, 312}, {1008, 312},
};
u16 g_clut_set_buffer[kClutSetRows][16];

}  // namespace

void clut_set_store(i32 set) {
    for (u32 i = 0; i < kClutSetRows; ++i) {
        const RowAt& at = kClutSets[set & 1][i];
        const VramRect r{at.x, at.y, 16, 1};
        copy_vram_to_memory(&r, g_clut_set_buffer[i]);
    }
}

void clut_set_restore() {
    for (u32 i = 0; i < kClutSetRows; ++i) {
        const VramRect r{kClutRestoreRows[i].x, kClutRestoreRows[i].y, 16, 1};
        load_vram_rect(&r, g_clut_set_buffer[i], 1);
    }
}
