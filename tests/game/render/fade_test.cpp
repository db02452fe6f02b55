// Centroid lists, debris pieces and faded drawing.
#include <gtest/gtest.h>

#include "game/render/centroid.h"
#include "game/render/fade.h"
#include "game/render/model_draw.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/heap.h"
#include "tests/game/render/render_fixture.h"

using render_test::BuiltModel;
using render_test::load_view;
using render_test::Words;
using tools::ModelObjectDesc;
using tools::ModelPrimitiveDesc;

namespace {

// The fourth index is set for triangle kinds too, and its default of 3 lies outside the
// three-vertex models below, so it matters for the quadrilateral kinds alone. A non-zero code that
// differs from its neighbour's puts a primitive in a group of its own.
ModelPrimitiveDesc prim(u8 kind, u8 v0, u8 v1, u8 v2, u8 v3 = 3, u8 code = 0) {
    ModelPrimitiveDesc p;
    p.kind = kind;
    p.code = code;
    p.v[0] = v0, p.v[1] = v1, p.v[2] = v2, p.v[3] = v3;
    p.uv_page = 0x00484030u;  // page half 0x48: blend mode 2
    return p;
}

// The expected size is two header words (group count, primitive count), one address word per group
// and five words per record: 2 + 2 + 3 * 5 = 19.
TEST(CentroidList, LayoutAndMeansTruncatedTowardZero) {
    ModelObjectDesc o;
    o.vertices = {{1, 1, 1, 0}, {2, 2, 2, 0}, {-4, -4, -4, 0}, {2, 5, -7, 0}, {30, 60, 90, 0}};
    // All three primitives are of kind 16, but the third has code 0x22, so the groups hold two
    // primitives and then one. The second repeats vertex 4, which counts twice in its mean.
    o.primitives = {prim(16, 0, 1, 2), prim(16, 4, 4, 0), prim(16, 0, 3, 4, 3, 0x22)};
    BuiltModel m({o});
    u32 p = 0;
    EXPECT_EQ(centroid_list_words(&m.inst, &p), 2u + 2 + 15);  // the code splits the run
    EXPECT_EQ(p, 3u);
    CentroidList* list = model_build_centroid_list(&m.inst);
    ASSERT_NE(list, nullptr);
    const u32* words = reinterpret_cast<const u32*>(list);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1], 3u);
    EXPECT_EQ(words[2], addr32(words + 4));
    // The second group's address skips the first group's two records of five words.
    EXPECT_EQ(words[3], addr32(words + 4 + 2 * 5));
    const CentroidRecord* r = list->records();
    EXPECT_EQ((std::array<i16, 3>{r[0].x, r[0].y, r[0].z}), (std::array<i16, 3>{0, 0, 0})) << "-1 / 3 is 0";
    // Vertex 4 twice and vertex 0 once: 61 / 3 = 20, 121 / 3 = 40, 181 / 3 = 60, each truncated.
    EXPECT_EQ((std::array<i16, 3>{r[1].x, r[1].y, r[1].z}), (std::array<i16, 3>{20, 40, 60}));
    // The z sum mixes signs: (1 - 7 + 90) / 3 = 28.
    EXPECT_EQ((std::array<i16, 3>{r[2].x, r[2].y, r[2].z}), (std::array<i16, 3>{11, 22, 28}));
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(r[i].state, 2);
    EXPECT_EQ(r[0].code_bits, 0);
    EXPECT_EQ(r[2].code_bits, 2);
    // A new list starts with state 2 in its records. Clearing one by hand shows that
    // centroid_list_set_mode puts the state back and leaves the code bits as they were.
    list->records()[1].state = 0;
    centroid_list_set_mode(list);
    EXPECT_EQ(r[1].state, 2);
    EXPECT_EQ(r[2].code_bits, 2);
    mem_free(list);

    // A quadrilateral's x = 1, 1, 1, 2 averages to 1.
    ModelObjectDesc q;
    // The sum is 5, and 5 / 4 truncates to 1; a divisor of 3 would also give 1, so this case fixes
    // the rounding and not the divisor.
    q.vertices = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
    q.primitives = {prim(20, 0, 1, 2, 3)};
    BuiltModel quad({q});
    CentroidList* ql = model_build_centroid_list(&quad.inst);
    ASSERT_NE(ql, nullptr);
    EXPECT_EQ(ql->records()[0].x, 1);
    mem_free(ql);
}

