#include "pending/pending.h"

#include "game/scene/launch_flight.h"
#include "game/scene/particle_overlay.h"

VT_PENDING void launch_cutscene_flight(LaunchContext*) { pending_note("launch_cutscene_flight"); }
VT_PENDING void particle_overlay_init() { pending_note("particle_overlay_init"); }
VT_PENDING void particle_overlay_reset() { pending_note("particle_overlay_reset"); }
VT_PENDING void particle_overlay_step() { pending_note("particle_overlay_step"); }
