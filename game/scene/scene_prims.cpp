/*
 * Turns line records into linked GPU packets and supplies the projection and visibility tests that
 * go with them. Vertices are first projected into an array of screen position, depth and cue; the
 * builders then pick entries from it by the byte indices in each record, fill the packet of the
 * current buffer and link it by mean depth. Plain builders stop there, while relit ones also walk
 * the source colours in step with the records and write fogged colours. All projection uses
 * whatever rotation and translation the caller has loaded.
 */
#include "game/scene/scene_prims.h"

#include <algorithm>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "game/render/fog.h"
#include "game/render/group_draw.h"
#include "game/render/ot_links.h"

SceneDrawContext g_scene_context;

namespace {

using C = SceneColours;

// A two-point line counts its second point twice to use the three-point average, so the result
// leans two to one towards that point.
u32 average_depth(u32 points, const u32 d[4]) {
    if (points == 2) return u32(average_depth3(u16(d[0]), u16(d[1]), u16(d[1])));
    if (points == 3) return u32(average_depth3(u16(d[0]), u16(d[1]), u16(d[2])));
    return u32(average_depth4(u16(d[0]), u16(d[1]), u16(d[2]), u16(d[3])));
}

}  // namespace

template <u32 Kind, bool Relit>
u32* scene_build(SceneDrawContext* context, u32* records, u32 count) {
    const SceneKindRow& k = g_scene_kinds[Kind];
    constexpr bool semi = Kind >= kSceneSemiKinds;
    // In the semi kinds a two-word draw-mode packet comes first, so the line's own words start at
    // 2.
    const u32 line_at = semi ? 2 : 0;
    // Done even when count is 0, so that the source stream stays level with the record stream. A
    // plain build leaves the source pointer alone.
    if (Relit) context->source = context->source.get() + 1;  // the group header
    u32* record = records;
    for (u32 r = 0; r < count; ++r, record += k.record_words) {
        u32* packet = record + context->buffer_index * k.packet_words;
        u32* line = packet + line_at;
        // The record's last word holds one vertex index per byte, first point lowest: 0x0201 joins
        // vertices 1 and 2.
        const u32 index = record[k.record_words - 1];
        u32 d[4] = {};
        u8 at[4] = {};
        for (u32 p = 0; p < k.points; ++p) {
            at[p] = u8(index >> (8 * p));
            const SceneVertexEntry& v = context->vertices[at[p]];
            line[scene_xy_word(k, p)] = v.screen_xy;
            d[p] = v.depth;
        }
        const u32 depth = average_depth(k.points, d);
        context->last_depth = depth;
        // The table has to cover every depth after the shift, as the index is used unchecked.
        PacketTag* entry = context->ot.get() + (depth >> context->depth_shift);
        if (semi)
            ot_link_pair(entry, packet);
        else
            ot_add_packet(entry, packet);
        if (!Relit) continue;

        // Colours into both buffers' packets.
        const u32* source = context->source.get();
        for (u32 p = 0; p < (k.gouraud ? k.points : 1u); ++p) {
            // A flat line has one colour, fogged by its mean depth. A gouraud line fogs each point
            // by that vertex's cue, starting from its own source colour or from one shared by all
            // points.
            u32 colour;
            if (k.colours == C::kFlat)
                colour = fog_blend(source[0], fog_factor_flat(depth));
            else
                colour = fog_blend(source[k.colours == C::kOwnPerPoint ? p : 0],
                                   i32(context->vertices[at[p]].cue & 0xFFFF));
            const u32 word = line_at + scene_colour_word(k, p);
            // Positions go only into the current buffer's packet, but colours go into both,
            // because the next frame may use a plain build that leaves colours untouched.
            record[word] = colour;
            record[k.packet_words + word] = colour;
        }
        context->source = source + k.source_words;
    }
    // Points just past the last record, where the next group's header stands.
    return record;
}

// Indexed by kind. The second and third gouraud rows are the same functions, since those kinds
// differ only in where colours come from, which a plain build never reads.
const ScenePrimitiveTable g_scene_plain_table = {{
    scene_build_plain_f2, scene_build_plain_f3, scene_build_plain_f4,           //
    scene_build_plain_g2, scene_build_plain_g3, scene_build_plain_g4,           //
    scene_build_plain_g2, scene_build_plain_g3, scene_build_plain_g4,           //
    scene_build_plain_f2_st, scene_build_plain_f3_st, scene_build_plain_f4_st,  //
    scene_build_plain_g2_st, scene_build_plain_g3_st, scene_build_plain_g4_st,  //
    scene_build_plain_g2_st, scene_build_plain_g3_st, scene_build_plain_g4_st,
}};

