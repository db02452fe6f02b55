// The enemy pool's wave scripts.
#pragma once
#include "host/types.h"

// Task entry (kTaskWave): runs one wave script (the argument).
void wave_task(void* params, u32 arg);
