// The recording stand-in of dropped items until they are built: the kind
// harness lists the calls (test_support::g_item_drops).
#include "game/play/items.h"
#include "tests/support/kind_harness.h"

i16 item_drop(const LongVector* position, u32 parameter, i32 score) {
    test_support::g_item_drops.push_back({*position, parameter, score});
    return i16(parameter >> 28);
}
