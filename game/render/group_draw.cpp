/*
 * Projects the primitives of one packet group and links the visible ones into the ordering table
 * without touching their colours. Each named entry fixes a form at compile time; draw_group walks
 * the slots and finds their vertices, and draw_slot projects, tests and links one packet. The
 * helpers after them morph vertices, rotate a vector and project points for other callers. They
 * share the geometry registers and the depth queue, so depths left there must be read before the
 * next projection replaces them.
 */
#include "game/render/group_draw.h"

#include <algorithm>

#include "game/render/model.h"
#include "game/render/ot_links.h"
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/geometry_model_sort.h"

namespace {

// The drawing of one slot, its vertices already located.
template <u32 Form>
void draw_slot(u32* packet, const ShortVector* const* v, PacketTag* ot, u32 depth_down) {
    i32 cue;
    u32 flag;
    i32 average;
    auto xy = [packet](u32 k) { return form_xy(packet, Form, k); };
    if constexpr (form_vertex_count(Form) == 3)
        average = project_three_average_depth(v[0], v[1], v[2], xy(0), xy(1), xy(2), &cue, &flag);
    else
        average = project_four_average_depth(v[0], v[1], v[2], v[3], xy(0), xy(1), xy(2), xy(3), &cue, &flag);
    if (flag & GeoFlag::kError) return;
    // The cross product is taken from the xy words the projection has just written into the
    // packet, so this test cannot move ahead of it.
    if (normal_clip_packed(packet[kFormXyWords[Form][0]], packet[kFormXyWords[Form][1]], packet[kFormXyWords[Form][2]]) <= 0)
        return;
    ot_link_if_drawable(ot_entry(ot, u32(average) >> depth_down), packet);
}

// 14 - depth bits, kept to a shift the table can take.
u32 depth_down(i32 depth_bits) {
    // With 12 depth bits the shift is 2, so an average depth of 8000 goes to entry 2000. More than
    // 14 bits gives shift 0, and a negative count is held to 14.
    const i32 d = 14 - depth_bits;
    return u32(d < 0 ? 0 : d > 14 ? 14 : d);
}

// The slots of one group: vertex copies, or (indexed) vertices in block.
template <u32 Form, bool Indexed>
void draw_group(u32* group, const ShortVector* block, PacketTag* ot, i32 depth_bits, u32 buffer) {
    const u32 n = group_count(*group);
    const u32 pw = form_packet_words(Form);
    const u32 down = depth_down(depth_bits);
    // Indexed slots have their own size, since their vertices lie in the shared block; a wrong
    // stride would misread every slot after the first.
    const u32 slot_words = Indexed ? form_indexed_slot_words(Form) : form_slot_words(Form);
    // The group's first word is its header, which holds the count; the slots follow it.
    u32* slot = group + 1;
    for (u32 s = 0; s < n; ++s, slot += slot_words) {
        const ShortVector* v[4];
        for (u32 k = 0; k < form_vertex_count(Form); ++k) v[k] = slot_vertex(slot, Form, Indexed, block, k);
        // A slot begins with two packets, one for each buffer, and the low bit of the buffer
        // number picks the one to draw.
        draw_slot<Form>(slot + (buffer & 1) * pw, v, ot, down);
    }
}

// Copied slots carry their own vertices, so no block is passed.
template <u32 Form>
void group_draw(u32* group, PacketTag* ot, i32 depth_bits, u32 buffer) {
    draw_group<Form, false>(group, nullptr, ot, depth_bits, buffer);
}

template <u32 Form>
void group_draw_indexed(u32* group, ShortVector* block, PacketTag* ot, i32 depth_bits, u32 buffer) {
    draw_group<Form, true>(group, block, ot, depth_bits, buffer);
}

// Takes the indexed handlers' arguments only to match their signature; the group is not read.
void hand_to_sort_stub(u32*, ShortVector*, PacketTag*, i32, u32) { sort_model_stub(); }

}  // namespace

