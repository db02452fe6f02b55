// Dropped power items.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

// An item of the kind in the parameter's top nibble (1..4; others: none, 0)
// at the position; -1 when no slot is free. Homing 0 marks it plain.
i16 item_drop(const LongVector* position, u32 parameter, i32 homing);
