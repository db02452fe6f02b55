#include "pending/enemies.h"

#include "pending/pending.h"

VT_PENDING i32 object_end_copy2(void*) {
    pending_note("object_end_copy2");
    return 0;
}
