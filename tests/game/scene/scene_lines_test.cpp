// Scene line objects and the packet builders: the built packets of every
// kind, the walks' links, depths and depth-cued colours, the fade, the fog
// state and the box test.
#include <gtest/gtest.h>

#include <vector>
#include "game/render/fog.h"
#include "game/scene/scene_lines.h"
#include "game/scene/scene_prims.h"
#include "tests/game/scene/scene_fixture.h"
#include "tools/scene_line_writer.h"

namespace {

using namespace scene_test;
using tools::SceneLineEntryDesc;
using tools::SceneLineGroupDesc;
using tools::SceneLineRecordDesc;

class SceneLines : public SceneTest {
protected:
    SceneLineList* list(const std::vector<SceneLineEntryDesc>& entries) {
        return place<SceneLineList>(tools::write_scene_line_list(entries));
    }
    // A built instance of the list in fresh memory.
    SceneLineInstance build(SceneLineList* l) {
        SceneLineInstance in{};
        u32* memory = alloc<u32>(scene_line_list_buffer_words(l));
        u32* end = scene_line_object_init(&in, l, memory);
        EXPECT_EQ(end, memory + scene_line_list_buffer_words(l));
        return in;
    }
    // The record r of group g (entry 0), packet of buffer b.
    static u32* record(const SceneLineInstance& in, u32 g, u32 r = 0) {
        u32* p = from32<u32>(in.buffer[1]);
        for (u32 i = 0; i < g; ++i) {
            const u32 kind = *p >> 16;
            p += 1 + (kind < kSceneLineKinds ? (*p & 0xFFFF) * g_scene_kinds[kind].record_words : 0);
        }
        return p + 1 + r * g_scene_kinds[*p >> 16].record_words;
    }
};

// Two points a line apart on screen, at the depths given (view z).
SceneLineEntryDesc two_points(i16 z0, i16 z1, u16 kind, u32 colour = 0x42203040) {
    SceneLineEntryDesc e;
    e.vertices = {{-50, 10, z0, 0}, {50, -10, z1, 0}};
    SceneLineRecordDesc r;
    r.colour[0] = colour;
    r.colour[1] = 0x00605040;
    e.groups = {{kind, {r}}};
    return e;
}

TEST_F(SceneLines, BuiltInListsNeedTheirWords) {
    struct Case {
        SceneLineList* list;
        u32 packet_words, buffer_words, vertices;
    };
    for (const Case& c : {Case{scene_list_l1(), 229, 233, 35}, Case{scene_list_l2(), 183, 187, 28}}) {
        EXPECT_EQ(c.list->packet_words, c.packet_words);
        EXPECT_EQ(scene_line_list_buffer_words(c.list), c.buffer_words);
        const SceneLineInstance in = build(c.list);
        EXPECT_EQ(in.buffer[0], 1u);
        EXPECT_EQ(scene_info_vertices(in.buffer[2]), c.vertices);
    }
    // L1's outline: the closed poly-line 32-33-34-32 in red behind its mode.
    const SceneLineInstance in = build(scene_list_l1());
    const u32* outline = record(in, 1);
    EXPECT_EQ(outline[1], 0xE1000620u);
    EXPECT_EQ(outline[3], 0x4E00007Fu);
    EXPECT_EQ(outline[18], 32u | 33u << 8 | 34u << 16 | 32u << 24);
}

// Each kind's packet in both buffers: tag length, colours (one-colour
// gouraud kinds repeat theirs), end word, draw-mode packet, index word.
TEST_F(SceneLines, BuildWritesEveryKindsPackets) {
    struct Case {
        u16 kind;
        u32 length;              // the line packet's tag length
        std::vector<u32> colours;  // colour words of the line packet, by word
        i32 end_word;            // word of the end word, -1 none
    };
    const u32 c0 = 0x4A102030, c1 = 0x00405060, c2 = 0x00708090, c3 = 0x00A0B0C0;
    const Case cases[] = {
        {0, 3, {c0}, -1},
        {2, 6, {c0}, 6},
        {3, 4, {c0, 0, c0}, -1},
        {5, 9, {c0, 0, c0, 0, c0, 0, c0}, 9},
        {8, 9, {c0, 0, c1, 0, c2, 0, c3}, 9},
        {11, 6, {c0}, 6},
        {14, 9, {c0, 0, c0, 0, c0, 0, c0}, 9},
        {15, 4, {c0, 0, (c1 & 0xFFFFFF) | 0x20000000u}, -1},
    };
    for (const Case& c : cases) {
        SceneLineEntryDesc e;
        e.vertices = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}};
        SceneLineRecordDesc r;
        r.colour[0] = c0;
        r.colour[1] = c1;
        r.colour[2] = c2;
        r.colour[3] = c3;
        r.points[0] = 3, r.points[1] = 2, r.points[2] = 1, r.points[3] = 0;
        e.groups = {{c.kind, {r}}};
        const SceneLineInstance in = build(list({e}));
        const SceneKindRow& k = g_scene_kinds[c.kind];
        u32* rec = record(in, 0);
        const bool semi = c.kind >= 9;
        for (u32 b = 0; b < 2; ++b) {
            u32* packet = rec + b * k.packet_words;
            u32* line = packet + (semi ? 2 : 0);
            if (semi) {
                EXPECT_EQ(packet[0], addr32(line)) << c.kind;
                EXPECT_EQ(packet[1], 0xE1000620u) << c.kind;
            }
            EXPECT_EQ(line[0], c.length << 24) << c.kind;
            for (u32 w = 0; w < c.colours.size(); w += 2) EXPECT_EQ(line[1 + w], c.colours[w]) << c.kind << " word " << w;
            if (c.end_word >= 0) {
                EXPECT_EQ(line[c.end_word], kPolylineEndWord) << c.kind;
            }
        }
        const u32 points = k.points;
        const u32 index = rec[k.record_words - 1];
        for (u32 p = 0; p < points; ++p) EXPECT_EQ(u8(index >> (8 * p)), 3 - p) << c.kind;
    }
}

