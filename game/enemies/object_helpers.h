// Helpers every object pool of the stages shares.
#pragma once
#include "host/types.h"

// The shared end state: stores "no state" in the record's state word (its
// first word) and returns 0, so the pool frees the record on its next pass.
// Installed as a state and called directly.
i32 object_end(void* record);
