// Shared set-up of the scene and background tests: a plain projection
// (distance 1000, no screen offset: a point at depth 1000 lands on screen
// at its own x and y), two scene tables of their own as g_current_ot and
// g_second_ot, fog off, every instance due, low-arena memory, and readers
// of what a draw linked. The globals the tests touch are restored after.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/render/fog.h"
#include "game/render/model.h"
#include "game/render/model_draw.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/runtime/task.h"
#include "host/arena.h"
#include "host/ptr32.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/model_writer.h"

namespace scene_test {

using test_support::g_alloc_failures;
using test_support::g_alloc_live;
using test_support::g_alloc_successes;

inline constexpr Matrix kIdentity{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};
inline constexpr u16 kDistance = 1000;

// Identity rotation, translation (x, y, z) as the current transform.
inline void load_view(i32 x = 0, i32 y = 0, i32 z = 1000) {
    const Matrix m{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {x, y, z}};
    set_rotation(&m);
    set_translation(&m);
}

struct Linked {
    i32 entry;
    u32 packet;
    bool operator==(const Linked&) const = default;
};

inline u32 word_at(u32 packet, u32 offset) {
    u32 w;
    std::memcpy(&w, from32<u8>(packet) + offset, 4);
    return w;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_eye_ = g_eye_matrix;
        saved_world_eye_ = g_world_eye_matrix;
        saved_camera_ = g_camera_state;
        saved_ot_ = g_current_ot;
        saved_second_ = g_second_ot;
        saved_buffer_ = g_packet_buffer_index;
        saved_mask_ = g_refresh_mask;
        geometry_reset();
        set_projection_distance(kDistance);
        g_eye_matrix = kIdentity;
        g_world_eye_matrix = kIdentity;
        ot_ = new_table();
        second_ = new_table();
        g_current_ot = ot_;
        g_second_ot = second_;
        g_packet_buffer_index = 0;
        g_refresh_mask = 0x80;
        fog_reset();
        g_alloc_failures = 0;
        g_alloc_successes = 0;
    }
    void TearDown() override {
        for (void* p : blocks_) host::arena_free(p);
        for (PacketTag* t : tables_) {
            ot_forget_tables(t, kSceneOtSize * sizeof(PacketTag));
            host::arena_free(t);
        }
        g_eye_matrix = saved_eye_;
        g_world_eye_matrix = saved_world_eye_;
        g_camera_state = saved_camera_;
        g_current_ot = saved_ot_;
        g_second_ot = saved_second_;
        g_packet_buffer_index = saved_buffer_;
        g_refresh_mask = saved_mask_;
        g_alloc_failures = 0;
        g_alloc_successes = 0;
        fog_reset();
        geometry_reset();
    }

    PacketTag* new_table() {
        auto* t = static_cast<PacketTag*>(host::arena_alloc(kSceneOtSize * sizeof(PacketTag)));
        clear_ordering_table_reversed(t, kSceneOtSize);
        tables_.push_back(t);
        return t;
    }
    void clear_tables() {
        clear_ordering_table_reversed(ot_, kSceneOtSize);
        clear_ordering_table_reversed(second_, kSceneOtSize);
    }

    // Zeroed low-arena memory that lives as long as the test.
    template <class T>
    T* alloc(std::size_t n = 1) {
        void* p = host::arena_alloc(sizeof(T) * n + 16);
        std::memset(p, 0, sizeof(T) * n + 16);
        blocks_.push_back(p);
        return static_cast<T*>(p);
    }
    // Bytes of a fixture writer placed in low memory for the test.
    template <class T>
    T* place(const std::vector<u8>& bytes) {
        T* p = static_cast<T*>(tools::place_bytes(bytes));
        blocks_.push_back(p);
        return p;
    }

    // Every packet linked into a table, entry 4095 first, each entry head
    // first (a draw-mode packet's line counts on its own).
    static std::vector<Linked> linked(const PacketTag* table) {
        std::vector<Linked> out;
        for (i32 e = kSceneOtSize - 1; e >= 0; --e)
            for (u32 a = table[e]; !is_end_tag(a) && !ot_is_table_entry(a) && out.size() < 65536;
                 a = *from32<u32>(a))
                out.push_back({e, a});
        return out;
    }
    static std::vector<u32> at_entry(const PacketTag* table, i32 e) {
        std::vector<u32> out;
        for (const Linked& l : linked(table))
            if (l.entry == e) out.push_back(l.packet);
        return out;
    }

    PacketTag* ot_ = nullptr;
    PacketTag* second_ = nullptr;

private:
    Matrix saved_eye_{}, saved_world_eye_{};
    CameraState saved_camera_{};
    PacketTag* saved_ot_ = nullptr;
    PacketTag* saved_second_ = nullptr;
    u32 saved_buffer_ = 0;
    u8 saved_mask_ = 0;
    std::vector<void*> blocks_;
    std::vector<PacketTag*> tables_;
};

// Tests of tasks through the scheduler and the display framework's tables:
// frame() is one game frame's swap, clear and task pass.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        display_init_320();
        display_reset_frame_state();
        task_system_init();
    }
    void TearDown() override {
        task_system_init();
        display_reset_frame_state();
    }
    static void frame() {
        swap_frame_buffers();
        clear_ordering_tables();
        task_run_all();
        task_tidy();
    }
    // Packets linked at an entry of this frame's main table.
    static u32 linked_at(i32 entry) {
        u32 n = 0;
        for (u32 a = g_current_ot[entry]; !is_end_tag(a) && !ot_is_table_entry(a); a = *from32<u32>(a)) ++n;
        return n;
    }
};

}  // namespace scene_test