TEST_F(SceneLines, SemiTransparentKindsLinkTheirDrawModeFirst) {
    SceneLineInstance in = build(list({two_points(0, 0, 9)}));
    load_view();
    // Depth 1000 at both points: average 249, entry 62, where something
    // is already linked.
    ot_add_packet(&ot_[62], alloc<u32>(4));
    const u32 before = ot_[62];
    scene_line_object_draw_plain(&in);
    const u32* mode = record(in, 0);
    EXPECT_EQ(ot_[62], addr32(mode));
    EXPECT_EQ(mode[0], addr32(mode + 2));
    EXPECT_EQ(mode[2], before);
    // The opaque kind goes straight to the head.
    SceneLineInstance opaque = build(list({two_points(0, 0, 0)}));
    scene_line_object_draw_plain(&opaque);
    EXPECT_EQ(ot_[62], addr32(record(opaque, 0)));
}

// average_depth3(d0, d1, d1): the second point weighs twice.
TEST_F(SceneLines, TwoPointLinesSortByTheSecondPointTwice) {
    struct Case {
        i16 z0, z1;
        u32 depth;
    };
    for (const Case& c : {Case{0, 3000, (1000 + 2 * 4000) * 1365 >> 14}, Case{3000, 0, (4000 + 2 * 1000) * 1365 >> 14}}) {
        clear_tables();
        SceneLineInstance in = build(list({two_points(c.z0, c.z1, 0)}));
        load_view();
        scene_line_object_draw_plain(&in);
        EXPECT_EQ(g_scene_context.last_depth, c.depth);
        EXPECT_EQ(at_entry(ot_, i32(c.depth >> 2)), std::vector<u32>{addr32(record(in, 0))});
        // The points went into this frame's packet only.
        EXPECT_NE(record(in, 0)[2], 0u);
        EXPECT_EQ(record(in, 0)[4 + 2], 0u);
    }
    // A poly-line whose average clamps at 16383 lands in the last entry.
    clear_tables();
    SceneLineEntryDesc e;
    e.vertices.assign(4, {0, 0, 32767, 0});
    e.groups = {{2, {SceneLineRecordDesc{}}}};
    SceneLineInstance far = build(list({e}));
    load_view(0, 0, 32767);
    scene_line_object_draw_plain(&far);
    EXPECT_EQ(g_scene_context.last_depth, 16383u);
    EXPECT_EQ(at_entry(ot_, 4095).size(), 1u);
}