// Null is the common answer for three causes: packets in the indexed layout, an instance that was
// not built, and an allocation that fails. The primitive count of an unbuilt instance is 0.
TEST(CentroidList, IndexedLayoutUnbuiltAndShortMemoryGiveNone) {
    ModelObjectDesc o;
    o.vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    o.primitives = {prim(16, 0, 1, 2)};
    ModelInstance indexed{};
    indexed.packets = tools::place_indexed_packets(o);
    EXPECT_EQ(model_build_centroid_list(&indexed), nullptr);
    EXPECT_EQ(model_build_debris(&indexed, &g_identity_matrix), nullptr);
    // These packets were placed directly in the arena and no BuiltModel owns them, so the test
    // releases them itself.
    host::arena_free(indexed.packets.get());
    ModelInstance unbuilt{};
    EXPECT_EQ(model_build_centroid_list(&unbuilt), nullptr);
    EXPECT_EQ(model_primitive_count(&unbuilt), 0u);
    BuiltModel m({o});
    render_test::g_alloc_failures = 1;
    EXPECT_EQ(model_build_centroid_list(&m.inst), nullptr);
    // The count is used up by the failed allocation before it, so it has to be set again for the
    // debris build.
    render_test::g_alloc_failures = 1;
    EXPECT_EQ(model_build_debris(&m.inst, &g_identity_matrix), nullptr);
}

// Building applies the matrix to the vertices, takes the mean as the piece's centroid and keeps
// the vertices relative to it. Drawing then projects those relative vertices into the model's own
// packet.
TEST(Debris, PiecesAreTransformedRecentredAndLinkedByDepth) {
    ModelObjectDesc o;
    o.vertices = {{0, 0, 0, 0}, {30, 0, 0, 0}, {0, 30, 0, 0}, {30, 30, 3, 0}};
    o.primitives = {prim(16, 0, 1, 2), prim(20, 0, 1, 2, 3)};
    BuiltModel m({o});
    // A quarter turn about z ((x, y) -> (-y, x)), then (100, 200, 300).
    const Matrix move{{{0, -4096, 0}, {4096, 0, 0}, {0, 0, 4096}}, 0, {100, 200, 300}};
    DebrisList* list = model_build_debris(&m.inst, &move);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->piece_count, 2u);
    DebrisPiece* piece = list->pieces();
    EXPECT_EQ(piece[0].kind, i16(kFormF3));
    // The triangle moves to (100, 200, 300), (100, 230, 300) and (70, 200, 300), whose mean is
    // (90, 210, 300). Vertex 1 minus that mean is (10, 20, 0).
    EXPECT_EQ((std::array<i32, 3>{piece[0].centroid[0], piece[0].centroid[1], piece[0].centroid[2]}),
              (std::array<i32, 3>{90, 210, 300}));
    EXPECT_EQ(piece[0].vertices[1], (ShortVector{10, 20, 0, 0}));
    // A piece refers to the slot in the instance's packets and holds no copy of it, so the
    // instance has to outlive the list.
    EXPECT_EQ(piece[0].slot.get(), m.slot(0, 0));
    EXPECT_EQ(piece[1].kind, i16(kFormF4));
    EXPECT_EQ(piece[1].centroid[2], 300) << "(0 + 0 + 0 + 3) / 4";
    // Vertex 3 moves to (70, 230, 303) and the quadrilateral's centroid is (85, 215, 300), which
    // leaves (-15, 15, 3).
    EXPECT_EQ(piece[1].vertices[3], (ShortVector{-15, 15, 3, 0}));

    // Linked at entry d >> 2 for 22 <= d <= 16382 (d = the last vertex's
    // screen depth / 4), from either side.
    Words ot(4096);
    g_current_ot = ot.p;
    g_packet_buffer_index = 1;
    struct Case {
        i32 depth;
        i32 entry;  // -1: not linked
    };
    // Depth 84 gives d = 21, one below the range; 88 gives 22 and entry 5; 65528 gives 16382 and
    // entry 4095; 65532 gives 16383, one above it. The centroid's z of 300 plays no part, so the
    // view loaded by the caller must already place the piece.
    for (Case c : {Case{84, -1}, Case{88, 5}, Case{40000, 2500}, Case{65528, 4095}, Case{65532, -1}}) {
        std::memset(ot.p, 0, 4096 * 4);
        load_view(0, 0, c.depth);
        debris_piece_draw(&piece[0]);
        u32 linked = 0;
        for (u32 e = 0; e < 4096; ++e)
            if (ot.p[e]) {
                ++linked;
                EXPECT_EQ(i32(e), c.entry) << c.depth;
                EXPECT_EQ(ot.p[e], addr32(m.packet(0, 0, 1)));
            }
        EXPECT_EQ(linked, c.entry < 0 ? 0u : 1u) << c.depth;
    }
    // The piece's own vertices, in order, into the packet's points.
    load_view(0, 0, 1000);
    // The relative vertices are (10, -10), (10, 20) and (-20, -10). Scaled by 256 / 1000, 2.56
    // becomes 2 and -2.56 becomes -2.
    debris_piece_draw(&piece[0]);
    const u32* packet = m.packet(0, 0, 1);
    EXPECT_EQ(ScreenXY::from_packed(packet[2]), (ScreenXY{2, -2}));
    EXPECT_EQ(ScreenXY::from_packed(packet[3]), (ScreenXY{2, 5}));
    EXPECT_EQ(ScreenXY::from_packed(packet[4]), (ScreenXY{-5, -2}));
    // A piece of no form is not drawn.
    std::memset(ot.p, 0, 4096 * 4);
    piece[0].kind = 9;
    debris_piece_draw(&piece[0]);
    EXPECT_EQ(ot.p[(1000 / 4) >> 2], 0u);
    piece[0].kind = i16(kFormF3);
    // Back-facing: still linked.
    std::memset(ot.p, 0, 4096 * 4);
    // Exchanging two vertices reverses the winding. Debris has no facing test, unlike the
    // primitive link routines.
    std::swap(piece[0].vertices[1], piece[0].vertices[2]);
    debris_piece_draw(&piece[0]);
    EXPECT_NE(ot.p[(1000 / 4) >> 2], 0u);
    // The table belongs to this test, so the global must not keep pointing at it after the test
    // returns.
    g_current_ot = nullptr;
    g_packet_buffer_index = 0;
    mem_free(list);

    // A built model without primitives gives an empty list, not null, and that list still has to
    // be freed.
    ModelObjectDesc none;
    BuiltModel empty({none});
    DebrisList* nothing = model_build_debris(&empty.inst, &move);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->piece_count, 0u);
    mem_free(nothing);
}

