// Group handlers: one packet group drawn with the colours its packets hold.
// For every slot the vertex copies are projected into the xy words of the
// current buffer's packet (also for a packet that is then not linked); a
// projection error (FLAG bit 31) or a cross product <= 0 of the first three
// points leaves it out; otherwise it is linked with ot_link_if_drawable at
// entry (average depth >> (14 - depth bits)).
//
// Also the small geometry helpers other code shares: vertex morphing, the
// two-vertex projections, rotation of one vector and the four-vertex
// projection with a facing test.
#pragma once
#include "game/render/draw_context.h"

// Copied layout, by form.
GroupHandler group_draw_ft3;
GroupHandler group_draw_ft4;
GroupHandler group_draw_gt3;
GroupHandler group_draw_gt4;
GroupHandler group_draw_f3;
GroupHandler group_draw_f4;
GroupHandler group_draw_g3;
GroupHandler group_draw_g4;

// Indexed layout: only FT3, FT4 and F4 draw; the other five hand over to an
// empty model-sort entry of the graphics library and draw nothing.
IndexedGroupHandler group_draw_indexed_ft3;
IndexedGroupHandler group_draw_indexed_ft4;
IndexedGroupHandler group_draw_indexed_gt3;
IndexedGroupHandler group_draw_indexed_gt4;
IndexedGroupHandler group_draw_indexed_f3;
IndexedGroupHandler group_draw_indexed_f4;
IndexedGroupHandler group_draw_indexed_g3;
IndexedGroupHandler group_draw_indexed_g4;

// v[i] += (delta[i] x weight) >> 12 for x, y, z (weight 4.12); nothing for n <= 0.
void vertex_morph_add(ShortVector* vertices, ShortVector* deltas, i32 n, i32 weight);
// out[i] = base[i] + ((delta[i] x weight) >> 12) for x, y, z.
void vertex_morph_blend(ShortVector* out, ShortVector* base, ShortVector* deltas, i32 n, i32 weight);
// project_vertex of p0 then p1; the caller's flag gets both. Returns the
// second depth result (screen depth / 4).
i32 project_two_vertices(const ShortVector* p0, const ShortVector* p1, ScreenXY* xy0, ScreenXY* xy1, i32* depth_cue,
                         u32* flag);
// As above, returning (d0 + d1) / 2.
i32 project_two_average_depth(const ShortVector* p0, const ShortVector* p1, ScreenXY* xy0, ScreenXY* xy1,
                              i32* depth_cue, u32* flag);
// (current rotation x in) >> 12 saturated to 16 bits (flag 0x1000000), no
// translation; left in IR1..IR3 and written to out.
void rotate_vector_current(const ShortVector* in, i16 out[3]);
// The eight corners of a box {x0, x1, y0, y1, z0, z1} projected with the
// current transform in three triples ({x0 y0 z0, x1 y0 z0, x0 y1 z0},
// {x0 y0 z1, x1 y0 z1, x0 y1 z1}, {x1 y1 z0, x1 y1 z1, x1 y1 z1}: the last
// corner twice): their screen points and depths, and the OR of the three
// projections' flag words.
struct BoxCorners {
    ScreenXY xy[8];
    i32 depth[8];
    u32 flags;
};
BoxCorners project_box_corners(const i16 box[6]);

// project_three of p0..p2; returns the cross product c of the three points.
// c < 0: nothing else is written. Otherwise the points, p3's projection, the
// depth cue (IR0), the OR of the flags and average_depth4 are written.
i32 project_four_facing(const ShortVector* p0, const ShortVector* p1, const ShortVector* p2, const ShortVector* p3,
                        ScreenXY* xy0, ScreenXY* xy1, ScreenXY* xy2, ScreenXY* xy3, i32* depth_cue, i32* average,
                        u32* flag);