// A remainder of one vertex is projected alone, of two as a triple that
// repeats the last: every point lands where a single projection puts it.
TEST_F(SceneLines, VertexRemaindersProjectLikeSingleVertices) {
    std::vector<ShortVector> v;
    for (i16 i = 0; i < 5; ++i) v.push_back({i16(40 * i - 80), i16(15 * i), i16(100 * i), 0});
    for (u32 count : {4u, 5u}) {
        load_view();
        SceneVertexEntry out[5]{};
        scene_vertices_transform(v.data(), count, out);
        for (u32 i = 0; i < count; ++i) {
            ScreenXY xy;
            i32 cue;
            u32 flag;
            project_vertex(&v[i], &xy, &cue, &flag);
            EXPECT_EQ(out[i].screen_xy, xy.packed()) << count << " " << i;
            EXPECT_EQ(out[i].depth, u32(g_depth_queue.SZ3)) << count << " " << i;
            EXPECT_EQ(out[i].cue, g_fog_table[out[i].depth >> 6]);
        }
    }
}

// Re-lit colours go into both buffers: fog factor 0 leaves the source
// colours, 4096 gives the far colour; flat kinds by the average depth,
// gouraud kinds by each point.
TEST_F(SceneLines, RelitColoursFollowTheFogFactor) {
    const u8 blue[4] = {0, 0, 255, 0};
    struct Case {
        u16 kind;
        i32 near, far;
        u32 colour0, colour1;  // of the line packet's colour words 0 and 1
    };
    const Case cases[] = {
        {0, 60000, 65535, 0x42203040, 0},
        {0, 0, 1, 0x42FF0000, 0},
        {6, 60000, 65535, 0x42203040, 0x00605040},
        {6, 0, 1, 0x42FF0000, 0x00FF0000},
        {12, 0, 1, 0x42FF0000, 0x42FF0000},
    };
    for (const Case& c : cases) {
        fog_set(c.near, c.far, blue);
        SceneLineInstance in = build(list({two_points(0, 0, c.kind)}));
        load_view();
        scene_line_object_draw_relit(&in);
        const SceneKindRow& k = g_scene_kinds[c.kind];
        for (u32 b = 0; b < 2; ++b) {
            const u32* line = record(in, 0) + b * k.packet_words + (c.kind >= 9 ? 2 : 0);
            EXPECT_EQ(line[1], c.colour0) << c.kind << " buffer " << b;
            if (k.gouraud) {
                EXPECT_EQ(line[3], c.colour1) << c.kind << " buffer " << b;
            }
        }
        EXPECT_EQ(g_scene_context.source.get(), from32<const u32>(in.list->stream) + 1 + k.source_words);
    }
}

TEST_F(SceneLines, FadeWritesOneBufferTowardItsColour) {
    const u8 grey[4] = {100, 100, 100, 0};
    fog_set(1000, 2000, grey);
    SceneLineInstance in = build(list({two_points(0, 0, 15)}));
    const u8 red[3] = {255, 0, 0};
    struct Case {
        i16 factor;
        u32 buffer;
        u32 colour0, colour1;
    };
    for (const Case& c : {Case{0, 1, 0x42203040, 0x20605040}, Case{4096, 0, 0x420000FF, 0x200000FF}}) {
        scene_line_object_fade(&in, c.buffer, red, c.factor);
        const u32* line = record(in, 0) + c.buffer * g_scene_kinds[15].packet_words + 2;
        EXPECT_EQ(line[1], c.colour0);
        EXPECT_EQ(line[3], c.colour1);
        EXPECT_EQ(g_geometry_registers.RFC, 16 * 100) << "far colour restored";
    }
    // The other buffer kept its built colours, and its packets are whole.
    EXPECT_EQ(record(in, 0)[3], 0x420000FFu);
    EXPECT_EQ(record(in, 0)[7 + 3], 0x42203040u);
    EXPECT_EQ(record(in, 0)[7], addr32(record(in, 0) + 9));
    EXPECT_EQ(record(in, 0)[7 + 1], 0xE1000620u);
}

