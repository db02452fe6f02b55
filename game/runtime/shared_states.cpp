/*
 * Zeroes a record's first four bytes, whatever the record's type.
 */
#include "game/runtime/shared_states.h"

#include <cstring>

void shared_states::clear_state_word(void* record) {
    const u32 none = 0;
    std::memcpy(record, &none, sizeof none);
}
