// The launch cut-scene's flight (camera path, lattice, fades, the launched
// ship); it and the tunnel background move by ease_toward.
#pragma once
#include "game/render/projection.h"  // ease_toward
#include "host/types.h"

struct LaunchContext;

// Runs the flight inside the launch task, one frame a pass; returns when it
// has ended or was skipped (g_launch_state then 0xFF).
void launch_cutscene_flight(LaunchContext* context);

// The sound cue of the launch (bank 7), run as a function task of task 20
// (kTaskCallScene) beside the flight: after 70 frames program 0 fades in
// over 40 frames, program 1 plays, program 0 dips over 29 frames, holds for
// 90, fades out over 69 frames and stops. 298 frames unless killed.
void launch_sound_task(void* params, u32 arg);
inline constexpr i32 kLaunchSoundBank = 7;