// ---- Fade values and faded drawing -----------------------------------------

TEST(FadeValues, DepthSweepAndCrossings) {
    // With all vertices at the origin the centroid lands exactly on the view translation, so its
    // depth is 0 and the fade value is 65536 minus the offset.
    ModelObjectDesc o;
    o.vertices = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    o.primitives = {prim(18, 0, 1, 2)};
    BuiltModel m({o});
    CentroidList* list = model_build_centroid_list(&m.inst);
    ASSERT_NE(list, nullptr);
    CentroidRecord& r = list->records()[0];
    load_view(320, -70, 0);  // centroid transformed to (320, -70, 0)
    struct Step {
        i32 offset;
        i32 value;
        u8 state;
        i32 crossing_x;
    };
    // The preset 77 shows whether the first projection writes a crossing position: it must not,
    // since a fresh record has no earlier value to compare with.
    r.crossing_x = 77;
    const Step steps[] = {
        {-4464, 70000, 0, 77},  // fresh: no crossing reported
        {5536, 60000, 1, 10},   // passed 65536 downward
        {15536, 50000, 0, 10},  // no crossing: the old position stays
        {0, 65536, 1, 10},      // back up to exactly 65536
        {1, 65535, 1, 10},
    };
    // The steps depend on their order, because a crossing is judged against the value left by the
    // step before. The value 65536 counts as the upper side: reaching it from 50000 is a crossing,
    // and so is leaving it for 65535. The position is the transformed one shifted right by 5, 320
    // >> 5 = 10.
    for (const Step& s : steps) {
        point_list_project(list, s.offset);
        EXPECT_EQ(r.fade_value, s.value);
        EXPECT_EQ(r.state, s.state) << s.value;
        EXPECT_EQ(r.crossing_x, s.crossing_x) << s.value;
    }
    EXPECT_EQ(r.crossing_y, -3) << "-70 >> 5";
    mem_free(list);
}

// Groups: lit FT3 (kind 4, raw-texture code), unlit FT3 (18), a kind
// without a fade handler (16), lit FT4 (10), unlit FT4 (22).
struct FadeScene {
    // The three lights point along the one normal with a unit colour matrix and no background
    // colour. The centroid list is made last, from the packets that m has built.
    FadeScene() : m({object()}), ot(4096) {
        load_view();
        const i16 light[3][3] = {{0, 0, -4096}, {0, 0, -4096}, {0, 0, -4096}};
        const i16 unit[3][3] = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};
        render_test::set_lights(light, unit, 0, 0, 0);
        g_current_ot = ot.p;
        g_packet_buffer_index = 0;
        list = model_build_centroid_list(&m.inst);
    }
    // The list goes first, while the model it was built from still exists; members are destroyed
    // after this body.
    ~FadeScene() {
        mem_free(list);
        g_current_ot = nullptr;
    }
    static ModelObjectDesc object() {
        ModelObjectDesc o;
        o.vertices = {{0, 0, 0, 0}, {400, 0, 0, 0}, {0, 400, 0, 0}, {400, 400, 0, 0}};
        o.normals = {{0, 0, -4096, 0}};
        o.primitives = {prim(4, 0, 1, 2, 3, 0x25), prim(18, 0, 1, 2, 3, 0x27), prim(16, 0, 1, 2),
                        prim(10, 0, 1, 2, 3), prim(22, 0, 1, 2, 3)};
        // This colour is not among the expected results, so a packet that kept its model colour
        // instead of grey 0x808080 would be noticed.
        for (ModelPrimitiveDesc& p : o.primitives) p.colour[0] = 0x406080;
        return o;
    }
    // Writes the fade values directly, so the bands can be tested without projecting the list
    // first.
    void values(i32 v) {
        for (u32 i = 0; i < list->primitive_count; ++i) list->records()[i].fade_value = v;
    }
    bool linked(u32 group) const {
        for (u32 e = 0; e < 4096; ++e)
            for (u32 a : render_test::chain(&ot.p[e]))
                if (a == addr32(m.packet(group, 0, 0))) return true;
        return false;
    }
    // Word 1 holds the primitive code in its top byte and the colour in the lower three.
    u32 colour(u32 group) const { return m.packet(group, 0, 0)[1]; }
    u32 page_half(u32 group) const { return m.packet(group, 0, 0)[5] >> 16; }
    BuiltModel m;
    Words ot;
    CentroidList* list = nullptr;
};

