// Recording fake of the listed heap under the game's allocator, so that the
// tests can make allocations fail. It stands in for the whole listed heap
// (game exit frees all of it), so the real one is never linked beside it.
#include "tests/game/render/render_fixture.h"

namespace render_test {
int g_alloc_failures = 0;
}  // namespace render_test

void* heap_alloc_listed(u32 size) {
    if (render_test::g_alloc_failures > 0) {
        --render_test::g_alloc_failures;
        return nullptr;
    }
    return host::arena_alloc(size ? size : 1);
}
void heap_free_listed(void* block) { host::arena_free(block); }
// The render tests never run game exit; these only complete the stand-in.
void heap_free_all_listed() {}
void heap_free_block_table() {}
