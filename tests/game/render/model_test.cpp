// Model data, relocation, packet building and instances, over fixture models
// of every primitive kind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include "game/render/model.h"
#include "game/render/model_draw.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "host/debug.h"
#include "host/le_bytes.h"
#include "tests/game/render/render_fixture.h"
#include "tests/support/temp_cwd.h"
#include "tools/model_writer.h"
#include "tools/resource_writer.h"

using render_test::g_alloc_failures;
using render_test::Words;
using tools::ModelObjectDesc;
using tools::ModelPrimitiveDesc;

namespace {

// The packet form of each kind, and whether its packets take the record's
// colours: 'L' lit untextured (word 1 = w1), 'T' lit textured (code byte
// only), 'F' unlit one colour, 'V' unlit one colour per vertex, 'A' unlit
// one colour for all vertices.
struct KindExpect {
    u8 form;
    char colours;
};
constexpr KindExpect kExpect[28] = {
    {kFormF3, 'L'},  {kFormG3, 'L'},  {kFormG3, 'L'},  {kFormG3, 'L'},  {kFormFT3, 'T'}, {kFormGT3, 'T'},
    {kFormF4, 'L'},  {kFormG4, 'L'},  {kFormG4, 'L'},  {kFormG4, 'L'},  {kFormFT4, 'T'}, {kFormGT4, 'T'},
    {kFormG3, 'L'},  {kFormGT3, 'T'}, {kFormG4, 'L'},  {kFormGT4, 'T'}, {kFormF3, 'F'},  {kFormG3, 'V'},
    {kFormFT3, 'F'}, {kFormGT3, 'V'}, {kFormF4, 'F'},  {kFormG4, 'V'},  {kFormFT4, 'F'}, {kFormGT4, 'V'},
    {kFormG3, 'A'},  {kFormGT3, 'A'}, {kFormG4, 'A'},  {kFormGT4, 'A'},
};

using render_test::colour_words;

// Packet words of the uv words, by form.
std::vector<u32> uv_words(u32 form) {
    switch (form) {
        case kFormFT3: return {3, 5, 7};
        case kFormFT4: return {3, 5, 7, 9};
        case kFormGT3: return {3, 6, 9};
        case kFormGT4: return {3, 6, 9, 12};
        default: return {};
    }
}

std::vector<tools::ModelVector> numbered_vertices(int n) {
    std::vector<tools::ModelVector> v;
    for (int k = 0; k < n; ++k) v.push_back({i16(10 * k), i16(10 * k + 1), i16(-10 * k - 2), i16(k)});
    return v;
}

ShortVector as_short_vector(const tools::ModelVector& v) { return ShortVector{v.x, v.y, v.z, v.pad}; }

ModelPrimitiveDesc distinct_primitive(u8 kind) {
    ModelPrimitiveDesc p;
    p.kind = kind;
    p.code = u8(tools::model_kind_code(kind) | 0x02);  // semi-transparent, to tell it from the default
    p.v[0] = u8(kind % 5 + 1);
    p.v[1] = u8(kind % 7 + 8);
    p.v[2] = u8(kind % 3 + 16);
    p.v[3] = u8(kind % 4 + 20);
    for (int i = 0; i < 4; ++i) p.colour[i] = 0x010203u * u32(i + 1) + u32(kind) * 0x100000u;
    p.uv_clut = 0x7C001020u + kind;
    p.uv_page = 0x00293040u + kind;
    p.uv_rest = 0x70605040u + kind;
    return p;
}

ModelObjectDesc all_kinds_object() {
    ModelObjectDesc o;
    o.vertices = numbered_vertices(24);
    o.normals = {{0, 0, -4096, 0}};
    for (u8 k = 0; k < 28; ++k) o.primitives.push_back(distinct_primitive(k));
    return o;
}

struct PlacedModel {
    explicit PlacedModel(const std::vector<ModelObjectDesc>& objects)
        : model(test_support::adopted_model(tools::write_model(objects))) {}
    ~PlacedModel() { host::arena_free(model); }
    ModelData* model;
};

constexpr i32 kFixtureFile = 68;  // r1/zz1.bin

// The model loaded as a resource file, as the game loads its models: the
// check holds it to the file, at its first use.
struct LoadedModel {
    explicit LoadedModel(const std::vector<u8>& bytes) {
        EXPECT_TRUE(tools::write_data_file(cwd.path(), g_resource_files[kFixtureFile].name.get(), bytes));
        model = reinterpret_cast<ModelData*>(resource_load(kFixtureFile));
    }
    ~LoadedModel() {
        mem_free(model);
        g_resource_files[kFixtureFile].data = nullptr;
    }
    test_support::TempCwd cwd;
    ModelData* model = nullptr;
};

u32* group_of(const ModelInstance& inst, u32 i) { return from32<u32>(inst.packets[1 + i]); }

TEST(ModelBuild, EveryKindRoundTrip) {
    PlacedModel m({all_kinds_object()});
    const std::vector<tools::ModelVector> vertices = numbered_vertices(24);
    ModelInstance inst{};
    ASSERT_EQ(model_instance_build(&inst, m.model, 0), 1);
    ASSERT_EQ(inst.packets[0], 28u);  // each kind its own run
    ModelObject* obj = model_object(m.model, 0);
    EXPECT_EQ(inst.object.get(), obj);
    EXPECT_EQ(obj->group_count, 28);

    u32 words = 0;
    for (u8 k = 0; k < 28; ++k) {
        SCOPED_TRACE(int(k));
        const ModelPrimitiveDesc p = distinct_primitive(k);
        const u32 form = kExpect[k].form;
        u32* group = group_of(inst, k);
        EXPECT_EQ(*group, 1u | form << 16);
        // Groups lie back to back: header + one slot each.
        EXPECT_EQ(group, inst.packets.get() + 1 + 28 + words);
        words += 1 + form_slot_words(form);

        const u32 pw = form_packet_words(form);
        for (u32 b = 0; b < 2; ++b) {
            const u32* packet = group + 1 + b * pw;
            EXPECT_EQ(packet[0], u32(kFormPacketLength[form]) << 24);
            const std::vector<u32> cw = colour_words(form);
            for (u32 j = 0; j < cw.size(); ++j) {
                const u32 rgb = p.colour[j] & 0xFFFFFF;
                const u32 word = packet[cw[j]];
                switch (kExpect[k].colours) {
                    case 'L': EXPECT_EQ(word, j == 0 ? (rgb | u32(p.code) << 24) : 0u); break;
                    case 'T': EXPECT_EQ(word, j == 0 ? u32(p.code) << 24 : 0u); break;
                    case 'F': EXPECT_EQ(word, rgb | u32(p.code) << 24); break;
                    case 'V': EXPECT_EQ(word & 0xFFFFFF, rgb); break;
                    case 'A': EXPECT_EQ(word, (p.colour[0] & 0xFFFFFF) | u32(p.code) << 24); break;
                }
            }
            EXPECT_EQ(packet[1] >> 24, p.code) << "code byte";
            const std::vector<u32> uw = uv_words(form);
            if (!uw.empty()) {
                EXPECT_EQ(packet[uw[0]], p.uv_clut);
                EXPECT_EQ(packet[uw[1]], p.uv_page);
                EXPECT_EQ(packet[uw[2]] & 0xFFFF, p.uv_rest & 0xFFFF);
                if (uw.size() == 4) {
                    EXPECT_EQ(packet[uw[3]], p.uv_rest >> 16);
                }
            }
        }
        const ShortVector* copies = reinterpret_cast<const ShortVector*>(group + 1 + 2 * pw);
        for (u32 j = 0; j < form_vertex_count(form); ++j) EXPECT_EQ(copies[j], as_short_vector(vertices[p.v[j]])) << "vertex " << j;
    }
    EXPECT_EQ(i32(1 + 28 + words), model_buffer_words(m.model, 0));
    EXPECT_EQ(obj->packet_words + 28u, words);
    model_instance_free(&inst);
    EXPECT_FALSE(inst.packets);
    EXPECT_EQ(inst.object.get(), obj);  // the object pointer stays
    model_instance_free(&inst);         // nothing on a freed instance
}

TEST(ModelBuild, GroupsSplitOnCodeAndKindAndCount) {
    ModelObjectDesc o;
    o.vertices = numbered_vertices(4);
    for (int i = 0; i < 5; ++i) o.primitives.push_back(ModelPrimitiveDesc{});  // kind 16
    ModelPrimitiveDesc semi;
    semi.code = 0x22;
    o.primitives.push_back(semi);  // same kind, other code: a new group
    o.primitives.push_back(semi);
    PlacedModel m({o});
    ModelObject* obj = model_object(m.model, 0);
    EXPECT_EQ(obj->group_count, 2);
    ModelInstance inst{};
    ASSERT_EQ(model_instance_build(&inst, m.model, 0), 1);
    EXPECT_EQ(inst.packets[0], 2u);
    EXPECT_EQ(inst.packets[1], inst.packets.addr + 3 * 4);
    EXPECT_EQ(*group_of(inst, 0), 5u | 4u << 16);
    EXPECT_EQ(*group_of(inst, 1), 2u | 4u << 16);
    EXPECT_EQ(group_of(inst, 1), group_of(inst, 0) + 1 + 5 * 16);
    model_instance_free(&inst);

    // A primitive count that ends inside a run ends the group there.
    obj->primitive_count = 3;
    obj->group_count = 1;
    ASSERT_EQ(model_instance_build(&inst, m.model, 0), 1);
    EXPECT_EQ(inst.packets[0], 1u);
    EXPECT_EQ(*group_of(inst, 0), 3u | 4u << 16);
    model_instance_free(&inst);
}

TEST(ModelBuild, RelocatesOnceAndChainsInCallerMemory) {
    ModelObjectDesc a;
    a.vertices = numbered_vertices(4);
    a.primitives = {ModelPrimitiveDesc{}, ModelPrimitiveDesc{}};
    ModelObjectDesc b = a;
    b.primitives[1].kind = 20;
    LoadedModel m(tools::write_model({a, b}));
    const u32 stored = model_object(m.model, 1)->vertices.addr;
    EXPECT_EQ(m.model->relocated, 0);

    const i32 w0 = model_buffer_words(m.model, 0);
    const i32 w1 = model_buffer_words(m.model, 1);
    EXPECT_EQ(m.model->relocated, 1);
    EXPECT_EQ(w0, 2 * 16 + 2 * 1 + 1);
    EXPECT_EQ(w1, 16 + 20 + 2 * 2 + 1);
    const u32 relocated = model_object(m.model, 1)->vertices.addr;
    EXPECT_EQ(relocated, addr32(m.model) + 4 + stored);

    Words mem(u32(w0 + w1) + 1);
    mem.p[w0 + w1] = 0xDEADBEEF;
    ModelInstance inst[2]{};
    u32* end0 = model_instance_build_into(&inst[0], m.model, mem.p, 0);
    EXPECT_EQ(end0, mem.p + w0);
    u32* end1 = model_instance_build_into(&inst[1], m.model, end0, 1);
    EXPECT_EQ(end1, mem.p + w0 + w1);
    EXPECT_EQ(mem.p[w0 + w1], 0xDEADBEEFu);
    EXPECT_EQ(model_object(m.model, 1)->vertices.addr, relocated);  // not added twice
    EXPECT_EQ(inst[1].object_index, 1);
    const ShortVector* copies = reinterpret_cast<const ShortVector*>(group_of(inst[1], 0) + 1 + 10);
    EXPECT_EQ(copies[2], (ShortVector{20, 21, -22, 2}));
}

TEST(ModelBuild, BufferWordsOfAThreeGroupObject) {
    // An object of 60 packet words (more than its three slots take) in 3
    // groups needs 60 + 6 + 1 words.
    ModelObjectDesc o;
    o.vertices = numbered_vertices(4);
    for (u8 kind : {16, 20, 24}) o.primitives.push_back({.kind = kind});
    std::vector<u8> bytes = tools::write_model({o});
    host::store_le16(bytes, tools::model_layout::kHeaderBytes + tools::model_layout::kPacketWordsAt, 60);
    ModelData* model = test_support::adopted_model(bytes);
    EXPECT_EQ(model_buffer_words(model, 0), 67);
    EXPECT_EQ(model_buffer_words(model, 1), 1) << "no such object";
    host::arena_free(model);
}

TEST(ModelInstances, PhasesInTurnAndFlagsAtBuild) {
    ModelObjectDesc o;
    o.vertices = numbered_vertices(4);
    o.primitives = {ModelPrimitiveDesc{}};
    PlacedModel m({o});
    g_instance_phase_counter = 0;
    const u8 expected[5] = {1, 2, 3, 0, 1};
    for (u8 phase : expected) {
        ModelInstance inst{};
        inst.fog_state = 1;
        inst.layout = 1;
        model_instance_build(&inst, m.model, 0);
        EXPECT_EQ(inst.refresh_flags, u8(1 << phase | 0x80));
        EXPECT_EQ(inst.fog_state, 0);
        EXPECT_EQ(inst.layout, 0);
        model_instance_free(&inst);
    }
}

TEST(ModelInstances, AllocationFailureLeavesTheUnbuiltTriple) {
    ModelObjectDesc o;
    o.vertices = numbered_vertices(4);
    o.primitives = {ModelPrimitiveDesc{}};
    PlacedModel m({o, o, o});
    ModelInstance inst[3]{};
    g_alloc_failures = 1;
    EXPECT_EQ(model_instance_build(&inst[0], m.model, 2), 0);
    EXPECT_EQ(inst[0].object.addr, addr32(m.model));
    EXPECT_FALSE(inst[0].packets);
    EXPECT_EQ(inst[0].object_index, 2);

    // build_all goes on after a failure and reports it.
    g_alloc_failures = 1;
    EXPECT_EQ(model_build_all(inst, m.model), 0);
    EXPECT_FALSE(inst[0].packets);
    EXPECT_TRUE(inst[1].packets);
    EXPECT_TRUE(inst[2].packets);
    EXPECT_EQ(model_build_all(inst, m.model), 1);
    model_instances_free(inst, 3);
    for (const ModelInstance& i : inst) EXPECT_FALSE(i.packets);

    // A model without objects builds nothing and succeeds.
    Words empty(2);
    ModelInstance untouched{};
    untouched.refresh_flags = 0x55;
    EXPECT_EQ(model_build_all(&untouched, reinterpret_cast<ModelData*>(empty.p)), 1);
    EXPECT_EQ(untouched.refresh_flags, 0x55);

    // A model whose file is missing (no data behind the entry) is never
    // built, and a draw that retries the build draws nothing.
    ModelInstance missing{};
    EXPECT_EQ(model_instance_build(&missing, nullptr, 0), 0);
    EXPECT_FALSE(missing.packets);
    EXPECT_EQ(model_instance_build_lazy(&missing, nullptr, 0), 0);
    EXPECT_FALSE(model_data_relocate(nullptr));
    EXPECT_EQ(model_build_all(&missing, nullptr), 0);
}

TEST(ModelBuild, CountsChangedAfterTheCheckNeverWritePastTheBuffer) {
    // More runs than the stored group count, and more primitives than the
    // stored packet words hold: the build stops at the buffer's end.
    ModelObjectDesc o;
    o.vertices = numbered_vertices(4);
    ModelPrimitiveDesc f4;
    f4.kind = 20;
    o.primitives = {ModelPrimitiveDesc{}, f4, ModelPrimitiveDesc{}, f4};
    PlacedModel m({o});
    ASSERT_TRUE(model_data_relocate(m.model));
    ModelObject* obj = model_object(m.model, 0);
    for (auto [groups, packet_words] : {std::pair{2, 36}, std::pair{4, 30}}) {
        obj->group_count = u16(groups);
        obj->packet_words = u16(packet_words);
        const i32 w = model_buffer_words(m.model, 0);
        Words mem(u32(w) + 4);
        for (u32 i = 0; i < 4; ++i) mem.p[w + i] = 0xCAFEF00D;
        ModelInstance inst{};
        u32* end = model_instance_build_into(&inst, m.model, mem.p, 0);
        EXPECT_LE(end, mem.p + w);
        for (u32 i = 0; i < 4; ++i) EXPECT_EQ(mem.p[w + i], 0xCAFEF00Du);
        EXPECT_LE(mem.p[0], u32(groups));
    }
}

// ---- The check before relocation -------------------------------------------

// A model file: one object of a facing triangle (kind 16) and a lit one
// (kind 0) over four vertices and one normal.
ModelObjectDesc sound_object() {
    ModelObjectDesc o;
    o.vertices = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, 0, 0}, {400, 400, 0, 0}};
    o.normals = {{0, 0, -4096, 0}};
    ModelPrimitiveDesc lit;
    lit.kind = 0;
    o.primitives = {ModelPrimitiveDesc{}, lit};
    return o;
}

