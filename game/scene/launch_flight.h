// The launch cut-scene's flight (camera path, lattice, fades, the launched
// ship); it and the tunnel background move by ease_toward.
#pragma once
#include "game/render/projection.h"  // ease_toward
#include "host/types.h"

struct LaunchContext;

// Runs the flight inside the launch task, one frame a pass; returns when it
// has ended or was skipped (g_launch_state then 0xFF).
void launch_cutscene_flight(LaunchContext* context);
