// The re-light and fog handlers of every kind, and the indexed renderer's
// walks, over fixture models with known lights and fog.
#include <gtest/gtest.h>

#include <cstring>
#include "game/render/fog.h"
#include "game/render/fog_handlers.h"
#include "game/render/group_draw.h"
#include "game/render/model_draw.h"
#include "game/render/relight_handlers.h"
#include "game/runtime/display.h"
#include "tests/game/render/render_fixture.h"
#include "tests/support/fixture_models.h"

using render_test::BuiltModel;
using render_test::colour_words;
using render_test::load_view;
using render_test::set_lights;
using render_test::Words;
using tools::ModelObjectDesc;
using tools::ModelPrimitiveDesc;

namespace {

// A facing quad at depth 1000 (its first three points a facing triangle).
const std::vector<tools::ModelVector> kQuad = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, 0, 0}, {400, 400, 0, 0}};
const std::vector<tools::ModelVector> kNormals = {
    {0, 0, -4096, 0}, {2365, 2365, -2365, 0}, {-4096, 0, 0, 0}, {0, -2896, -2896, 0}};

// Where a lit kind's colours come from: 'F' w1 for every colour word, 'V'
// w(1 + v), 'G' grey 128 under the record's code; and its normals: '1' one
// for the primitive, 'V' one per vertex.
struct LitKind {
    char colours, normals;
};
constexpr LitKind kLitKinds[16] = {
    {'F', '1'}, {'V', '1'}, {'F', 'V'}, {'V', 'V'}, {'G', '1'}, {'G', 'V'}, {'F', '1'}, {'V', '1'},
    {'F', 'V'}, {'V', 'V'}, {'G', '1'}, {'G', 'V'}, {'F', '1'}, {'G', '1'}, {'F', '1'}, {'G', '1'},
};

ModelPrimitiveDesc primitive(u8 kind, u32 c0 = 0x2040C8, u32 c1 = 0x80FF10, u32 c2 = 0x3070A0, u32 c3 = 0xC0C0C0) {
    ModelPrimitiveDesc p;
    p.kind = kind;
    for (u8 i = 0; i < 4; ++i) p.v[i] = i, p.n[i] = i;
    p.colour[0] = c0, p.colour[1] = c1, p.colour[2] = c2, p.colour[3] = c3;
    p.uv_clut = 0x7C001020u;
    p.uv_page = 0x00293040u;
    p.uv_rest = 0x70605040u;
    return p;
}

ModelObjectDesc object_of(std::vector<ModelPrimitiveDesc> primitives, std::vector<tools::ModelVector> v = kQuad) {
    ModelObjectDesc o;
    o.vertices = std::move(v);
    o.normals = kNormals;
    o.primitives = std::move(primitives);
    return o;
}

// Colour word j's input and normal for a lit primitive, from its record.
u32 lit_input(u8 kind, const std::vector<u32>& record, u32 j) {
    switch (kLitKinds[kind].colours) {
        case 'F': return record[1];
        case 'V': return record[1 + j];
        default: return (record[0] >> 16 & 0xFF) << 24 | 0x808080;
    }
}
// The same for every kind: unlit kinds 17, 19, 21 and 23 have a colour
// per vertex, the others w1.
u32 colour_input(u8 kind, const std::vector<u32>& record, u32 j) {
    if (kind < 16) return lit_input(kind, record, j);
    return kind == 17 || kind == 19 || kind == 21 || kind == 23 ? record[1 + j] : record[1];
}
const tools::ModelVector& lit_normal(u8 kind, const ModelPrimitiveDesc& p, u32 j) {
    return kNormals[kLitKinds[kind].normals == '1' ? p.n[0] : p.n[j]];
}

// The geometry unit's lighting of one normal, byte 3 from the input.
u32 reference_lit(const tools::ModelVector& n, u32 input) {
    const ShortVector normal{n.x, n.y, n.z, 0};
    ColorVector in, out;
    std::memcpy(&in, &input, 4);
    light_normal_color(&normal, &in, &out);
    return u32(out.r) | u32(out.g) << 8 | u32(out.b) << 16 | (input & 0xFF000000u);
}

