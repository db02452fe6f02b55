#include "pending/scene.h"

#include "pending/pending.h"

VT_PENDING void launch_cutscene_task(void*, u32) { pending_note("launch_cutscene_task"); }
VT_PENDING i32 vram_fill_rect(const VramRect*, i32, i32, i32) {
    pending_note("vram_fill_rect");
    return 0;
}
