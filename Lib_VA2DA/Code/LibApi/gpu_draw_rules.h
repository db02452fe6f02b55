// Inside the primitive drawers: the rules all 21 drawers share (gpu_draw.h
// lists them), written once. Only the drawer sources include this header.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_draw.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "Lib_VA2DA/Code/LibApi/gpu_renderer.h"
#include "Lib_VA2DA/Code/LibApi/gpu_state_cache.h"
#include "host/d3d.h"
#include "platform/display/display_device.h"

namespace gpu_draw {

struct Rgb {
    u8 r, g, b;
};
inline Rgb head_rgb(const void* packet) {
    const PrimitivePacket* h = packet_head(packet);
    return Rgb{h->r, h->g, h->b};
}
inline Rgb rgb_of(const PacketRGB& c) { return Rgb{c.r, c.g, c.b}; }
inline u8 packet_code(const void* packet) { return packet_head(packet)->code; }

inline constexpr u32 kWhite = 0xFFFFFFFFu;

// Places a vertex at packet coordinates (x, y), already summed in 32 bits
// where a size is added: the drawing offset is added in 32 bits and the low
// 16 bits of the sum are scaled. z 0.0, rhw 1.0.
inline void place(ScreenVertex& v, i32 x, i32 y) {
    v.x = to_screen_x(i16(x + g_drawing_offset.x));
    v.y = to_screen_y(i16(y + g_drawing_offset.y));
    v.z = 0.0f;
    v.rhw = 1.0f;
}
inline void place(ScreenVertex& v, const PacketXY& xy) { place(v, xy.x, xy.y); }
// Vertex i at point i.
template <u32 N>
void place_points(ScreenVertex* v, const PacketXY* const (&xy)[N]) {
    for (u32 i = 0; i < N; ++i) place(v[i], *xy[i]);
}

inline u32 blend_mode() { return (g_texture_page >> 5) & 3; }
inline bool is_semi(u8 code) { return (code & kCodeSemiTransparent) != 0; }
inline bool is_raw(u8 code) { return (code & kCodeRawTexture) != 0; }
// Whether the device can invert the destination (the subtractive passes).
inline bool can_subtract() { return (g_triangle_caps.src_blend_caps() & host::D3DPBLENDCAPS_INVDESTCOLOR) != 0; }

inline u32 argb(u32 a, const Rgb& c) { return a << 24 | u32(c.r) << 16 | u32(c.g) << 8 | c.b; }
inline bool above_128(const Rgb& c) { return c.r > 128 || c.g > 128 || c.b > 128; }

// What one device draw means for the drawer: whether the next pass may
// follow, and the drawer's result if it ends here.
struct DrawOutcome {
    bool go_on;
    u8 result;
};

// Triangle strips through the display device (counted triangles).
struct StripDraw {
    DrawOutcome operator()(const ScreenVertex* v, u32 n) const {
        const bool ok = draw_triangle_strip(v, n);
        return {ok, u8(ok)};
    }
};

// Device lines, drawn directly. A pass goes on only on exactly D3D_OK; any
// other success code ends the drawer with 1, an error with 0.
struct LineDraw {
    u32 primitive;
    DrawOutcome operator()(const ScreenVertex* v, u32 n) const {
        if (!g_d3d_device) return {false, 0};
        const host::HResult r = g_d3d_device->draw_primitive(primitive, host::kScreenVertexFvf, v, n, 0);
        return {r == host::D3D_OK, u8(host::succeeded(r))};
    }
};

// The common start: shade mode, and blending on with the mode's factors for
// semi packets, off for others.
inline void set_shade_and_blending(u32 shade, bool semi, u32 mode) {
    set_shade_mode(shade);
    if (semi) {
        set_alpha_blending(1);
        set_blend_mode(mode);
    } else {
        set_alpha_blending(0);
    }
}

// Passes 1 and 3 of the subtractive mode: every pixel under the primitive
// becomes 1 - destination.
inline void set_invert_pass(ScreenVertex* v, u32 n) {
    set_specular(0);
    for (u32 i = 0; i < n; ++i) {
        v[i].diffuse = kWhite;
        v[i].specular = 0;
    }
    set_colour_op(host::D3DTOP_SELECTARG2);
    set_alpha_op(host::D3DTOP_SELECTARG2);
    set_src_blend(host::D3DBLEND_INVDESTCOLOR);
    set_dest_blend(host::D3DBLEND_ZERO);
}

// Destination minus source on a capable device: invert, add the packet's
// colouring (set by pass2, blend factors included), invert again. A pass
// that does not go on ends the drawer with its result.
template <class Draw, class Pass2>
u8 subtractive_passes(ScreenVertex* v, u32 n, const Draw& draw, Pass2&& pass2) {
    set_invert_pass(v, n);
    DrawOutcome o = draw(v, n);
    if (!o.go_on) return o.result;
    pass2();
    o = draw(v, n);
    if (!o.go_on) return o.result;
    set_invert_pass(v, n);
    return draw(v, n).result;
}

inline void set_add_blend() {
    set_src_blend(host::D3DBLEND_ONE);
    set_dest_blend(host::D3DBLEND_ONE);
}
// The fall-back of mode 2 on a device without INVDESTCOLOR.
inline void set_fallback_blend() {
    set_src_blend(host::D3DBLEND_SRCALPHA);
    set_dest_blend(host::D3DBLEND_INVSRCCOLOR);
}

// Vertex colours of untextured kinds: colour i on vertex i, alpha a.
inline void fill_untextured(ScreenVertex* v, u32 n, const Rgb* colours, u32 a) {
    for (u32 i = 0; i < n; ++i) {
        v[i].diffuse = argb(a, colours[i]);
        v[i].specular = 0;
    }
}

// Every untextured drawer (flat and gouraud polygons, tiles, lines) after its
// vertices are placed: colours[i] is vertex i's colour.
template <class Draw>
u8 draw_untextured(ScreenVertex* v, u32 n, const Rgb* colours, u8 code, u32 shade, const Draw& draw) {
    const u32 mode = blend_mode();
    const bool semi = is_semi(code);
    set_shade_and_blending(shade, semi, mode);
    set_specular(0);
    set_alpha_op(host::D3DTOP_SELECTARG2);
    set_colour_op(host::D3DTOP_SELECTARG2);
    if (semi && mode == 2) {
        if (can_subtract()) {
            return subtractive_passes(v, n, draw, [&] {
                fill_untextured(v, n, colours, g_alpha_by_mode[2]);
                set_colour_op(host::D3DTOP_SELECTARG2);
                set_alpha_op(host::D3DTOP_SELECTARG2);
                set_add_blend();
            });
        }
        fill_untextured(v, n, colours, 0x02);
        set_fallback_blend();
        return draw(v, n).result;
    }
    fill_untextured(v, n, colours, semi ? g_alpha_by_mode[mode] : 0xFF);
    return draw(v, n).result;
}

// How a textured kind differs from the polygon rule.
enum class TexturedKind {
    Polygon,      // FT3, GT3, GT4
    PolygonFt4,   // FT4: its own second subtractive pass
    Sprite,       // SPRITE, SPRITE16
    Sprite8,      // SPRITE8: raw texels through MODULATE with white
};

// Every textured drawer after its vertices and coordinates are placed:
// colours[i] is vertex i's packet colour.
u8 draw_textured(ScreenVertex* v, u32 n, const Rgb* colours, u8 code, u32 shade, TexturedKind kind);

}  // namespace gpu_draw
