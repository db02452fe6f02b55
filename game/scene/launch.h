// The launch cut-scene.
#pragma once
#include "host/types.h"

// Task entry (kTaskLaunchCutscene).
void launch_cutscene_task(void* params, u32 arg);

// Loads the chosen ship's texture pack, clears g_launch_state and starts the
// cut-scene (kTaskLaunchCutscene, argument -1).
void launch_cutscene_start();
