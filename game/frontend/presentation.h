// The presentation screens of the endings.
#pragma once
#include "host/types.h"

// Task entry (kTaskEnding): the presentation in mode 0, 1 or 2.
void ending_presentation_task(void* params, u32 arg);
