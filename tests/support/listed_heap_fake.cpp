/*
 * Serves the listed heap from the host arena, with two countdowns deciding which requests fail and
 * a count of live blocks.
 */
#include "tests/support/listed_heap_fake.h"

#include "host/arena.h"
#include "platform/heap_listed.h"

namespace test_support {
int g_alloc_failures = 0;
int g_alloc_successes = 0;
int g_alloc_live = 0;
}  // namespace test_support

void* heap_alloc_listed(u32 size) {
    // Successes are used up first: with 2 successes and 1 failure set, the third call returns null
    // and the fourth allocates again.
    if (test_support::g_alloc_successes > 0) {
        --test_support::g_alloc_successes;
    } else if (test_support::g_alloc_failures > 0) {
        --test_support::g_alloc_failures;
        return nullptr;
    }
    void* block = host::arena_alloc(size ? size : 1);
    if (block) ++test_support::g_alloc_live;
    return block;
}
void heap_free_listed(void* block) {
    if (block) --test_support::g_alloc_live;
    host::arena_free(block);
}
void heap_free_all_listed() {}
void heap_free_block_table() {}
