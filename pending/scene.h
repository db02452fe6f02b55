// Placeholders of scene, background and effect rendering: task entries.
#pragma once
#include "host/types.h"

void launch_cutscene_task(void* params, u32 arg);
