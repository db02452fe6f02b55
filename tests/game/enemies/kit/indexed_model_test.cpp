// The indexed builder of the stage-13 and stage-19 objects: groups, slots and
// vertex offsets of a hand-made model, and the build that fails for memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/enemies/kit/indexed_model.h"
#include "game/render/model_draw.h"
#include "host/arena.h"
#include "tests/game/render/render_fixture.h"
#include "tests/support/fixture_models.h"
#include "tests/support/kind_harness.h"
#include "tests/support/listed_heap_fake.h"
#include "tools/model_writer.h"

namespace {

using tools::ModelObjectDesc;
using tools::ModelPrimitiveDesc;

// Takes three or four corners. The colour table, page and remaining texture words are the same for
// every primitive, so the groups differ only in kind and vertex indices.
ModelPrimitiveDesc primitive(u8 kind, std::initializer_list<u8> v) {
    ModelPrimitiveDesc p;
    p.kind = kind;
    u8 i = 0;
    for (u8 x : v) p.v[i++] = x;
    p.uv_clut = 0x7C001020u;
    p.uv_page = 0x00293040u;
    p.uv_rest = 0x70605040u;
    return p;
}

// Kinds 0, 10, 10, 11 over six vertices.
ModelObjectDesc hand_made() {
    // The object has one normal and six vertices, each with its own x (0 to 500), so a mix-up of
    // vertices would show. The two kind 10 primitives stand side by side and share a group, which
    // makes three groups out of four primitives.
    ModelObjectDesc o;
    for (i16 i = 0; i < 6; ++i) o.vertices.push_back({i16(i * 100), i16(-i * 50), 1000, 0});
    o.normals = {{0, 0, -4096, 0}};
    o.primitives = {primitive(0, {5, 3, 1}), primitive(10, {2, 4, 0, 5}), primitive(10, {1, 0, 3, 2}),
                    primitive(11, {4, 5, 2, 3})};
    return o;
}

class IndexedModel : public test_support::KindHarness {};

// Walks the built buffer by hand. Word 0 holds the group count and the next words hold the 32-bit
// address of each group. A group is a header word (form in bits 16 to 23, slot count in the low
// 16) with its slots straight after it.
TEST_F(IndexedModel, GroupsSlotsAndVertexOffsets) {
    const ModelObjectDesc desc = hand_made();
    ModelData* model = test_support::adopted_model(tools::write_model({desc}));
    ModelInstance inst{};
    ASSERT_EQ(indexed_model_build(&inst, model, 0), 1);
    EXPECT_EQ(inst.layout, 1);
    EXPECT_EQ(inst.fog_state, 0);
    EXPECT_EQ(inst.object.get(), model_object(model, 0));
    const u32* buffer = inst.packets.get();
    ASSERT_EQ(buffer[0], 3u);
    struct Group {
        u32 form, count, slot_bytes;
    };
    // A slot is two packets of equal size and then 8 bytes of vertex offsets. Form 12 takes 2 x 5
    // words + 8 = 48 bytes, form 9 takes 2 x 10 words + 8 = 88, and form 11 takes 2 x 13 words + 8
    // = 112.
    const Group groups[3] = {{12, 1, 48}, {9, 2, 88}, {11, 1, 112}};
    // Runs on across the groups, because the slots keep the order of the object's primitives.
    u32 prim = 0;
    for (u32 g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        const u32* header = from32<u32>(buffer[1 + g]);
        EXPECT_EQ(*header >> 16 & 0xFF, groups[g].form);
        EXPECT_EQ(*header & 0xFFFF, groups[g].count);
        const u8* slot = reinterpret_cast<const u8*>(header + 1);
        for (u32 i = 0; i < groups[g].count; ++i, ++prim, slot += groups[g].slot_bytes) {
            const u16* offsets = reinterpret_cast<const u16*>(slot + groups[g].slot_bytes - 8);
            const u32 corners = desc.primitives[prim].kind == 0 ? 3 : 4;
            // An offset is in bytes, at 8 to a vertex: the triangle's corners 5, 3, 1 become 40,
            // 24, 8. A triangle's fourth offset is not checked.
            for (u32 c = 0; c < corners; ++c) EXPECT_EQ(offsets[c], desc.primitives[prim].v[c] * 8) << prim << " " << c;
            const u32 packet_words = (groups[g].slot_bytes - 8) / 8;
            // The tag's top byte counts the words after the tag itself, so a 5-word packet carries
            // 4.
            EXPECT_EQ(reinterpret_cast<const u32*>(slot)[0] >> 24, packet_words - 1) << "tag of packet 0";
        }
        // The next group starts where this one's slots end.
        if (g < 2) {
            // The groups are packed without gaps. The last one is left out because the buffer
            // lists no group after it.
            EXPECT_EQ(addr32(slot), buffer[2 + g]);
        }
    }
    model_instance_free(&inst);
    host::arena_free(model);
}

// A build that runs out of memory must leave enough behind for a later draw to repeat it without
// the caller's help.
TEST_F(IndexedModel, FailedAllocationLeavesItUnbuiltAndEveryDrawRetries) {
    const ModelObjectDesc desc = hand_made();
    ModelData* model = test_support::adopted_model(tools::write_model({desc}));
    ModelInstance inst{};
    // Arms one failure only: the first allocation from here on fails and later ones succeed, so it
    // has to be armed again before the draw below.
    fail_allocation(1);
    EXPECT_EQ(indexed_model_build(&inst, model, 0), 0);
    // Unbuilt, the object field holds the model's own address and not that of the object within
    // it. With the object index, that is what the retry builds from. A null packets pointer marks
    // the instance as unbuilt.
    EXPECT_EQ(inst.object.addr, addr32(model));
    EXPECT_EQ(inst.packets.get(), nullptr);
    EXPECT_EQ(inst.object_index, 0);
    EXPECT_EQ(inst.layout, 1);

    const ModelDrawTables t = render_test::indexed_tables();
    // Two words to a vector: 12 for the six vertices and 2 for the single normal.
    render_test::Words vertices(u32(desc.vertices.size()) * 2), normals(2);
    std::memcpy(vertices.p, model_object(model, 0)->vertices.get(), desc.vertices.size() * 8);
    fail_allocation(1);
    EXPECT_EQ(model_draw_indexed(&inst, t, reinterpret_cast<ShortVector*>(vertices.p),
                                 reinterpret_cast<ShortVector*>(normals.p)),
              0);
    EXPECT_EQ(inst.packets.get(), nullptr) << "still short: nothing drawn";
    // Nothing is armed this time, so the same call with the same arguments gets its memory.
    model_draw_indexed(&inst, t, reinterpret_cast<ShortVector*>(vertices.p), reinterpret_cast<ShortVector*>(normals.p));
    EXPECT_NE(inst.packets.get(), nullptr) << "the next draw builds it";
    model_instance_free(&inst);
    host::arena_free(model);
}

}  // namespace

