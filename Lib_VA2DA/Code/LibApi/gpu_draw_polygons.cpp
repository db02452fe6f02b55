// The eight polygon drawers: flat and gouraud triangles and quads, with and
// without texture.
#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"
#include "Lib_VA2DA/Code/LibApi/gpu_draw_rules.h"
#include "platform/display/uv_calibration.h"

using namespace gpu_draw;
using host::D3DSHADE_FLAT;
using host::D3DSHADE_GOURAUD;

namespace {

// Each drawer's own vertices, refilled for every packet.
struct PolygonVertices {
    ScreenVertex f3[3], ft3[3], g3[3], gt3[3];
    ScreenVertex f4[4], ft4[4], g4[4], gt4[4];
};
PolygonVertices g_polygon_vertices;

// The calibrated coordinate of texel n: the first table when the
// coordinates grow from vertex a to vertex b, the second otherwise.
const float* uv_table(u8 a, u8 b) { return g_uv_tables[a < b ? 0 : 1]; }

// Vertex i gets the coordinates of uv i from the chosen U and V tables.
template <u32 N>
void set_uv(ScreenVertex* v, const float* ut, const float* vt, const PacketUV* const (&uv)[N]) {
    for (u32 i = 0; i < N; ++i) {
        v[i].u = ut[uv[i]->u];
        v[i].v = vt[uv[i]->v];
    }
}

// Triangles choose the U table by u0 against u1 and the V table by v0
// against v2.
void set_triangle_uv(ScreenVertex* v, const PacketUV& uv0, const PacketUV& uv1, const PacketUV& uv2) {
    set_uv(v, uv_table(uv0.u, uv1.u), uv_table(uv0.v, uv2.v), {&uv0, &uv1, &uv2});
}

// Quads choose both tables by uv0 against uv3.
void set_quad_uv(ScreenVertex* v, const PacketUV& uv0, const PacketUV& uv1, const PacketUV& uv2,
                 const PacketUV& uv3) {
    set_uv(v, uv_table(uv0.u, uv3.u), uv_table(uv0.v, uv3.v), {&uv0, &uv1, &uv2, &uv3});
}

}  // namespace

u8 draw_f3(const PacketF3* p) {
    ScreenVertex* v = g_polygon_vertices.f3;
    place_points(v, {&p->xy0, &p->xy1, &p->xy2});
    const Rgb c = head_rgb(p);
    const Rgb colours[3] = {c, c, c};
    return draw_untextured(v, 3, colours, p->code, D3DSHADE_FLAT, StripDraw{});
}

u8 draw_f4(const PacketF4* p) {
    ScreenVertex* v = g_polygon_vertices.f4;
    place_points(v, {&p->xy0, &p->xy1, &p->xy2, &p->xy3});
    const Rgb c = head_rgb(p);
    const Rgb colours[4] = {c, c, c, c};
    return draw_untextured(v, 4, colours, p->code, D3DSHADE_FLAT, StripDraw{});
}

u8 draw_g3(const PacketG3* p) {
    ScreenVertex* v = g_polygon_vertices.g3;
    place_points(v, {&p->xy0, &p->xy1, &p->xy2});
    const Rgb colours[3] = {head_rgb(p), rgb_of(p->rgb1), rgb_of(p->rgb2)};
    return draw_untextured(v, 3, colours, p->code, D3DSHADE_GOURAUD, StripDraw{});
}

u8 draw_g4(const PacketG4* p) {
    ScreenVertex* v = g_polygon_vertices.g4;
    place_points(v, {&p->xy0, &p->xy1, &p->xy2, &p->xy3});
    const Rgb colours[4] = {head_rgb(p), rgb_of(p->rgb1), rgb_of(p->rgb2), rgb_of(p->rgb3)};
    return draw_untextured(v, 4, colours, p->code, D3DSHADE_GOURAUD, StripDraw{});
}

u8 draw_ft3(const PacketFT3* p) {
    ScreenVertex* v = g_polygon_vertices.ft3;
    place_points(v, {&p->xy0, &p->xy1, &p->xy2});
    set_triangle_uv(v, p->uv0, p->uv1, p->uv2);
    const Rgb c = head_rgb(p);
    const Rgb colours[3] = {c, c, c};
    return draw_textured(v, 3, colours, p->code, D3DSHADE_FLAT, TexturedKind::Polygon);
}

u8 draw_ft4(const PacketFT4* p) {
    ScreenVertex* v = g_polygon_vertices.ft4;
    place_points(v, {&p->xy0, &p->xy1, &p->xy2, &p->xy3});
    set_quad_uv(v, p->uv0, p->uv1, p->uv2, p->uv3);
    const Rgb c = head_rgb(p);
    const Rgb colours[4] = {c, c, c, c};
    return draw_textured(v, 4, colours, p->code, D3DSHADE_FLAT, TexturedKind::PolygonFt4);
}

u8 draw_gt3(const PacketGT3* p) {
    ScreenVertex* v = g_polygon_vertices.gt3;
    place_points(v, {&p->xy0, &p->xy1, &p->xy2});
    set_triangle_uv(v, p->uv0, p->uv1, p->uv2);
    const Rgb colours[3] = {head_rgb(p), rgb_of(p->rgb1), rgb_of(p->rgb2)};
    return draw_textured(v, 3, colours, p->code, D3DSHADE_GOURAUD, TexturedKind::Polygon);
}

u8 draw_gt4(const PacketGT4* p) {
    ScreenVertex* v = g_polygon_vertices.gt4;
    place_points(v, {&p->xy0, &p->xy1, &p->xy2, &p->xy3});
    set_quad_uv(v, p->uv0, p->uv1, p->uv2, p->uv3);
    const Rgb colours[4] = {head_rgb(p), rgb_of(p->rgb1), rgb_of(p->rgb2), rgb_of(p->rgb3)};
    return draw_textured(v, 4, colours, p->code, D3DSHADE_GOURAUD, TexturedKind::Polygon);
}