void group_draw_ft3(u32* g, PacketTag* o, i32 d, u32 b) { group_draw<kFormFT3>(g, o, d, b); }
void group_draw_ft4(u32* g, PacketTag* o, i32 d, u32 b) { group_draw<kFormFT4>(g, o, d, b); }
void group_draw_gt3(u32* g, PacketTag* o, i32 d, u32 b) { group_draw<kFormGT3>(g, o, d, b); }
void group_draw_gt4(u32* g, PacketTag* o, i32 d, u32 b) { group_draw<kFormGT4>(g, o, d, b); }
void group_draw_f3(u32* g, PacketTag* o, i32 d, u32 b) { group_draw<kFormF3>(g, o, d, b); }
void group_draw_f4(u32* g, PacketTag* o, i32 d, u32 b) { group_draw<kFormF4>(g, o, d, b); }
void group_draw_g3(u32* g, PacketTag* o, i32 d, u32 b) { group_draw<kFormG3>(g, o, d, b); }
void group_draw_g4(u32* g, PacketTag* o, i32 d, u32 b) { group_draw<kFormG4>(g, o, d, b); }

void group_draw_indexed_ft3(u32* g, ShortVector* v, PacketTag* o, i32 d, u32 b) {
    group_draw_indexed<kFormFT3>(g, v, o, d, b);
}
void group_draw_indexed_ft4(u32* g, ShortVector* v, PacketTag* o, i32 d, u32 b) {
    group_draw_indexed<kFormFT4>(g, v, o, d, b);
}
void group_draw_indexed_f4(u32* g, ShortVector* v, PacketTag* o, i32 d, u32 b) {
    group_draw_indexed<kFormF4>(g, v, o, d, b);
}
void group_draw_indexed_gt3(u32* g, ShortVector* v, PacketTag* o, i32 d, u32 b) { hand_to_sort_stub(g, v, o, d, b); }
void group_draw_indexed_gt4(u32* g, ShortVector* v, PacketTag* o, i32 d, u32 b) { hand_to_sort_stub(g, v, o, d, b); }
void group_draw_indexed_f3(u32* g, ShortVector* v, PacketTag* o, i32 d, u32 b) { hand_to_sort_stub(g, v, o, d, b); }
void group_draw_indexed_g3(u32* g, ShortVector* v, PacketTag* o, i32 d, u32 b) { hand_to_sort_stub(g, v, o, d, b); }
void group_draw_indexed_g4(u32* g, ShortVector* v, PacketTag* o, i32 d, u32 b) { hand_to_sort_stub(g, v, o, d, b); }

// Works in place, so repeated calls add up; vertex_morph_blend starts from the base each time
// instead.
void vertex_morph_add(ShortVector* vertices, ShortVector* deltas, i32 n, i32 weight) {
    add_scaled_vectors(vertices, deltas, n, weight);
}

void vertex_morph_blend(ShortVector* out, ShortVector* base, ShortVector* deltas, i32 n, i32 weight) {
    for (i32 i = 0; i < n; ++i) {
        // Base 100, delta 50 and weight 2048 give 100 + 25 = 125. The shift rounds down, so a
        // delta of -1 at that weight still subtracts 1, and a sum outside 16 bits wraps instead of
        // saturating.
        auto blend = [weight](i16 b, i16 d) { return i16(u16(u32(i32(b) + ((i32(d) * weight) >> 12)))); };
        out[i].x = blend(base[i].x, deltas[i].x);
        out[i].y = blend(base[i].y, deltas[i].y);
        out[i].z = blend(base[i].z, deltas[i].z);
    }
}

i32 project_two_vertices(const ShortVector* p0, const ShortVector* p1, ScreenXY* xy0, ScreenXY* xy1, i32* depth_cue,
                         u32* flag) {
    // Each projection reports its own flag word, so the first is held apart and joined in
    // afterwards; otherwise an error on p0 would be lost.
    u32 first = 0;
    project_vertex(p0, xy0, depth_cue, &first);
    const i32 d = project_vertex(p1, xy1, depth_cue, flag);
    *flag |= first;
    return d;
}

i32 project_two_average_depth(const ShortVector* p0, const ShortVector* p1, ScreenXY* xy0, ScreenXY* xy1,
                              i32* depth_cue, u32* flag) {
    u32 first = 0;
    const i32 d0 = project_vertex(p0, xy0, depth_cue, &first);
    const i32 d1 = project_vertex(p1, xy1, depth_cue, flag);
    *flag |= first;
    return (d0 + d1) / 2;
}

