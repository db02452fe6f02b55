// The special attack.
#pragma once
#include "host/types.h"

// The number (1 or 2) of the player whose special attack runs; 0 = none.
extern u8 g_special_owner;
