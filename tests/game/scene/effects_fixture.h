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
#include "tests/support/listed_heap_fake.h"

namespace fx_test {

using test_support::g_alloc_failures;
using test_support::g_alloc_live;
using test_support::g_alloc_successes;

inline constexpr Matrix kIdentity{{{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}}, 0, {0, 0, 0}};

// A playfield position from view coordinates (geometry units).
inline LongVector at(i32 x, i32 y, i32 z) { return {x * 32, y * 32, z * 32}; }

// One linked packet: its entry and address.
struct Linked {
    i32 entry;
    u32 packet;
    bool operator==(const Linked&) const = default;
};

class FxTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_eye_ = g_eye_matrix;
        saved_world_eye_ = g_world_eye_matrix;
        saved_ot_ = g_current_ot;
        saved_buffer_ = g_packet_buffer_index;
        geometry_reset();
        set_projection_distance(176);
        g_eye_matrix = kIdentity;
        g_world_eye_matrix = kIdentity;
        ot_ = static_cast<PacketTag*>(host::arena_alloc(kSceneOtSize * sizeof(PacketTag)));
        clear_ordering_table_reversed(ot_, kSceneOtSize);
        g_current_ot = ot_;
        g_packet_buffer_index = 0;
        g_alloc_failures = 0;
        g_alloc_successes = 0;
    }
    void TearDown() override {
        for (EffectInstance* i : instances_) {
            i->term(i->work);
            mem_free(i->work);
            mem_free(i);
        }
        for (void* p : blocks_) host::arena_free(p);
        ot_forget_tables(ot_, kSceneOtSize * sizeof(PacketTag));
        host::arena_free(ot_);
        g_eye_matrix = saved_eye_;
        g_world_eye_matrix = saved_world_eye_;
        g_current_ot = saved_ot_;
        g_packet_buffer_index = saved_buffer_;
        g_alloc_failures = 0;
        g_alloc_successes = 0;
        geometry_reset();
    }

    // Zeroed low-arena memory that lives as long as the test.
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
    std::vector<Linked> linked() const {
        std::vector<Linked> out;
        for (i32 e = kSceneOtSize - 1; e >= 0; --e)
            for (u32 a = ot_[e]; !is_end_tag(a) && !ot_is_table_entry(a) && out.size() < 4096; a = *from32<u32>(a))
                out.push_back({e, a});
        return out;
    }
    // The packets linked at one entry, head first.
    std::vector<u32> at_entry(i32 e) const {
        std::vector<u32> out;
        for (const Linked& l : linked())
            if (l.entry == e) out.push_back(l.packet);
        return out;
    }

    PacketTag* ot_ = nullptr;

private:
    Matrix saved_eye_{}, saved_world_eye_{};
    PacketTag* saved_ot_ = nullptr;
    u32 saved_buffer_ = 0;
    std::vector<void*> blocks_;
    std::vector<EffectInstance*> instances_;
};

inline u32 word_at(u32 packet, u32 offset) {
    u32 w;
    std::memcpy(&w, from32<u8>(packet) + offset, 4);
    return w;
}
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
