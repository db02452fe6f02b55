// The laser-volley task: nothing creates it any more, and an entry that
// does run ends itself at once.
#pragma once
#include "host/types.h"

void laser_volley_task(void* params, u32 arg);
