// The attract loop: opening and picture screens with the START prompt and
// the demo plays.
#pragma once
#include "host/types.h"

// Task entry (kTaskAttract); argument 1 after a game, else 0.
void attract_task(void* params, u32 arg);