void realistic_lights() {
    const i16 light[3][3] = {{-2885, -2885, 2885}, {1000, -2000, -3000}, {0, 0, -4096}};
    const i16 colour[3][3] = {{4096, 1000, 0}, {0, 3000, 2000}, {500, -700, 4096}};
    set_lights(light, colour, 48, 32, 16);
}

struct Frame {
    Frame() : ot(4096) {
        load_view();
        g_current_ot = ot.p;
        g_packet_buffer_index = 0;
        g_refresh_mask = 0x80 | 1;
    }
    ~Frame() { g_current_ot = nullptr; }
    bool linked(const u32* packet) const {
        for (u32 e = 0; e < 4096; ++e)
            for (u32 a : render_test::chain(&ot.p[e]))
                if (a == addr32(packet)) return true;
        return false;
    }
    Words ot;
};

// The colour words of both packets of slot (0, s) equal expected(j).
template <class Expected>
void expect_colours(const BuiltModel& m, u32 group, u32 s, Expected expected) {
    const u32 form = group_form(*m.group(group));
    const std::vector<u32> words = colour_words(form);
    for (u32 b = 0; b < 2; ++b)
        for (u32 j = 0; j < words.size(); ++j)
            EXPECT_EQ(m.packet(group, s, b)[words[j]], expected(j)) << "packet " << b << ", colour " << j;
}

TEST(Relight, EveryKindLightsItsOwnColoursWithItsOwnNormals) {
    for (u8 kind = 0; kind < 16; ++kind) {
        SCOPED_TRACE(int(kind));
        Frame f;
        realistic_lights();
        const ModelPrimitiveDesc p = primitive(kind);
        const std::vector<u32> record = tools::encode_model_primitive(p);
        BuiltModel m({object_of({p})});
        ASSERT_EQ(model_draw(&m.inst), 1);  // due after its build
        EXPECT_TRUE(f.linked(m.packet(0, 0, 0)));
        // The quad's corners at depth 1000: x, y x 256 / 1000.
        const u32 form = group_form(*m.group(0));
        const ScreenXY corners[4] = {{0, 0}, {102, 0}, {0, 102}, {102, 102}};
        for (u32 v = 0; v < form_vertex_count(form); ++v)
            EXPECT_EQ(*form_xy(m.packet(0, 0, 0), form, v), corners[v]) << "vertex " << v;
        expect_colours(m, 0, 0, [&](u32 j) { return reference_lit(lit_normal(kind, p, j), lit_input(kind, record, j)); });
    }
}

// Every normal lit at 4096 in each channel; the light-colour matrix s on its
// diagonal: each byte becomes min(c x s >> 12, 255), byte 3 kept, and no
// other word of the slot but the colours and the drawn packet's points and
// link changes.
TEST(Relight, LightScalesEachByteAndTouchesNothingElse) {
    const i16 light[3][3] = {{0, 0, -4096}, {0, 0, -4096}, {0, 0, -4096}};
    for (i16 s : {i16(0), i16(4096), i16(8192)}) {
        for (u8 kind = 0; kind < 16; ++kind) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", light " << s);
            Frame f;
            const i16 colour[3][3] = {{s, 0, 0}, {0, s, 0}, {0, 0, s}};
            set_lights(light, colour, 0, 0, 0);
            ModelPrimitiveDesc p = primitive(kind, 0x3264C8, 0x10FF80, 0x0000F0, 0x7F7F7F);
            for (u8& n : p.n) n = 0;
            const std::vector<u32> record = tools::encode_model_primitive(p);
            BuiltModel m({object_of({p})});
            const u32 form = group_form(*m.group(0));
            const u32 words = form_slot_words(form);
            const std::vector<u32> before(m.slot(0, 0), m.slot(0, 0) + words);
            model_draw(&m.inst);
            expect_colours(m, 0, 0, [&](u32 j) {
                const u32 in = lit_input(kind, record, j);
                u32 out = in & 0xFF000000u;
                for (int k = 0; k < 3; ++k) out |= std::min<u32>((in >> 8 * k & 0xFF) * u32(s) >> 12, 255) << 8 * k;
                return out;
            });
            std::vector<bool> changes(words, false);
            for (u32 b = 0; b < 2; ++b)
                for (u32 w : colour_words(form)) changes[b * form_packet_words(form) + w] = true;
            changes[0] = true;
            for (u32 v = 0; v < form_vertex_count(form); ++v) changes[kFormXyWords[form][v]] = true;
            for (u32 w = 0; w < words; ++w)
                if (!changes[w]) {
                    EXPECT_EQ(m.slot(0, 0)[w], before[w]) << "word " << w;
                }
        }
    }
}

