// The seven rectangle drawers: tiles (filled) and sprites (textured), of the
// packet's size or of the kind's fixed size.
#include <algorithm>

#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"
#include "Lib_VA2DA/Code/LibApi/gpu_draw_rules.h"
#include "platform/display/uv_calibration.h"

using namespace gpu_draw;
using host::D3DSHADE_FLAT;

namespace {

struct RectVertices {
    ScreenVertex tile[4], tile1[4], tile8[4], tile16[4];
    ScreenVertex sprite[4], sprite8[4], sprite16[4];
};
RectVertices g_rect_vertices;

// Vertex 0 at (x, y), 1 at (x + w, y), 2 at (x, y + h), 3 at (x + w, y + h):
// w x h console pixels, the sums formed in 32 bits.
void place_rect(ScreenVertex* v, const PacketXY& xy, i32 w, i32 h) {
    place(v[0], xy.x, xy.y);
    place(v[1], xy.x + w, xy.y);
    place(v[2], xy.x, xy.y + h);
    place(v[3], xy.x + w, xy.y + h);
}

// The coordinates of a sprite's first texel (t) and of its last one
// (t + size - 1).
// Mended: the last index is clamped to 0..255 (a size of 0 at texel 0 would
// read entry -1, a sprite leaving its page entry 256 or more).
void sprite_extent(u8 t, i32 size, float& first, float& last) {
    first = g_sprite_uv_ramp[t];
    last = g_uv_tables[0][std::clamp(i32(t) + size - 1, 0, 255)];
}

void set_sprite_uv(ScreenVertex* v, const PacketUV& uv, i32 w, i32 h) {
    float u0, u1, v0, v1;
    sprite_extent(uv.u, w, u0, u1);
    sprite_extent(uv.v, h, v0, v1);
    v[0].u = u0;
    v[0].v = v0;
    v[1].u = u1;
    v[1].v = v0;
    v[2].u = u0;
    v[2].v = v1;
    v[3].u = u1;
    v[3].v = v1;
}

u8 draw_tile_of(ScreenVertex* v, const void* p, const PacketXY& xy, i32 w, i32 h) {
    place_rect(v, xy, w, h);
    const Rgb c = head_rgb(p);
    const Rgb colours[4] = {c, c, c, c};
    return draw_untextured(v, 4, colours, packet_code(p), D3DSHADE_FLAT, StripDraw{});
}

u8 draw_sprite_of(ScreenVertex* v, const void* p, const PacketXY& xy, const PacketUV& uv, i32 w, i32 h,
                  TexturedKind kind) {
    place_rect(v, xy, w, h);
    set_sprite_uv(v, uv, w, h);
    const Rgb c = head_rgb(p);
    const Rgb colours[4] = {c, c, c, c};
    return draw_textured(v, 4, colours, packet_code(p), D3DSHADE_FLAT, kind);
}

}  // namespace

u8 draw_tile(const PacketTile* p) { return draw_tile_of(g_rect_vertices.tile, p, p->xy, p->wh.w, p->wh.h); }
u8 draw_tile1(const PacketTile1* p) { return draw_tile_of(g_rect_vertices.tile1, p, p->xy, 1, 1); }
u8 draw_tile8(const PacketTile8* p) { return draw_tile_of(g_rect_vertices.tile8, p, p->xy, 8, 8); }
u8 draw_tile16(const PacketTile16* p) { return draw_tile_of(g_rect_vertices.tile16, p, p->xy, 16, 16); }

u8 draw_sprite(const PacketSprite* p) {
    return draw_sprite_of(g_rect_vertices.sprite, p, p->xy, p->uv, p->wh.w, p->wh.h, TexturedKind::Sprite);
}
u8 draw_sprite8(const PacketSprite8* p) {
    return draw_sprite_of(g_rect_vertices.sprite8, p, p->xy, p->uv, 8, 8, TexturedKind::Sprite8);
}
u8 draw_sprite16(const PacketSprite16* p) {
    return draw_sprite_of(g_rect_vertices.sprite16, p, p->xy, p->uv, 16, 16, TexturedKind::Sprite);
}
