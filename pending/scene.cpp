#include "pending/scene.h"

#include "pending/pending.h"

VT_PENDING void launch_cutscene_task(void*, u32) { pending_note("launch_cutscene_task"); }
