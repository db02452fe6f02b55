// The launch cut-scene.
#pragma once
#include "host/types.h"

// Task entry (kTaskLaunchCutscene).
void launch_cutscene_task(void* params, u32 arg);
