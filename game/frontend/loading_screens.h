// The interstitial screens between stages.
#pragma once
#include "host/types.h"

// Bodies of the function task kTaskCallOverlay: each shows its screen while
// g_interstitial_state is nonzero; once the flow has set it to 2 the screen
// closes, sets it to 0 and ends.
void loading_screen_task(void* params, u32 arg);
void generating_screen_task(void* params, u32 arg);