TEST(Relight, InThreesEqualsLightingEachAlone) {
    for (u8 kind : {u8(13), u8(15)}) {
        SCOPED_TRACE(int(kind));
        Frame f;
        realistic_lights();
        std::vector<ModelPrimitiveDesc> seven;
        for (u8 i = 0; i < 7; ++i) {
            ModelPrimitiveDesc p = primitive(kind);
            p.n[0] = u8(i % 4);
            seven.push_back(p);
        }
        BuiltModel m({object_of(seven)});
        ASSERT_EQ(group_count(*m.group(0)), 7u);
        model_draw(&m.inst);
        for (u32 s = 0; s < 7; ++s) {
            SCOPED_TRACE(s);
            EXPECT_TRUE(f.linked(m.packet(0, s, 0)));
            expect_colours(m, 0, s, [&](u32) { return reference_lit(kNormals[s % 4], u32(kind == 13 ? 0x34 : 0x3C) << 24 | 0x808080); });
        }
    }
}

// Primitives that are not linked still take their colours in both packets.
// The inline kinds drop on any projection error, the link routines only on
// the screen and depth bits: a saturated view x drops kind 0, not kind 12.
TEST(Relight, DroppedPrimitivesAreStillColoured) {
    const std::vector<tools::ModelVector> back = {{0, 0, 0, 0}, {0, 400, 0, 0}, {400, 0, 0, 0}, {400, 400, 0, 0}};
    const std::vector<tools::ModelVector> fourth_near = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, 0, 0}, {400, 400, -950, 0}};
    // Seen from (30000, 0, 30000): the second vertex's view x saturates.
    const std::vector<tools::ModelVector> saturating = {{0, 0, 0, 0}, {4000, 0, 0, 0}, {0, 4000, 0, 0}, {4000, 4000, 0, 0}};
    struct Case {
        const char* name;
        u8 kind;
        const std::vector<tools::ModelVector>* vertices;
        bool far_view;
        bool linked;
    };
    const Case cases[] = {
        {"back-facing, inline", 0, &back, false, false},
        {"back-facing, link routine", 12, &back, false, false},
        {"back-facing, textured", 4, &back, false, false},
        {"fourth vertex too near", 6, &fourth_near, false, false},
        {"view x saturated, inline", 0, &saturating, true, false},
        {"view x saturated, link routine", 12, &saturating, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        if (c.far_view) load_view(30000, 0, 30000);
        realistic_lights();
        const ModelPrimitiveDesc p = primitive(c.kind);
        const std::vector<u32> record = tools::encode_model_primitive(p);
        BuiltModel m({object_of({p}, *c.vertices)});
        model_draw(&m.inst);
        EXPECT_EQ(f.linked(m.packet(0, 0, 0)), c.linked);
        expect_colours(m, 0, 0, [&](u32 j) { return reference_lit(lit_normal(c.kind, p, j), lit_input(c.kind, record, j)); });
    }
}

TEST(Relight, HandlersReturnTheRecordsAfterTheirGroup) {
    Frame f;
    realistic_lights();
    BuiltModel m({object_of({primitive(23), primitive(23), primitive(23)})});
    DrawContext* ctx = draw_context_fill(f.ot.p, m.object()->normals.get(), nullptr);
    u32* records = m.object()->records.get();
    EXPECT_EQ(model_fog_kind23(ctx, m.group(0), records), records + 3 * 32 / 4);
    u32 empty = 0 | u32(kFormGT4) << 16;
    EXPECT_EQ(model_fog_kind23(ctx, &empty, records), records);
    EXPECT_EQ(model_relight_kind5(ctx, &empty, records), records);
}

// ---- Fog -------------------------------------------------------------------

