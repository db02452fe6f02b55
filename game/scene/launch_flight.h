// The launch cut-scene's flight (camera path, lattice, fades, the launched
// ship) and the eased approach it and the tunnel background move by.
#pragma once
#include "host/types.h"

struct LaunchContext;

// Runs the flight inside the launch task, one frame a pass; returns when it
// has ended or was skipped (g_launch_state then 0xFF).
void launch_cutscene_flight(LaunchContext* context);

// Moves *value toward target with the velocity *velocity: the wanted
// velocity is (target - value) / divisor plus the minimum step toward the
// target; the velocity closes on it by 1 / smoothing of the difference
// and is held to it once past it; the value moves by the velocity. On
// passing the target the value is set to it, the velocity to 0, and 1 is
// returned; otherwise 0 (also when the value lands exactly on the target).
// Divisions truncate toward zero.
i32 ease_toward(i32* value, i32* velocity, i32 target, i32 divisor, i32 minimum_step, i32 smoothing);
