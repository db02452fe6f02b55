// Shared set-up of the effect-library tests: a plain view (projection
// distance 176, no screen offset, identity eye and world-eye matrices, so a
// playfield position (x, y, z) x 32 is the view point (x, y, z)), a scene
// table of its own as g_current_ot, low-arena memory for the owner's data,
// and readers of what a draw linked.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/camera.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "game/scene/effects/effect_library.h"
#include "host/arena.h"
#include "host/ptr32.h"
#include "tests/game/scene/scene_support.h"
#include "tests/support/listed_heap_fake.h"

namespace fx_test {

using test_support::g_alloc_failures;
using test_support::g_alloc_live;
using test_support::g_alloc_successes;

using scene_support::kIdentity;
using scene_support::Linked;
using scene_support::word_at;

// A playfield position from view coordinates (geometry units).
inline LongVector at(i32 x, i32 y, i32 z) { return {x * 32, y * 32, z * 32}; }

// Terms and frees the instances a test created.
inline void free_instances(std::vector<EffectInstance*>& instances) {
    for (EffectInstance* i : instances) {
        i->term(i->work);
        mem_free(i->work);
        mem_free(i);
    }
    instances.clear();
}

class FxTest : public ::testing::Test, protected scene_support::LowMemory {
protected:
    void SetUp() override {
        ot_ = static_cast<PacketTag*>(host::arena_alloc(kSceneOtSize * sizeof(PacketTag)));
        clear_ordering_table_reversed(ot_, kSceneOtSize);
        view_.begin(176, ot_);
    }
    void TearDown() override {
        free_instances(instances_);
        free_blocks();
        ot_forget_tables(ot_, kSceneOtSize * sizeof(PacketTag));
        host::arena_free(ot_);
        view_.end();
    }

    // A work area of the type from the stage-12 copy's create (another copy
    // when the type is not in it), termed and freed with the test.
    template <class Work>
    Work* work_of(FxType type) {
        for (const EffectLibraryTable& t : g_effect_library_tables) {
            const u32 n = fx_type_number(t.copy, type);
            if (n < t.row_count) {
                EffectInstance* i = effect_instance_create_in(n, t);
                instances_.push_back(i);
                return reinterpret_cast<Work*>(i->work.get());
            }
        }
        return nullptr;
    }

    // The scene table cleared again (packets stay as they are).
    void clear_table() { clear_ordering_table_reversed(ot_, kSceneOtSize); }

    // Every packet linked, entry 4095 first, each entry head first.
    std::vector<Linked> linked() const { return scene_support::linked_packets(ot_, 4096); }
    // The packets linked at one entry, head first.
    std::vector<u32> at_entry(i32 e) const { return scene_support::packets_at(ot_, e, 4096); }

    PacketTag* ot_ = nullptr;

private:
    scene_support::SavedView view_;
    std::vector<EffectInstance*> instances_;
};

inline u32 word_at(const void* packet, u32 offset) { return word_at(addr32(packet), offset); }
inline ScreenXY xy_at(u32 packet, u32 offset) { return ScreenXY::from_packed(word_at(packet, offset)); }
inline ScreenXY xy_at(const void* packet, u32 offset) { return xy_at(addr32(packet), offset); }

// The screen point and screen depth of a view point under the fixture's
// view.
struct Projected {
    ScreenXY xy;
    u16 z;
    bool failed;
};
inline Projected project(i32 x, i32 y, i32 z) {
    Matrix m = kIdentity;
    m.t[0] = x;
    m.t[1] = y;
    m.t[2] = z;
    set_rotation(&m);
    set_translation(&m);
    const ShortVector v{};
    Projected p{};
    i32 cue = 0;
    u32 flag = 0;
    project_vertex(&v, &p.xy, &cue, &flag);
    p.z = g_depth_queue.SZ3;
    p.failed = (flag & 0x80000000u) != 0;
    return p;
}

}  // namespace fx_test