// With every factor 0 the fogged colours are the re-lit ones (unlit kinds:
// their stored colours).
TEST(FogHandlers, WithoutFogEqualTheRelitColours) {
    for (u8 kind = 0; kind < 28; ++kind) {
        SCOPED_TRACE(int(kind));
        Frame f;
        realistic_lights();
        fog_reset();
        BuiltModel m({object_of({primitive(kind)})});
        model_draw(&m.inst);
        const u32 form = group_form(*m.group(0));
        std::vector<u32> relit;
        for (u32 b = 0; b < 2; ++b)
            for (u32 w : colour_words(form)) {
                relit.push_back(m.packet(0, 0, b)[w]);
                m.packet(0, 0, b)[w] = 0xDEADBEEF;
            }
        m.inst.refresh_flags |= 0x80;
        model_draw_fogged(&m.inst);
        u32 i = 0;
        for (u32 b = 0; b < 2; ++b)
            for (u32 w : colour_words(form)) EXPECT_EQ(m.packet(0, 0, b)[w], relit[i++]) << "packet " << b;
        EXPECT_TRUE(f.linked(m.packet(0, 0, 0)));
    }
}

// Every route moves a level of 200 toward the far colour at factor 2048:
// far 0 gives 100, far 255 gives 227.
TEST(FogHandlers, HalfwayFactorWorkedExample) {
    const i16 light[3][3] = {{0, 0, -4096}, {0, 0, -4096}, {0, 0, -4096}};
    const i16 unit[3][3] = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};
    for (u8 kind : {u8(0), u8(2), u8(7), u8(12), u8(16), u8(19), u8(24)}) {
        for (auto [far, expected] : {std::pair{0, 100u}, std::pair{255, 227u}}) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << ", far " << far);
            Frame f;
            set_lights(light, unit, 0, 0, 0);
            std::fill(std::begin(g_fog_table), std::end(g_fog_table), u16(2048));
            set_far_color(far, far, far);
            ModelPrimitiveDesc p = primitive(kind, 0xC8C8C8, 0xC8C8C8, 0xC8C8C8, 0xC8C8C8);
            for (u8& n : p.n) n = 0;
            const std::vector<u32> record = tools::encode_model_primitive(p);
            BuiltModel m({object_of({p})});
            model_draw_fogged(&m.inst);
            const u32 rgb = expected | expected << 8 | expected << 16;
            expect_colours(m, 0, 0, [&](u32 j) { return rgb | (colour_input(kind, record, j) & 0xFF000000u); });
        }
    }
    fog_reset();
}

// A fog blend of 200 toward black by factor f, as the fog table gives it.
u32 toward_black(u32 c, u32 f) {
    const i32 v = i32(16 * c) + ((i32(f) * -i32(16 * c)) >> 12);
    return u32(v >> 4);
}

TEST(FogHandlers, EachVertexTakesTheFactorOfItsDepth) {
    const i16 light[3][3] = {{0, 0, -4096}, {0, 0, -4096}, {0, 0, -4096}};
    const i16 unit[3][3] = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};
    {
        // Kind 12: the first vertex before the fog starts, the others beyond
        // its end: the lit colour, then the far colour twice.
        Frame f;
        set_lights(light, unit, 0, 0, 0);
        const u8 blue[4] = {0, 0, 255, 0};
        fog_set(2000, 3000, blue);
        ModelPrimitiveDesc p = primitive(12, 0x3264C8);
        p.n[0] = 0;
        BuiltModel m({object_of({p}, {{0, 0, 0, 0}, {400, 0, 3000, 0}, {0, 400, 3000, 0}})});
        model_draw_fogged(&m.inst);
        const u32 code = u32(tools::model_kind_code(12)) << 24;
        expect_colours(m, 0, 0, [&](u32 j) { return j == 0 ? 0x3264C8 | code : 0xFF0000 | code; });
    }
    {
        // Kind 24 at screen depths 100 (too near: not linked), 5000 and
        // 60000 with the fog over the whole range: entries 1, 78 and 937.
        Frame f;
        load_view(0, 0, 30000);
        const u8 black[4] = {0, 0, 0, 0};
        fog_set(0, 65535, black);
        EXPECT_EQ(g_fog_table[1], 4);
        EXPECT_EQ(g_fog_table[78], 312);
        EXPECT_EQ(g_fog_table[937], 3748);
        const ModelPrimitiveDesc p = primitive(24, 0xC8C8C8);
        BuiltModel m({object_of({p}, {{0, 0, -29900, 0}, {4000, 0, -25000, 0}, {0, 20000, 30000, 0}})});
        model_draw_fogged(&m.inst);
        EXPECT_FALSE(f.linked(m.packet(0, 0, 0)));
        const u32 factors[3] = {4, 312, 3748};
        const u32 code = u32(tools::model_kind_code(24)) << 24;
        expect_colours(m, 0, 0, [&](u32 j) { return toward_black(200, factors[j]) * 0x010101u | code; });
    }
    {
        // A flat unlit primitive beyond the far depth takes the far colour.
        Frame f;
        const u8 far[4] = {10, 20, 30, 99};
        fog_set(0, 500, far);
        BuiltModel m({object_of({primitive(16, 0x3264C8)})});
        model_draw_fogged(&m.inst);
        expect_colours(m, 0, 0, [](u32) { return 0x1E140Au | u32(tools::model_kind_code(16)) << 24; });
    }
    fog_reset();
}

