// Dropped power items and the large effect slots.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// An item of the kind in the parameter's top nibble (1..4; others: none, 0)
// at the position; -1 when no slot is free. Homing 0 marks it plain.
i16 item_drop(const LongVector* position, u32 parameter, i32 homing);
// Per stage: every item slot free.
void item_pool_init();
// Steps and draws the item slots (stage update).
void item_pool_run();
// Per stage: the large effect slots and their two owner flags cleared.
void large_effects_clear();