TEST(ModelCheck, DamagedModelsAreRefusedAndNeverBuilt) {
    using Bytes = std::vector<u8>;
    constexpr u32 kObject = 4;  // the object entry
    auto with = [](std::function<void(ModelObjectDesc&)> change) {
        ModelObjectDesc o = sound_object();
        change(o);
        return tools::write_model({o});
    };
    auto patched = [](u32 at, u32 value, bool word = false) {
        Bytes b = tools::write_model({sound_object()});
        if (word)
            host::store_le32(b, at, value);
        else
            host::store_le16(b, at, value);
        return b;
    };
    // The stored relocated byte says nothing: the model is checked and
    // relocated all the same.
    auto stored_flag = [](Bytes b, u8 flag) {
        b[1] = flag;
        return b;
    };
    const u32 records = host::load_le32(tools::write_model({sound_object()}).data() + kObject + 20) + 4;
    struct Case {
        const char* name;
        Bytes bytes;
        bool refused;
    };
    const Case cases[] = {
        {"sound", tools::write_model({sound_object()}), false},
        {"sound, stored as relocated", stored_flag(tools::write_model({sound_object()}), 1), false},
        {"sound, stored flag 3", stored_flag(tools::write_model({sound_object()}), 3), false},
        {"sound, stored flag 255", stored_flag(tools::write_model({sound_object()}), 255), false},
        {"damaged, stored as relocated", stored_flag(patched(kObject + 20, 0x10000, true), 1), true},
        // Found by fuzzing the model reader: stored as relocated, 13,312
        // objects in 29 bytes; its raw offsets were once taken as addresses.
        {"fuzzed, stored as relocated",
         {0x00, 0x01, 0x00, 0x34, 0x00, 0x00, 0x00, 0x28, 0x00, 0x01, 0x00, 0x20, 0x03, 0x30, 0x02,
          0x18, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x4A, 0x01, 0x8C},
         true},
        {"kind 28", with([](ModelObjectDesc& o) { o.primitives[1].kind = 28; }), true},
        {"vertex index beyond its table", with([](ModelObjectDesc& o) { o.primitives[0].v[2] = 4; }), true},
        {"normal index beyond its table", with([](ModelObjectDesc& o) { o.primitives[1].n[0] = 1; }), true},
        {"primitive count past its end", patched(kObject + 4, 3), true},
        {"group count not its runs", patched(kObject + 6, 1), true},
        {"packet words too few", patched(kObject + 8, 31), true},
        {"indexed packet words too few", patched(kObject + 10, 23), true},
        {"vertex block past its end", patched(kObject + 0, 4000), true},
        {"records past its end", patched(kObject + 20, 0x10000, true), true},
        {"records off a word boundary", patched(kObject + 20, records - 4 + 2, true), true},
        {"record length not its kind's", patched(records + 1, 4), true},
        {"object table past its end", patched(2, 300), true},
        // Relocation rewrites the table: nothing may read it.
        {"vertex block over the object table", patched(kObject + 12, 0, true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data_file_errors_forget();
        host::notice_once_reset();  // told anew, as in a run of its own
        host::DebugCapture debug;
        LoadedModel m(c.bytes);
        ASSERT_NE(m.model, nullptr);
        const u32 stored = model_object(m.model, 0)->vertices.addr;
        ModelInstance inst{};
        EXPECT_EQ(model_instance_build(&inst, m.model, 0), c.refused ? 0 : 1);
        EXPECT_EQ(debug.count("MODEL DATA ERROR FILE: R1/ZZ1.BIN"), c.refused ? 1 : 0) << debug.text();
        if (!c.refused) {
            EXPECT_EQ(model_object(m.model, 0)->vertices.addr, addr32(m.model) + 4 + stored);
            EXPECT_EQ(m.model->relocated, kModelRelocated);
            model_instance_free(&inst);
            continue;
        }
        EXPECT_FALSE(inst.packets);
        EXPECT_EQ(model_object(m.model, 0)->vertices.addr, stored) << "offsets left as stored";
        EXPECT_EQ(model_buffer_words(m.model, 0), 1);
        // Drawing never builds it or links anything; caller memory gets an
        // empty buffer.
        Words ot(4096);
        g_current_ot = reinterpret_cast<PacketTag*>(ot.p);
        EXPECT_EQ(model_draw(&inst), 0);
        Words memory(4);
        memory.p[0] = 0xFFFF;
        EXPECT_EQ(model_instance_build_into(&inst, m.model, memory.p, 0), memory.p + 1);
        EXPECT_EQ(memory.p[0], 0u);
        EXPECT_EQ(model_draw(&inst), 1);
        for (u32 e = 0; e < 4096; ++e) EXPECT_EQ(ot.p[e], 0u);
        g_current_ot = nullptr;
        EXPECT_EQ(debug.count("MODEL DATA ERROR"), 1) << "reported once";
    }
}

// The same file loaded anew where it lay is a new model: checked and
// relocated again from its stored offsets, never taken as relocated.
TEST(ModelCheck, AFileLoadedAnewIsRelocatedAnew) {
    const std::vector<u8> bytes = tools::write_model({sound_object()});
    LoadedModel m(bytes);
    const u32 stored = model_object(m.model, 0)->vertices.addr;
    ASSERT_TRUE(model_data_relocate(m.model));
    std::memcpy(m.model, bytes.data(), bytes.size());
    resource_file_set_loaded(kFixtureFile, reinterpret_cast<u32*>(m.model), u32(bytes.size()));
    ASSERT_TRUE(model_data_relocate(m.model));
    EXPECT_EQ(model_object(m.model, 0)->vertices.addr, addr32(m.model) + 4 + stored);
    EXPECT_TRUE(model_data_relocate(m.model));
    EXPECT_EQ(model_object(m.model, 0)->vertices.addr, addr32(m.model) + 4 + stored) << "not added twice";
}

// A model in no loaded file has no end to be held to: refused. A model its
// owner keeps in memory of its own is checked over the bytes the owner
// gives, and a refusal names the file it came from.
TEST(ModelCheck, ModelsOutsideLoadedFiles) {
    constexpr i32 kSource = 10;  // com/delpl.bin
    const std::vector<u8> bytes = tools::write_model({sound_object()});
    host::DebugCapture debug;
    auto* loose = tools::place_model<ModelData>(bytes);
    const u32 stored = model_object(loose, 0)->vertices.addr;
    EXPECT_FALSE(model_data_relocate(loose));
    EXPECT_EQ(debug.count("MODEL DATA ERROR FILE: (NONE)"), 1) << debug.text();
    EXPECT_EQ(model_object(loose, 0)->vertices.addr, stored);

    auto* kept = tools::place_model<ModelData>(bytes);
    EXPECT_FALSE(model_data_adopt(kept, u32(bytes.size()) - 4, kSource)) << "cut short";
    EXPECT_EQ(debug.count("MODEL DATA ERROR FILE: COM/DELPL.BIN"), 1) << debug.text();
    EXPECT_FALSE(model_data_relocate(kept));
    EXPECT_TRUE(model_data_adopt(kept, u32(bytes.size()), kSource));
    EXPECT_TRUE(model_data_relocate(kept));
    EXPECT_EQ(model_object(kept, 0)->vertices.addr, addr32(kept) + 4 + stored) << "relocated once";
    // A kept model of no objects is accepted; asked for an object, it is
    // refused naming the file it came from.
    auto* none = tools::place_model<ModelData>(std::vector<u8>(4, 0));
    EXPECT_TRUE(model_data_adopt(none, 4, 60));
    EXPECT_FALSE(model_object_ready(none, 0));
    EXPECT_EQ(debug.count("MODEL DATA ERROR FILE: PS/SELECT.BIN"), 1) << debug.text();
    EXPECT_EQ(debug.count("MODEL DATA ERROR"), 3) << "each file once";
    host::arena_free(loose);
    host::arena_free(kept);
    host::arena_free(none);
}

TEST(ModelData, RecordSizesMatchTheWriter) {
    for (u8 k = 0; k < 28; ++k)
        EXPECT_EQ(tools::encode_model_primitive(distinct_primitive(k)).size() * 4, g_model_record_sizes[k]) << int(k);
}

}  // namespace