// ---- Indexed layout ---------------------------------------------------------

struct IndexedModel {
    explicit IndexedModel(const ModelObjectDesc& desc)
        : model(test_support::adopted_model(tools::write_model({desc}))),
          vertices(u32(desc.vertices.size()) * 2),
          normals(u32(desc.normals.size()) * 2) {
        EXPECT_TRUE(model_data_relocate(model));
        std::memcpy(vertices.p, model_object(model, 0)->vertices.get(), desc.vertices.size() * 8);
        std::memcpy(normals.p, model_object(model, 0)->normals.get(), desc.normals.size() * 8);
        inst.object = model_object(model, 0);
        inst.packets = tools::place_indexed_packets(desc);
        inst.layout = 1;
    }
    ~IndexedModel() {
        host::arena_free(inst.packets.get());
        host::arena_free(model);
    }
    u32* group(u32 i) const { return from32<u32>(inst.packets[1 + i]); }
    u32* packet(u32 i, u32 b) const {
        const u32 form = group_form(*group(i)) & 7;
        return group(i) + 1 + b * form_packet_words(form);
    }
    ShortVector* vertex_block() const { return reinterpret_cast<ShortVector*>(vertices.p); }
    ShortVector* normal_block() const { return reinterpret_cast<ShortVector*>(normals.p); }
    ModelData* model;
    Words vertices, normals;
    ModelInstance inst{};
};

TEST(IndexedRenderer, DueWalkRelightsThroughTheOwnersTable) {
    Frame f;
    realistic_lights();
    // Groups: the four live lit kinds, a kind without a handler (stepped
    // over), an unlit FT3 (drawn), an unlit G3 (its indexed handler draws
    // nothing), and kind 0 again to show the walk stayed in step.
    const u8 kinds[] = {0, 4, 6, 10, 12, 18, 17, 0};
    std::vector<ModelPrimitiveDesc> prims;
    for (u8 k : kinds) prims.push_back(primitive(k));
    prims.back().n[0] = 3;
    ModelObjectDesc desc = object_of(prims);
    IndexedModel m(desc);
    const ModelDrawTables t = render_test::indexed_tables();
    model_draw_indexed_relit(&m.inst, f.ot.p, t.relight, t.unlit, m.vertex_block(), m.normal_block());
    const bool linked[] = {true, true, true, true, false, true, false, true};
    for (u32 g = 0; g < 8; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(f.linked(m.packet(g, 0)), linked[g]);
        const u8 kind = kinds[g];
        const std::vector<u32> record = tools::encode_model_primitive(prims[g]);
        const u32 w1 = m.packet(g, 1)[1];
        if (kind == 0 || kind == 4 || kind == 6 || kind == 10) {
            EXPECT_EQ(w1, reference_lit(kNormals[prims[g].n[0]], lit_input(kind, record, 0)));
        } else if (kind == 12) {
            EXPECT_EQ(w1, record[1]) << "not re-lit";
        }
    }
    // The transform links leave the last cross product in the work word.
    const u32* last = m.packet(7, 0);
    EXPECT_EQ(g_draw_context.work, u32(normal_clip_packed(last[2], last[3], last[4])));
    EXPECT_GT(i32(g_draw_context.work), 0);
    EXPECT_EQ(g_draw_context.vertices.get(), m.vertex_block());

    // The plain walk draws only the FT3, FT4 and F4 groups.
    Frame plain;
    model_draw_groups(&m.inst, plain.ot.p, t.group, m.vertex_block());
    const bool drawn[] = {false, true, true, true, false, true, false, false};
    for (u32 g = 0; g < 8; ++g) EXPECT_EQ(plain.linked(m.packet(g, 0)), drawn[g]) << g;
}

