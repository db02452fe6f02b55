// Routines that records and tables of every layer install by address: the
// end state of object records and the empty routine, each in the copies the
// game keeps apart by address (host/copies.h).
#pragma once
#include "host/types.h"

namespace shared_states {
// Stores "no state" (0) in the record's state word, its first word.
void clear_state_word(void* record);
}  // namespace shared_states

// The shared end state: clears the record's state word and returns 0, so
// the pool frees the record on its next pass. Installed as a state and
// called directly.
template <int Copy>
i32 object_end_n(void* record) {
    shared_states::clear_state_word(record);
    return 0;
}
inline constexpr auto& object_end = object_end_n<1>;
// The same state at an address of its own: the finishing state that
// object_set_state_finish installs.
inline constexpr auto& object_end_copy2 = object_end_n<2>;

// The empty routine: a no-op call and the empty entry of function tables.
template <int Copy>
void do_nothing_n() {}
inline constexpr auto& do_nothing = do_nothing_n<1>;
inline constexpr auto& do_nothing_copy2 = do_nothing_n<2>;