// The glow scales grey 128 by value >> 5 out of 4096: 65535 gives 128 * 2047 >> 12 = 63 and 32768
// gives 128 * 1024 >> 12 = 32. At 65536 the colour jumps to the full 128.
TEST(FadedDrawing, BandsByFadeValue) {
    struct Case {
        i32 value;
        i32 flag;
        bool lit_drawn, unlit_drawn;
        u32 lit_rgb, unlit_rgb;  // 0xFFFFFFFF: the normal colour
        bool glowing;
    };
    constexpr u32 kNormal = 0xFFFFFFFF;
    const Case cases[] = {
        {-1, 0, false, false, 0, 0, false},
        {0, 0, false, true, 0, 0x000000, true},  // lit kinds need a value above 0
        {65535, 0, true, true, 63 * 0x010101u, 63 * 0x010101u, true},  // factor 2047 of grey 128; level 63
        {32768, 0, true, true, 32 * 0x010101u, 32 * 0x010101u, true},
        {65536, 0, true, true, kNormal, kNormal, false},
        {1, 1, true, true, kNormal, kNormal, false},  // the flag turns the glow off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << ", flag " << c.flag);
        FadeScene s;
        const u32 before_lit = s.colour(0), before_other = s.m.packet(0, 0, 1)[1];
        s.values(c.value);
        // The lit group's own bits as the list recorded them: semi-transparent.
        s.list->groups()[0].get()->code_bits = 2;
        model_draw_faded(&s.m.inst, s.list, c.flag);
        EXPECT_EQ(s.linked(0), c.lit_drawn);
        EXPECT_EQ(s.linked(3), c.lit_drawn);
        EXPECT_EQ(s.linked(1), c.unlit_drawn);
        EXPECT_EQ(s.linked(4), c.unlit_drawn);
        EXPECT_FALSE(s.linked(2)) << "no fade handler";
        EXPECT_EQ(s.m.packet(0, 0, 1)[1], before_other) << "the other buffer is left alone";
        if (!c.lit_drawn) {
            EXPECT_EQ(s.colour(0), before_lit);
        } else {
            const u32 lit_code = 0x26u;  // the list's own bits, or semi on without raw texture
            EXPECT_EQ(s.colour(0), (c.lit_rgb == kNormal ? 0x808080u : c.lit_rgb) | lit_code << 24);
            EXPECT_EQ(s.colour(3) & 0xFFFFFF, c.lit_rgb == kNormal ? 0x808080u : c.lit_rgb);
            // The model's page half is 0x48, blend mode 2; drawing changes the mode to 1 and keeps
            // the page, giving 0x28. This holds for normal colours as well as for the glow.
            EXPECT_EQ(s.page_half(0), 0x28u) << "additive";
        }
        if (c.value >= 0) {
            // The glow must clear the raw-texture bit, since raw texture ignores the colour word;
            // without the glow the group's own 0x27 stays.
            const u32 unlit_code = c.glowing ? 0x26u : 0x27u;
            EXPECT_EQ(s.colour(1), (c.unlit_rgb == kNormal ? 0x808080u : c.unlit_rgb) | unlit_code << 24);
            EXPECT_EQ(s.colour(4) & 0xFFFFFF, c.unlit_rgb == kNormal ? 0x808080u : c.unlit_rgb);
            EXPECT_EQ(s.page_half(1), 0x28u);
        }
        // Quadrilaterals average 1000 * 4 * 1024 >> 14 = 250, which also shifts to entry 62, so
        // all the textured packets share one chain.
        if (c.unlit_drawn) {
            // At depth 1000 the average depth is 249: entry 62.
            EXPECT_EQ(render_test::chain(&s.ot.p[62]).size(), c.lit_drawn ? 4u : 2u);
        }
    }
}

}  // namespace
