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
#include "tests/game/scene/scene_support.h"
#include "tests/support/fixture_models.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/model_writer.h"

namespace scene_test {

using test_support::g_alloc_failures;
using test_support::g_alloc_live;
using test_support::g_alloc_successes;

using scene_support::kIdentity;
using scene_support::Linked;
using scene_support::word_at;

inline constexpr u16 kDistance = 1000;

// Identity rotation, translation (x, y, z) as the current transform.
inline void load_view(i32 x = 0, i32 y = 0, i32 z = 1000) {
    const Matrix m{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {x, y, z}};
    set_rotation(&m);
    set_translation(&m);
}

class SceneTest : public ::testing::Test, protected scene_support::LowMemory {
protected:
    void SetUp() override {
        saved_camera_ = g_camera_state;
        saved_second_ = g_second_ot;
        saved_mask_ = g_refresh_mask;
        ot_ = new_table();
        second_ = new_table();
        view_.begin(kDistance, ot_);
        g_second_ot = second_;
        g_refresh_mask = 0x80;
        fog_reset();
    }
    void TearDown() override {
        free_blocks();
        for (PacketTag* t : tables_) {
            ot_forget_tables(t, kSceneOtSize * sizeof(PacketTag));
            host::arena_free(t);
        }
        g_camera_state = saved_camera_;
        g_second_ot = saved_second_;
        g_refresh_mask = saved_mask_;
        fog_reset();
        view_.end();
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

    // Bytes of a fixture writer placed in low memory for the test.
    template <class T>
    T* place(const std::vector<u8>& bytes) {
        T* p = static_cast<T*>(tools::place_bytes(bytes));
        keep(p);
        return p;
    }
    // A model placed so: adopted, as memory of its own (fixture_models.h).
    ModelData* place_model(const std::vector<u8>& bytes) {
        ModelData* m = test_support::adopted_model(bytes);
        keep(m);
        return m;
    }

    // Every packet linked into a table, entry 4095 first, each entry head
    // first (a draw-mode packet's line counts on its own).
    static std::vector<Linked> linked(const PacketTag* table) { return scene_support::linked_packets(table, 65536); }
    static std::vector<u32> at_entry(const PacketTag* table, i32 e) {
        return scene_support::packets_at(table, e, 65536);
    }

    PacketTag* ot_ = nullptr;
    PacketTag* second_ = nullptr;

private:
    scene_support::SavedView view_;
    CameraState saved_camera_{};
    PacketTag* saved_second_ = nullptr;
    u8 saved_mask_ = 0;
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
