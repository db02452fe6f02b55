// The selection screen: map and ship select.
#pragma once
#include "host/types.h"

// Task entry (kTaskSelectScreen).
void select_screen_task(void* params, u32 arg);