// A morph table read by row: each row's runs where its delta index puts
// them; a row the file stops short of, or a run that leaves the object's
// blocks, is refused.
TEST_F(IndexedModel, MorphTableRowsAndTheirLimits) {
    const ModelObjectDesc o = hand_made();
    auto* model = test_support::adopted_model(tools::write_model({o}));
    ASSERT_TRUE(model_data_relocate(model));
    // The object's header starts 4 bytes into the model. Its vertex and normal pointers are
    // followed below, so the relocation has to come first.
    const ModelObject& object = *reinterpret_cast<ModelObject*>(reinterpret_cast<u8*>(model) + 4);
    // Row 0 moves vertices 1 and 2 and normal 0, and row 1 moves vertex 4 and no normal. Row 2
    // would move vertices 5 and 6 of an object whose last vertex is 5.
    std::vector<tools::MorphPartDesc> parts(3);
    parts[0] = {.first_vertex = 1, .vertex_deltas = {{10, 0, 0, 0}, {20, 0, 0, 0}}, .first_normal = 0,
                .normal_deltas = {{0, 0, 5, 0}}};
    parts[1] = {.first_vertex = 4, .vertex_deltas = {{30, 0, 0, 0}}, .first_normal = 0, .normal_deltas = {}};
    parts[2] = {.first_vertex = 5, .vertex_deltas = {{1, 0, 0, 0}, {2, 0, 0, 0}}, .first_normal = 0,
                .normal_deltas = {}};  // runs past vertex 5
    const std::vector<u8> table = tools::write_morph_table(parts, tools::MorphRowOrder::CountThenFirst);
    std::vector<u8> file = table;  // the table at entry 10
    // The 44 zero bytes in front put the table at 4 + 4 x 10, where entry 10 is looked for.
    file.insert(file.begin(), 4 + 4 * 10, u8(0));
    file_bytes(200, file);

    MorphTable t{};
    ASSERT_TRUE(morph_table_read(200, 10, object, &t, 0));
    EXPECT_EQ(t.vertices.count, 2);
    EXPECT_EQ(t.vertices.first, 1);
    EXPECT_EQ(t.vertices.vectors[1].x, 20);
    EXPECT_EQ(t.normals.count, 1);
    EXPECT_EQ(t.normals.vectors[0].z, 5);
    {
        // Blended at half weight: the object's own vertices and normals, each
        // run's deltas halved onto its place; the table left as it is.
        std::vector<ShortVector> v(object.vertex_count), n(object.normal_count);
        // 4096 is full weight, so 2048 halves the deltas: 10 becomes 5 and 20 becomes 10, while 5
        // becomes 2 because the fraction is dropped. Vertex 0 lies before the run and keeps its
        // base place.
        morph_blend(v.data(), n.data(), object, t, 2048);
        const ShortVector* base = object.vertices.get();
        EXPECT_EQ(v[0].x, base[0].x);
        EXPECT_EQ(v[1].x, base[1].x + 5);
        EXPECT_EQ(v[2].x, base[2].x + 10);
        EXPECT_EQ(n[0].z, object.normals.get()[0].z + 2);
        EXPECT_EQ(t.normals.vectors[0].z, 5);
    }
    ASSERT_TRUE(morph_table_read(200, 10, object, &t, 1));
    EXPECT_EQ(t.vertices.first, 4);
    EXPECT_EQ(t.vertices.vectors[0].x, 30);
    EXPECT_EQ(t.normals.count, 0);
    EXPECT_FALSE(morph_table_read(200, 10, object, &t, 2));
    EXPECT_FALSE(morph_table_read(200, 10, object, &t, 1000));  // past the file's end
    // 72 bytes in all. Row 0 can still be read, but its deltas are gone, and row 1 is cut off as
    // well.
    file.resize(4 + 4 * 10 + 12 + 16);                          // the head and row 0, no deltas
    file_bytes(200, file);
    EXPECT_FALSE(morph_table_read(200, 10, object, &t, 0));
    EXPECT_FALSE(morph_table_read(200, 10, object, &t, 1));
    // A whole shape must hold every vertex and normal of the object.
    for (const u32 short_by : {0u, 1u}) {
        tools::MorphPartDesc whole{.first_vertex = 0, .vertex_deltas = {}, .first_normal = 0, .normal_deltas = {}};
        // The first pass gives all six vertices and is accepted. The second gives five and is
        // refused, although its normals are complete.
        whole.vertex_deltas.assign(object.vertex_count - short_by, {7, 0, 0, 0});
        whole.normal_deltas.assign(object.normal_count, {0, 9, 0, 0});
        std::vector<u8> shape = tools::write_morph_table({whole}, tools::MorphRowOrder::CountThenFirst);
        shape.insert(shape.begin(), 4 + 4 * 10, u8(0));
        file_bytes(200, shape);
        MorphTable s{};
        EXPECT_EQ(morph_shape_read(200, 10, object, &s), short_by == 0) << short_by;
        if (short_by == 0) {
            EXPECT_EQ(s.vertices.count, object.vertex_count);
            EXPECT_EQ(s.vertices.vectors[0].x, 7);
            EXPECT_EQ(s.vertices.vectors[object.vertex_count - 1].x, 7);
            EXPECT_EQ(s.normals.vectors[0].y, 9);
        }
    }
    file_bytes(200, std::vector<u8>(8, 0));  // too short for the entry's head
    MorphTable none{};
    EXPECT_FALSE(morph_shape_read(200, 10, object, &none));
    // Entry 0 starts at byte 4, which leaves 4 bytes for a head of 12.
    EXPECT_FALSE(morph_shape_read(200, 0, object, &none));
    // The two buffer pairs: when either allocation fails neither is kept.
    const int before = test_support::g_alloc_live;
    // With the second allocation failing, the first has already succeeded and must be given back.
    // The live count shows that, and the null pointers show that no stale address stays with the
    // caller.
    for (u32 failing : {1u, 2u}) {
        Ptr32<ShortVector> vertices[2], normals[2];
        fail_allocation(failing);
        EXPECT_FALSE(morph_pairs_alloc(vertices, normals, object)) << failing;
        for (u32 b = 0; b < 2; ++b) EXPECT_EQ(vertices[b].get(), nullptr) << failing;
        EXPECT_EQ(test_support::g_alloc_live, before) << failing;
    }
    host::arena_free(model);
}
