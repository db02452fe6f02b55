// The ranking display.
#pragma once
#include "host/types.h"

// Task entry (kTaskRankingDisplay).
void ranking_display_task(void* params, u32 arg);
