// Dropped items and the large effect slots.
#pragma once
#include "host/types.h"

// Per stage: every item slot free.
void item_pool_init();
// Steps and draws the item slots (stage update).
void item_pool_run();
// Per stage: the large effect slots and their two owner flags cleared.
void large_effects_clear();
