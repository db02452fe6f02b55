// The entry and continue controller and the HUD it drives.
#pragma once
#include "host/types.h"

// Task entry (kTaskPlayerEntry).
void player_entry_task(void* params, u32 arg);