// The game's builder lays out every kind as the fixture writer does: both
// packets of each slot, the byte offsets of the corners, the group forms
// moved by 8; a run ends where the GPU code changes within one kind.
TEST(IndexedBuilder, EveryKindAsTheWriterLaysItOut) {
    std::vector<ModelPrimitiveDesc> prims;
    for (u8 k = 0; k < kModelKindCount; ++k) {
        ModelPrimitiveDesc p = primitive(k);
        const u8 order[4] = {3, 1, 0, 2};
        for (u32 i = 0; i < 4; ++i) p.v[i] = order[i];
        prims.push_back(p);
    }
    ModelPrimitiveDesc recoded = prims[4];
    recoded.code = 0x26;  // FT3, semi-transparent
    prims.push_back(prims[4]);
    prims.push_back(recoded);
    const ModelObjectDesc desc = object_of(prims);
    ModelData* model = test_support::adopted_model(tools::write_model({desc}));
    u32* expected = tools::place_indexed_packets(desc);
    ModelInstance inst{};
    ASSERT_EQ(model_instance_build_indexed(&inst, model, 0), 1);
    EXPECT_EQ(inst.layout, 1);
    EXPECT_EQ(inst.object.get(), model_object(model, 0));
    ASSERT_EQ(inst.packets[0], expected[0]);
    for (u32 g = 0; g < expected[0]; ++g) {
        SCOPED_TRACE(g);
        const u32* want = from32<u32>(expected[1 + g]);
        const u32* got = from32<u32>(inst.packets[1 + g]);
        ASSERT_EQ(got[0], want[0]);
        const u32 form = group_form(want[0]) & 7;
        const u32 words = group_count(want[0]) * form_indexed_slot_words(form);
        for (u32 w = 1; w <= words; ++w) EXPECT_EQ(got[w], want[w]) << "word " << w;
    }
    model_instance_free(&inst);
    host::arena_free(expected);
    host::arena_free(model);
}

// A model the builder refuses leaves the instance unbuilt; the draw entry
// retries and draws nothing. A built one re-lights on its first draw.
TEST(IndexedBuilder, UnbuiltInstancesDrawNothingBuiltOnesRelightFirst) {
    Frame f;
    const ModelObjectDesc desc = object_of({primitive(20)});
    ModelData* model = test_support::adopted_model(tools::write_model({desc}));
    ModelInstance inst{};
    const ModelDrawTables t = render_test::indexed_tables();
    EXPECT_EQ(model_instance_build_indexed(&inst, model, 1), 0);  // no object 1
    EXPECT_EQ(inst.packets.get(), nullptr);
    EXPECT_EQ(inst.object.addr, addr32(model));
    EXPECT_EQ(inst.object_index, 1);
    EXPECT_EQ(model_draw_indexed(&inst, t, nullptr, nullptr), 0);

    ModelInstance two[2]{};
    EXPECT_EQ(model_instances_build_indexed(two, model), 1);
    EXPECT_NE(two[0].refresh_flags & kRefreshNow, 0);
    Words vertices(u32(desc.vertices.size()) * 2), normals(u32(desc.normals.size()) * 2);
    std::memcpy(vertices.p, model_object(model, 0)->vertices.get(), desc.vertices.size() * 8);
    const u8 saved_mask = g_refresh_mask;
    g_refresh_mask = 0x80;
    EXPECT_EQ(model_draw_indexed(&two[0], t, reinterpret_cast<ShortVector*>(vertices.p),
                                 reinterpret_cast<ShortVector*>(normals.p)),
              1);
    EXPECT_EQ(two[0].refresh_flags & kRefreshNow, 0);
    g_refresh_mask = saved_mask;
    model_instance_free(&two[0]);
    host::arena_free(model);
}

}  // namespace
