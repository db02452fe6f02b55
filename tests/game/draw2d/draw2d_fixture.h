// Shared set-up of the 2D drawing tests: the display framework's tables, a
// plain projection (distance 176, identity eye matrix, no screen offset),
// low-arena memory, frames of the task scheduler, and chain readers.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "host/ptr32.h"

namespace draw2d_test {

// Zeroed low-arena memory for packets (their links hold 32-bit addresses).
template <class T>
struct Arena {
    explicit Arena(std::size_t n = 1) : n(n), p(static_cast<T*>(host::arena_alloc(sizeof(T) * n + 16))) {
        std::memset(static_cast<void*>(p), 0, sizeof(T) * n);
    }
    ~Arena() { host::arena_free(p); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    T& operator[](std::size_t i) { return p[i]; }
    T* operator->() { return p; }
    T* get() { return p; }
    std::size_t n;
    T* p;
};

// The packets linked at an entry, head first, up to the next table entry or
// the end mark.
inline std::vector<u32> chain(const PacketTag* entry) {
    std::vector<u32> out;
    for (u32 a = *entry; !is_end_tag(a) && !ot_is_table_entry(a) && out.size() < 4096; a = *from32<u32>(a))
        out.push_back(a);
    return out;
}

// The code bytes (byte 7) of a chain.
inline std::vector<u8> codes(const std::vector<u32>& c) {
    std::vector<u8> out;
    for (u32 a : c) out.push_back(from32<u8>(a)[7]);
    return out;
}

// Packets linked anywhere in a table of n entries.
inline std::vector<u32> all_linked(PacketTag* table, i32 n) {
    std::vector<u32> out;
    for (i32 i = n - 1; i >= 0; --i)
        for (u32 a : chain(&table[i])) out.push_back(a);
    return out;
}

inline u32 word1(const void* packet) {
    u32 w;
    std::memcpy(&w, static_cast<const u8*>(packet) + 4, 4);
    return w;
}

// Display tables cleared; a plain view through g_eye_matrix.
class Draw2dTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_init_320();
        display_reset_frame_state();
        saved_eye_ = g_eye_matrix;
        geometry_reset();
        set_projection_distance(176);
        g_eye_matrix = g_identity_matrix;
    }
    void TearDown() override {
        task_system_init();
        g_eye_matrix = saved_eye_;
        display_reset_frame_state();
        geometry_reset();
    }
    // One game frame's worth of the framework: swap, clear, the tasks.
    void frame() {
        swap_frame_buffers();
        clear_ordering_tables();
        task_run_all();
        task_tidy();
    }
    void start_tables() {
        swap_frame_buffers();
        clear_ordering_tables();
    }
    Matrix saved_eye_{};
};

}  // namespace draw2d_test
