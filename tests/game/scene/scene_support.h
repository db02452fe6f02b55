// What the scene and effect-library fixtures share: the identity matrix, a
// plain view that the test's end puts back as it was, readers of the
// packets a draw linked into a scene table, and zeroed low-arena memory
// that lives as long as the test.
#pragma once
#include <cstddef>
#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "host/arena.h"
#include "host/ptr32.h"
#include "tests/support/listed_heap_fake.h"

namespace scene_support {

inline constexpr Matrix kIdentity{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};

// The view words a fixture changes: begin() keeps them and sets a plain
// view (geometry reset, the projection distance, identity eye and world-eye
// matrices, `table` as the scene table, packet buffer 0, the listed heap's
// counters cleared); end() puts them back and resets the geometry again.
class SavedView {
public:
    void begin(u16 distance, PacketTag* table) {
        eye_ = g_eye_matrix;
        world_eye_ = g_world_eye_matrix;
        ot_ = g_current_ot;
        buffer_ = g_packet_buffer_index;
        geometry_reset();
        set_projection_distance(distance);
        g_eye_matrix = kIdentity;
        g_world_eye_matrix = kIdentity;
        g_current_ot = table;
        g_packet_buffer_index = 0;
        test_support::g_alloc_failures = 0;
        test_support::g_alloc_successes = 0;
    }
    void end() {
        g_eye_matrix = eye_;
        g_world_eye_matrix = world_eye_;
        g_current_ot = ot_;
        g_packet_buffer_index = buffer_;
        test_support::g_alloc_failures = 0;
        test_support::g_alloc_successes = 0;
        geometry_reset();
    }

private:
    Matrix eye_{}, world_eye_{};
    PacketTag* ot_ = nullptr;
    u32 buffer_ = 0;
};

// One linked packet: its entry and address.
struct Linked {
    i32 entry;
    u32 packet;
    bool operator==(const Linked&) const = default;
};

// Every packet linked into a scene table, entry 4095 first, each entry head
// first (a draw-mode packet's line counts on its own); at most `most`.
inline std::vector<Linked> linked_packets(const PacketTag* table, std::size_t most) {
    std::vector<Linked> out;
    for (i32 e = kSceneOtSize - 1; e >= 0; --e)
        for (u32 a = table[e]; !is_end_tag(a) && !ot_is_table_entry(a) && out.size() < most; a = *from32<u32>(a))
            out.push_back({e, a});
    return out;
}
// The packets linked at one entry, head first.
inline std::vector<u32> packets_at(const PacketTag* table, i32 e, std::size_t most) {
    std::vector<u32> out;
    for (const Linked& l : linked_packets(table, most))
        if (l.entry == e) out.push_back(l.packet);
    return out;
}

inline u32 word_at(u32 packet, u32 offset) {
    u32 w;
    std::memcpy(&w, from32<u8>(packet) + offset, 4);
    return w;
}

// Zeroed low-arena memory handed out to a test; free_blocks() (the
// fixture's tear-down) gives it all back.
class LowMemory {
protected:
    template <class T>
    T* alloc(std::size_t n = 1) {
        void* p = host::arena_alloc(sizeof(T) * n + 16);
        std::memset(p, 0, sizeof(T) * n + 16);
        blocks_.push_back(p);
        return static_cast<T*>(p);
    }
    template <class T>
    T* make(const T& value) {
        T* p = alloc<T>();
        *p = value;
        return p;
    }
    // Low-arena memory from elsewhere, freed with the rest.
    void keep(void* p) { blocks_.push_back(p); }
    void free_blocks() {
        for (void* p : blocks_) host::arena_free(p);
        blocks_.clear();
    }

private:
    std::vector<void*> blocks_;
};

}  // namespace scene_support
