// Helpers of the stage shots and their child objects.
#pragma once
#include "host/types.h"

// The finishing state `object_set_state_finish` installs: clears the
// object's state word and returns 0. It does what `object_end` does but is
// a state of its own (states are told apart by address).
i32 object_end_copy2(void* record);
