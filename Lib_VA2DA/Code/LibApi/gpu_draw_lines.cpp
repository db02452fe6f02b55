// The six line drawers: lines of two points (line list) and polylines of
// three or four (line strip), flat or gouraud. Device lines are one target
// pixel wide whatever the scale; they are drawn directly, so they do not
// count as triangles.
#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"
#include "Lib_VA2DA/Code/LibApi/gpu_draw_rules.h"

using namespace gpu_draw;
using host::D3DPT_LINELIST;
using host::D3DPT_LINESTRIP;
using host::D3DSHADE_FLAT;
using host::D3DSHADE_GOURAUD;

namespace {

struct LineVertices {
    ScreenVertex lf2[2], lg2[2], lf3[3], lg3[3], lf4[4], lg4[4];
};
LineVertices g_line_vertices;

template <u32 N>
u8 draw_points(ScreenVertex* v, const PacketXY* const (&xy)[N], const Rgb (&colours)[N], u8 code, u32 shade) {
    place_points(v, xy);
    const LineDraw draw{N == 2 ? D3DPT_LINELIST : D3DPT_LINESTRIP};
    return draw_untextured(v, N, colours, code, shade, draw);
}

}  // namespace

u8 draw_lf2(const PacketLF2* p) {
    const Rgb c = head_rgb(p);
    return draw_points<2>(g_line_vertices.lf2, {&p->xy0, &p->xy1}, {c, c}, p->code, D3DSHADE_FLAT);
}

u8 draw_lg2(const PacketLG2* p) {
    return draw_points<2>(g_line_vertices.lg2, {&p->xy0, &p->xy1}, {head_rgb(p), rgb_of(p->rgb1)}, p->code,
                          D3DSHADE_GOURAUD);
}

u8 draw_lf3(const PacketLF3* p) {
    const Rgb c = head_rgb(p);
    return draw_points<3>(g_line_vertices.lf3, {&p->xy0, &p->xy1, &p->xy2}, {c, c, c}, p->code, D3DSHADE_FLAT);
}

u8 draw_lg3(const PacketLG3* p) {
    return draw_points<3>(g_line_vertices.lg3, {&p->xy0, &p->xy1, &p->xy2},
                          {head_rgb(p), rgb_of(p->rgb1), rgb_of(p->rgb2)}, p->code, D3DSHADE_GOURAUD);
}

u8 draw_lf4(const PacketLF4* p) {
    const Rgb c = head_rgb(p);
    return draw_points<4>(g_line_vertices.lf4, {&p->xy0, &p->xy1, &p->xy2, &p->xy3}, {c, c, c, c}, p->code,
                          D3DSHADE_FLAT);
}

u8 draw_lg4(const PacketLG4* p) {
    return draw_points<4>(g_line_vertices.lg4, {&p->xy0, &p->xy1, &p->xy2, &p->xy3},
                          {head_rgb(p), rgb_of(p->rgb1), rgb_of(p->rgb2), rgb_of(p->rgb3)}, p->code,
                          D3DSHADE_GOURAUD);
}
