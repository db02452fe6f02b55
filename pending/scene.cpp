#include "pending/pending.h"

#include "game/scene/launch.h"
#include "game/scene/particle_overlay.h"

VT_PENDING void launch_cutscene_task(void*, u32) { pending_note("launch_cutscene_task"); }
VT_PENDING void particle_overlay_init() { pending_note("particle_overlay_init"); }
VT_PENDING void particle_overlay_reset() { pending_note("particle_overlay_reset"); }
VT_PENDING void particle_overlay_step() { pending_note("particle_overlay_step"); }
