// Shared set-up of the model-rendering tests: low-arena memory, a plain
// projection (distance 256, no screen offset, camera 1000 units ahead) and a
// zeroed ordering table whose entries are easy to read back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/render/group_draw.h"
#include "game/render/model.h"
#include "game/render/model_draw.h"
#include "game/render/relight_handlers.h"
#include "host/arena.h"
#include "host/ptr32.h"
#include "tests/support/fixture_models.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/model_writer.h"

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

// A fixture model placed in the arena with object 0 built (copied layout).
struct BuiltModel {
    explicit BuiltModel(const std::vector<tools::ModelObjectDesc>& objects)
        : model(test_support::adopted_model(tools::write_model(objects))) {
        model_instance_build(&inst, model, 0);
    }
    ~BuiltModel() {
        model_instance_free(&inst);
        host::arena_free(model);
    }
    BuiltModel(const BuiltModel&) = delete;
    BuiltModel& operator=(const BuiltModel&) = delete;
    u32* group(u32 i) const { return from32<u32>(inst.packets[1 + i]); }
    // Slot s of group i and its packet of buffer b.
    u32* slot(u32 i, u32 s) const {
        u32* g = group(i);
        return g + 1 + s * form_slot_words(group_form(*g));
    }
    u32* packet(u32 i, u32 s, u32 b) const { return slot(i, s) + b * form_packet_words(group_form(*group(i))); }
    ModelObject* object() const { return model_object(model, 0); }
    ModelData* model;
    ModelInstance inst{};
};

// The packet words of a form's colours (written by re-lighting), and of its
// screen points, as the packet layouts place them.
inline std::vector<u32> colour_words(u32 form) {
    switch (form) {
        case kFormG3: return {1, 3, 5};
        case kFormG4: return {1, 3, 5, 7};
        case kFormGT3: return {1, 4, 7};
        case kFormGT4: return {1, 4, 7, 10};
        default: return {1};
    }
}

// The tables of an object drawing the indexed layout, with the live
// re-light kinds 0, 4, 6 and 10.
inline ModelDrawTables indexed_tables() {
    ModelDrawTables t{};
    IndexedGroupHandler* const by_form[8] = {group_draw_indexed_ft3, group_draw_indexed_ft4, group_draw_indexed_gt3,
                                             group_draw_indexed_gt4, group_draw_indexed_f3,  group_draw_indexed_f4,
                                             group_draw_indexed_g3,  group_draw_indexed_g4};
    for (u32 i = 0; i < 8; ++i) t.group[i] = by_form[i];
    t.relight[0] = model_relight_indexed_kind0;
    t.relight[4] = model_relight_indexed_kind4;
    t.relight[6] = model_relight_indexed_kind6;
    t.relight[10] = model_relight_indexed_kind10;
    for (u32 k = 16; k < 28; ++k) t.unlit[k - 16] = t.group[g_model_kind_forms[k]];
    return t;
}

// The light matrix, the light-colour matrix and the back colour (bytes, as
// set_back_color takes them).
inline void set_lights(const i16 (&light)[3][3], const i16 (&colour)[3][3], i32 r, i32 g, i32 b) {
    Matrix l{}, c{};
    std::memcpy(l.m, light, sizeof light);
    std::memcpy(c.m, colour, sizeof colour);
    set_light_matrix(&l);
    set_light_color_matrix(&c);
    set_back_color(r, g, b);
}

}  // namespace render_test
