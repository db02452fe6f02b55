/*
 * Ends a record by zeroing its first four bytes.
 */
#include "game/enemies/object_helpers.h"

#include <cstring>

i32 object_end(void* record) {
    const u32 none = 0;
    std::memcpy(record, &none, sizeof none);
    return 0;
}
