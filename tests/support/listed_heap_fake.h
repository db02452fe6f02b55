// A stand-in for the listed heap under the game's allocator
// (platform/heap_listed.h), linked into the test binaries named in
// tests/CMakeLists.txt: their tests make allocations fail and count the
// blocks alive. It replaces the whole listed heap, so the real one is never
// linked beside it; its free-all (game exit) frees nothing.
#pragma once

namespace test_support {

// After g_alloc_successes more allocations, the next g_alloc_failures fail.
extern int g_alloc_failures;
extern int g_alloc_successes;
// Blocks allocated and not freed yet.
extern int g_alloc_live;

}  // namespace test_support
