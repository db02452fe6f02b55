// Shared set-up of the model-rendering tests: low-arena memory, a plain
// projection (distance 256, no screen offset, camera 1000 units ahead) and a
// zeroed ordering table whose entries are easy to read back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/model.h"
#include "host/arena.h"
#include "host/ptr32.h"
#include "tests/support/listed_heap_fake.h"

namespace render_test {

// A block of low-arena words, zeroed, freed with the fixture.
struct Words {
    explicit Words(u32 n) : n(n), p(static_cast<u32*>(host::arena_alloc(n * 4 + 4, 16))) {}
    ~Words() { host::arena_free(p); }
    Words(const Words&) = delete;
    Words& operator=(const Words&) = delete;
    u32 n;
    u32* p;
};

// The next n allocations of the game's allocator fail.
using test_support::g_alloc_failures;

inline constexpr u16 kDistance = 256;

// Identity rotation, translation (tx, ty, tz).
inline void load_view(i32 tx = 0, i32 ty = 0, i32 tz = 1000) {
    geometry_reset();
    set_projection_distance(kDistance);
    Matrix m{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {tx, ty, tz}};
    set_rotation(&m);
    set_translation(&m);
}

// The packets linked into an entry, head first.
inline std::vector<u32> chain(const u32* entry, u32 stop = 0) {
    std::vector<u32> out;
    for (u32 a = *entry; a != stop && out.size() < 64; a = *from32<u32>(a)) out.push_back(a);
    return out;
}

// A copied-layout slot of one form: both packets (link word length << 24,
// code byte `code`), then the vertex copies.
inline void make_slot(u32* slot, u32 form, const std::vector<ShortVector>& v, u8 code = 0x20) {
    const u32 pw = form_packet_words(form);
    for (u32 b = 0; b < 2; ++b) {
        std::memset(slot + b * pw, 0, pw * 4);
        slot[b * pw] = u32(kFormPacketLength[form]) << 24;
        reinterpret_cast<u8*>(slot + b * pw)[7] = code;
    }
    const std::size_t n = std::min<std::size_t>(v.size(), form_vertex_count(form));
    if (n) std::memcpy(slot + 2 * pw, v.data(), n * sizeof(ShortVector));
}

}  // namespace render_test