const ScenePrimitiveTable g_scene_relit_table = {{
    scene_build_relit_f2, scene_build_relit_f3, scene_build_relit_f4,                                //
    scene_build_relit_g2, scene_build_relit_g3, scene_build_relit_g4,                                //
    scene_build_relit_g2_colours, scene_build_relit_g3_colours, scene_build_relit_g4_colours,        //
    scene_build_relit_f2_st, scene_build_relit_f3_st, scene_build_relit_f4_st,                       //
    scene_build_relit_g2_st, scene_build_relit_g3_st, scene_build_relit_g4_st,                       //
    scene_build_relit_g2_colours_st, scene_build_relit_g3_colours_st, scene_build_relit_g4_colours_st,
}};

void scene_vertices_transform_with(const ShortVector* vertices, u32 count, SceneVertexEntry* out, const u16* table) {
    auto store = [&](u32 i, ScreenXY xy, u32 depth) {
        out[i].screen_xy = xy.packed();
        out[i].depth = depth;
        // One table entry covers 64 depth units: depth 6400 reads entry 100, and a 16-bit depth
        // always stays within the 1024 entries.
        out[i].cue = table[(depth >> 6) & 1023];
    };
    u32 i = 0;
    ScreenXY xy[3];
    i32 cue;
    u32 flag;
    for (; i + 3 <= count; i += 3) {
        project_three(&vertices[i], &vertices[i + 1], &vertices[i + 2], &xy[0], &xy[1], &xy[2], &cue, &flag);
        // The depths must be taken before the next projection, which overwrites the queue.
        store(i, xy[0], g_depth_queue.SZ1);
        store(i + 1, xy[1], g_depth_queue.SZ2);
        store(i + 2, xy[2], g_depth_queue.SZ3);
    }
    if (count - i == 1) {
        project_vertex(&vertices[i], &xy[0], &cue, &flag);
        // A single projection pushes its depth in at the end of the queue, hence SZ3 here.
        store(i, xy[0], g_depth_queue.SZ3);
    } else if (count - i == 2) {
        // The last vertex is passed twice to fill the triple without reading beyond the list; the
        // third result is dropped.
        project_three(&vertices[i], &vertices[i + 1], &vertices[i + 1], &xy[0], &xy[1], &xy[2], &cue, &flag);
        store(i, xy[0], g_depth_queue.SZ1);
        store(i + 1, xy[1], g_depth_queue.SZ2);
    }
}

void scene_vertices_transform(const ShortVector* vertices, u32 count, SceneVertexEntry* out) {
    scene_vertices_transform_with(vertices, count, out, g_fog_table);
}

void scene_vertices_transform_cued(const ShortVector* vertices, u32 count, SceneVertexEntry* out) {
    // The plain transform already stores a cue for every vertex, so nothing is added.
    scene_vertices_transform(vertices, count, out);
}

i32 scene_box_on_screen(const SceneBox* box, i32 depth_limit, u32 flag_mask) {
    const BoxCorners c = project_box_corners(box->v);
    // With a mask of 0 no projection flag can reject the box.
    if (c.flags & flag_mask) return 0;
    i32 min_x = c.xy[0].x, max_x = min_x, min_y = c.xy[0].y, max_y = min_y;
    i32 min_z = c.depth[0], max_z = min_z;
    for (int i = 1; i < 8; ++i) {
        min_x = std::min<i32>(min_x, c.xy[i].x);
        max_x = std::max<i32>(max_x, c.xy[i].x);
        min_y = std::min<i32>(min_y, c.xy[i].y);
        max_y = std::max<i32>(max_y, c.xy[i].y);
        min_z = std::min(min_z, c.depth[i]);
        max_z = std::max(max_z, c.depth[i]);
    }
    // Tests the corners' bounding rectangle against a 320 by 240 screen centred on 0, edges
    // included: x from 150 to 400 passes, from 161 to 400 fails. At least one corner must have
    // depth 1 or more, and the nearest must be under the limit.
    return min_y <= 120 && max_y >= -120 && min_x <= 160 && max_x >= -160 && min_z < depth_limit && max_z >= 1;
}

void scene_box_depths(const SceneBox* box, i32* nearest, i32* farthest) {
    // The depths are returned as projected, with no screen test.
    const BoxCorners c = project_box_corners(box->v);
    *nearest = *std::min_element(c.depth, c.depth + 8);
    *farthest = *std::max_element(c.depth, c.depth + 8);
}