// Wholly beyond the fog: re-lit once, then plain until it enters the fog.
TEST_F(SceneLines, FogStateRelightsOnceBeyondTheFog) {
    const u8 blue[4] = {0, 0, 255, 0};
    fog_set(100, 200, blue);
    SceneLineInstance in = build(list({two_points(0, 0, 0)}));
    const SceneBox box{{-50, 50, -10, 10, 0, 0}};
    u32* colour = record(in, 0) + 1;
    auto due_draw = [&](i32 depth) {
        in.refresh_flags |= 0x80;
        *colour = 0x42010203;
        load_view(0, 0, depth);
        scene_line_object_draw(&in, &box);
        return *colour;
    };
    EXPECT_EQ(due_draw(1000), 0x42FF0000u);
    EXPECT_EQ(in.fog_state, 1);
    EXPECT_EQ(due_draw(1000), 0x42010203u) << "plain while it stays beyond";
    const u32 inside = due_draw(150);
    EXPECT_NE(inside, 0x42010203u) << "inside the fog: re-lit";
    EXPECT_NE(inside, 0x42FF0000u);
    EXPECT_EQ(in.fog_state, 0);
    // Wholly nearer than the fog: re-lit once (unfogged), then plain.
    EXPECT_EQ(due_draw(60), 0x42203040u);
    EXPECT_EQ(in.fog_state, -1);
    EXPECT_EQ(due_draw(60), 0x42010203u);
    g_refresh_mask = 0;  // not due: plain, whatever the fog
    *colour = 0x42010203;
    load_view(0, 0, 150);
    scene_line_object_draw(&in, &box);
    EXPECT_EQ(*colour, 0x42010203u);
}

TEST_F(SceneLines, EmptyListsAndGroupsBuildTheirHeadersOnly) {
    SceneLineInstance empty = build(list({}));
    EXPECT_EQ(scene_line_list_buffer_words(empty.list), 2u);
    load_view();
    scene_line_object_draw_relit(&empty);
    const u8 red[3] = {255, 0, 0};
    scene_line_object_fade(&empty, 0, red, 4096);
    EXPECT_EQ(g_geometry_registers.RFC, i32(16 * (g_fog_colour & 0xFF)));
    EXPECT_TRUE(linked(ot_).empty());

    // A group of no records, and a kind outside the format: headers alone;
    // the group after them is drawn.
    SceneLineEntryDesc e = two_points(0, 0, 0);
    e.groups.insert(e.groups.begin(), {SceneLineGroupDesc{3, {}}, SceneLineGroupDesc{30, {}}});
    SceneLineInstance in = build(list({e}));
    EXPECT_EQ(scene_line_list_buffer_words(in.list), 2u + 2 + 1 + 1 + 1 + 9);
    u32* after = record(in, 0);  // behind the empty group's header
    EXPECT_EQ(scene_build_plain_g2(&g_scene_context, after, 0), after);
    scene_line_object_draw_relit(&in);
    EXPECT_EQ(linked(ot_).size(), 1u);
    EXPECT_EQ(record(in, 2)[1], 0x42203040u) << "its colour read past both headers (no fog)";
}

TEST_F(SceneLines, LazyBuildRetriesAfterAFailedAllocation) {
    SceneLineInstance in{};
    in.list = list({two_points(0, 0, 0)});
    const SceneBox box{{-50, 50, -10, 10, 0, 0}};
    load_view();
    g_alloc_failures = 1;
    scene_line_object_draw(&in, &box);
    EXPECT_FALSE(in.buffer);
    EXPECT_TRUE(linked(ot_).empty());
    scene_line_object_draw(&in, &box);
    ASSERT_TRUE(in.buffer);
    EXPECT_EQ(linked(ot_).size(), 1u);
    mem_free(in.buffer);
}

TEST_F(SceneLines, BoxOnScreen) {
    struct Case {
        SceneBox box;
        i32 depth;      // view translation z
        i32 limit;
        u32 mask;
        i32 visible;
    };
    const Case cases[] = {
        {{{160, 200, -10, 10, 0, 0}}, 1000, 65535, 0, 1},   // touches x = 160
        {{{161, 200, -10, 10, 0, 0}}, 1000, 65535, 0, 0},
        {{{-10, 10, -300, -120, 0, 0}}, 1000, 65535, 0, 1}, // touches y = -120
        {{{-10, 10, -10, 10, 0, 0}}, -5000, 65535, 0, 0},   // behind: depth 0
        {{{-10, 10, -10, 10, 0, 0}}, 1000, 1000, 0, 0},     // at the depth limit
        {{{-10, 10, -10, 10, 0, 0}}, 1000, 1001, 0, 1},
        {{{-10, 10, -10, 10, 0, 0}}, 200, 65535, 0, 1},      // nearer than half the distance
        {{{-10, 10, -10, 10, 0, 0}}, 200, 65535, 0x20000, 0},
    };
    for (const Case& c : cases) {
        load_view(0, 0, c.depth);
        EXPECT_EQ(scene_box_on_screen(&c.box, c.limit, c.mask), c.visible)
            << c.box.v[0] << " " << c.box.v[2] << " " << c.depth << " " << c.limit << " " << c.mask;
    }
}

}  // namespace
