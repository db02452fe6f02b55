#include "pending/pending.h"

#include "game/runtime/game_state.h"
#include "game/scene/launch.h"
#include "game/scene/particle_overlay.h"

VT_PENDING void launch_cutscene_task(void*, u32) { pending_note("launch_cutscene_task"); }
// No cut-scene yet: it reports itself skipped.
VT_PENDING void launch_cutscene_start() {
    pending_note("launch_cutscene_start");
    g_launch_state = -1;
}
VT_PENDING void particle_overlay_init() { pending_note("particle_overlay_init"); }
VT_PENDING void particle_overlay_reset() { pending_note("particle_overlay_reset"); }
VT_PENDING void particle_overlay_step() { pending_note("particle_overlay_step"); }