void rotate_vector_current(const ShortVector* in, i16 out[3]) {
    GeometryRegisters& r = g_geometry_registers;
    r.V0.x = in->x;
    r.V0.y = in->y;
    r.V0.z = in->z;
    // Cleared so that FLAG afterwards tells only of this rotation.
    r.FLAG = 0;
    const Matrix& m = g_current_matrix;
    i16* ir[3] = {&r.IR1, &r.IR2, &r.IR3};
    i32* mac[3] = {&r.MAC1, &r.MAC2, &r.MAC3};
    for (int i = 0; i < 3; ++i) {
        // Summed as unsigned so that an overflow wraps in a defined way. A row of (4096, 0, 0)
        // returns x itself. The input is read again for each row, so out must not overlap it.
        const i32 v = i32(u32(m.m[i][0] * in->x) + u32(m.m[i][1] * in->y) + u32(m.m[i][2] * in->z)) >> 12;
        *mac[i] = v;
        i32 s = v;
        // MAC keeps the full value while IR and out get the held one; one flag bit serves all
        // three axes.
        if (s < -32768 || s > 32767) {
            s = s < 0 ? -32768 : 32767;
            r.FLAG |= GeoFlag::kIr1;
        }
        *ir[i] = i16(s);
        out[i] = i16(s);
    }
}

BoxCorners project_box_corners(const i16 box[6]) {
    const i16 x0 = box[0], x1 = box[1], y0 = box[2], y1 = box[3], z0 = box[4], z1 = box[5];
    const ShortVector corners[9] = {
        {x0, y0, z0, 0}, {x1, y0, z0, 0}, {x0, y1, z0, 0},  //
        {x0, y0, z1, 0}, {x1, y0, z1, 0}, {x0, y1, z1, 0},  //
        {x1, y1, z0, 0}, {x1, y1, z1, 0}, {x1, y1, z1, 0},
    };
    // Starts zeroed, because the flags of the three projections are ORed into it.
    BoxCorners out{};
    ScreenXY xy[9];
    for (int t = 0; t < 3; ++t) {
        i32 cue;
        u32 flag;
        project_three(&corners[3 * t], &corners[3 * t + 1], &corners[3 * t + 2], &xy[3 * t], &xy[3 * t + 1],
                      &xy[3 * t + 2], &cue, &flag);
        out.flags |= flag;
        // The depth queue holds this triple's depths in vertex order, and the next triple pushes
        // them out.
        const i32 z[3] = {g_depth_queue.SZ1, g_depth_queue.SZ2, g_depth_queue.SZ3};
        // Three triples make nine points, so the bound of 8 drops the repeated last corner.
        for (int k = 0; k < 3 && 3 * t + k < 8; ++k) out.depth[3 * t + k] = z[k];
    }
    std::copy(xy, xy + 8, out.xy);
    return out;
}

i32 project_four_facing(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2, const ShortVector* p3,
                        ScreenXY* xy0, ScreenXY* xy1, ScreenXY* xy2, ScreenXY* xy3, i32* depth_cue, i32* average,
                        u32* flag) {
    // The points go to locals first so that xy0 to xy2 keep their old contents on the early
    // return; flag already holds the first projection's word by then.
    ScreenXY s0, s1, s2;
    i32 cue;
    project_three(p0, p1, p2, &s0, &s1, &s2, &cue, flag);
    const i32 c = normal_clip_packed(s0.packed(), s1.packed(), s2.packed());
    // Only a negative product returns early; three points in a line (c = 0) go on, unlike in the
    // group drawing above.
    if (c < 0) return c;
    *xy0 = s0;
    *xy1 = s1;
    *xy2 = s2;
    u32 fourth = 0;
    project_vertex(p3, xy3, &cue, &fourth);
    *depth_cue = g_geometry_registers.IR0;
    *flag |= fourth;
    // The fourth projection has pushed the queue by one, so the four depths now stand in SZ0 to
    // SZ3 in vertex order.
    const DepthQueue& q = g_depth_queue;
    *average = average_depth4(q.SZ0, q.SZ1, q.SZ2, q.SZ3);
    return c;
}
