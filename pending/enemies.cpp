#include "pending/enemies.h"

#include <cstring>
#include "pending/pending.h"

VT_PENDING i32 object_end_copy2(void*) {
    pending_note("object_end_copy2");
    return 0;
}

// Ends the object as the real state does (a transition slot that never freed
// would block later transitions).
VT_PENDING i32 object_end(void* object) {
    pending_note("object_end");
    const u32 none = 0;
    std::memcpy(object, &none, 4);
    return 0;
}
