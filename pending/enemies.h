// Placeholders of the stage enemies.
#pragma once
#include "host/types.h"

// Object state that clears the object's state word and returns 0.
i32 object_end_copy2(void* object);
// The same state of the first enemy family's file; the transition slots
// finish with it.
i32 object_end(void* object);
