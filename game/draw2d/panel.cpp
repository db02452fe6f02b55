/*
 * Builds palette fade strips, gouraud panels and the opening-window effect as GPU packets and VRAM
 * loads. Panels are built once with both buffers' copies, after which the ramp rewrites only
 * colours and command bytes. An opening window goes through window_panels_init, then
 * window_panel_open, then one window_panel_draw per frame, which fills the block of the current
 * buffer and links it into the ordering table. The window's frame counter and line history live in
 * WindowPanel and are shared by both blocks.
 */
#include "game/draw2d/panel.h"

#include <algorithm>
#include <cstring>
#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "Lib_VA2DA/Code/LibApi/ot_tables.h"
#include "Lib_VA2DA/Code/LibApi/vram.h"
#include "game/render/fog.h"
#include "game/render/ot_links.h"
#include "game/render/rotation.h"
#include "game/runtime/display.h"
#include "game/runtime/packet_words.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"

namespace {

PacketXY xy_of(u32 w) { return ScreenXY::from_packed(w); }

// Links packets[0 .. n) each to the next, the last to the end mark.
template <typename Packet>
void chain(Packet* packets, i32 n) {
    // The run ends itself, so it can be linked or drawn without knowing its length; with n = 0
    // nothing is written.
    for (i32 i = 0; i < n; ++i) packets[i].tag = i + 1 < n ? addr32(&packets[i + 1]) : kEndTag;
}

VramRect clut_rect(u16 clut, i16 w, i16 h) { return VramRect{i16(clut_origin_x(clut)), i16(clut_origin_y(clut)), w, h}; }

}  // namespace

// ---- CLUT strips -------------------------------------------------------------

void clut_fade_build(u16* work, u16 clut_a, u16 clut_b, u16 destination) {
    // work is laid out exactly as the strip in VRAM, two rows of 128 colours, so one load sends it
    // all.
    u16* row[2] = {work, work + 128};
    // The unblended colours are the eighth CLUT of each row.
    VramRect a = clut_rect(clut_a, 16, 1), b = clut_rect(clut_b, 16, 1);
    copy_vram_to_memory(&a, row[0] + 112);
    copy_vram_to_memory(&b, row[1] + 112);
    // The blend below reads the colours just requested from VRAM, so a frame is let pass before
    // they are used.
    task_wait(1);
    static constexpr u8 kWhite[3] = {255, 255, 255};
    for (int step = 0; step < 7; ++step) {
        // The blend factor is out of 4096: 0x700 is 7/16 toward white at step 0, 0x100 is 1/16 at
        // step 6. Each step blends from the untouched eighth CLUT, so rounding does not build up.
        const u16 factor = u16(0x700 - 0x100 * step);
        for (u16* r : row) fog_colour_pass_with(r + 112, r + 16 * step, 16, factor, kWhite);
    }
    const VramRect strip = clut_rect(destination, 128, 2);
    load_vram_rect(&strip, work, 1);
}

void clut_fade_build_list(const ClutFadePair* pairs, i32 count) {
    u16 work[256];
    for (i32 i = 0; i < count; ++i)
        clut_fade_build(work, pairs[i].source, u16(pairs[i].source + 0xC0), pairs[i].destination);
    // work is on this function's stack, so it is kept alive for one more frame after the last
    // strip's load is issued.
    task_wait(1);
}

// ---- Gouraud panels ----------------------------------------------------------

void gouraud_panel_build(const u32* vertices, i32 triangle_count, const u8* triangles, i32 quad_count,
                         const u8* quads, u32 colour0, u32 colour1, PacketG3* triangle_packets,
                         PacketG4* quad_packets) {
    // Copy 1 starts right after copy 0: with 6 triangles, its triangle 2 is packet 8. The mask
    // drops the top byte of the colour, so these packets are opaque (0x30, 0x38) until a ramp says
    // otherwise.
    for (i32 copy = 0; copy < 2; ++copy) {
        const u32 c = copy == 0 ? colour0 : colour1;
        for (i32 i = 0; i < triangle_count; ++i) {
            PacketG3& p = triangle_packets[copy * triangle_count + i];
            const u8* idx = triangles + 3 * i;
            set_word1(&p, (c & 0xFFFFFFu) | 0x30000000u);
            p.xy0 = xy_of(vertices[idx[0]]);
            set_rgb(&p.rgb1, c);
            p.xy1 = xy_of(vertices[idx[1]]);
            set_rgb(&p.rgb2, c);
            p.xy2 = xy_of(vertices[idx[2]]);
        }
        for (i32 i = 0; i < quad_count; ++i) {
            PacketG4& p = quad_packets[copy * quad_count + i];
            const u8* idx = quads + 4 * i;
            set_word1(&p, (c & 0xFFFFFFu) | 0x38000000u);
            p.xy0 = xy_of(vertices[idx[0]]);
            set_rgb(&p.rgb1, c);
            p.xy1 = xy_of(vertices[idx[1]]);
            set_rgb(&p.rgb2, c);
            p.xy2 = xy_of(vertices[idx[2]]);
            set_rgb(&p.rgb3, c);
            p.xy3 = xy_of(vertices[idx[3]]);
        }
    }
    // Each run is one chain over both copies.
    chain(triangle_packets, 2 * triangle_count);
    chain(quad_packets, 2 * quad_count);
}

// Leaves positions and tags alone, so gouraud_panel_build must have run on these packets. The
// packet pointers must already point at the wanted buffer's copies.
void gouraud_panel_ramp(i32 vertex_count, const u32* vertices, i32 triangle_count, const u8* triangles,
                        i32 quad_count, const u8* quads, i32 low, u32 low_colour, i32 high, u32 high_colour,
                        PacketG3* triangle_packets, PacketG4* quad_packets) {
    // Indices are bytes, so 256 entries cover any index; those at or past vertex_count stay black.
    u32 colour[256] = {};
    const u8 lo[3] = {u8(low_colour), u8(low_colour >> 8), u8(low_colour >> 16)};
    const u8 hi[3] = {u8(high_colour), u8(high_colour >> 8), u8(high_colour >> 16)};
    const i32 range = high - low;
    for (i32 i = 0; i < std::min(vertex_count, 256); ++i) {
        const ScreenXY p = ScreenXY::from_packed(vertices[i]);
        const i32 v = p.x + p.y - low;
        if (v < 1) {
            colour[i] = low_colour & 0xFFFFFFu;
        } else if (v >= range) {
            colour[i] = high_colour & 0xFFFFFFu;
        } else {
            // Reached only with 1 <= v < range, so the divisor is at least 2 and f stays below
            // 4096. With low 100, high 300 and x + y = 150, v is 50 and f is 1024: three quarters
            // low colour, one quarter high.
            const i32 f = v * 4096 / range;
            u8 out[3];
            colour_blend_saturated(lo, hi, i16(4096 - f), i16(f), out);
            colour[i] = out[0] | u32(out[1]) << 8 | u32(out[2]) << 16;
        }
    }
    // Bit 25 in either end colour turns the whole panel semi-transparent, changing the commands to
    // 0x32 and 0x3A.
    const u32 semi = (low_colour | high_colour) & 0x02000000u;
    for (i32 i = 0; i < triangle_count; ++i) {
        PacketG3& p = triangle_packets[i];
        const u8* idx = triangles + 3 * i;
        set_word1(&p, colour[idx[0]] | 0x30000000u | semi);
        set_rgb(&p.rgb1, colour[idx[1]]);
        set_rgb(&p.rgb2, colour[idx[2]]);
    }
    for (i32 i = 0; i < quad_count; ++i) {
        PacketG4& p = quad_packets[i];
        const u8* idx = quads + 4 * i;
        set_word1(&p, colour[idx[0]] | 0x38000000u | semi);
        set_rgb(&p.rgb1, colour[idx[1]]);
        set_rgb(&p.rgb2, colour[idx[2]]);
        set_rgb(&p.rgb3, colour[idx[3]]);
    }
}

// ---- Opening window ----------------------------------------------------------

namespace {

constexpr i32 kPanelFrames = 40;

void set_clip(PacketDepthClip* p, i32 x, i32 y, i32 w, i32 h) {
    const VramRect r{i16(x), i16(y), i16(w), i16(h)};
    init_depth_clear_packet(p, &r);
}

}  // namespace

// Prepares what stays the same between frames: the chain from the page prim through both quads and
// both lines. Every panel starts inactive, and window_panel_draw skips it until it is opened.
void window_panels_init(WindowPanel* panels, i32 count) {
    for (i32 i = 0; i < count; ++i) {
        WindowPanel& w = panels[i];
        w.state = -1;
        w.divisor = 20;
        for (WindowPanelBlock& b : w.block) {
            set_draw_mode_prim_linked(b.page, 0x20, addr32(&b.quad_a));
            for (PacketG4* q : {&b.quad_a, &b.quad_b}) {
                set_word1(q, 0x3A404040u);
                set_rgb(&q->rgb1, 0x404040u);
                set_rgb(&q->rgb2, 0);
                set_rgb(&q->rgb3, 0);
            }
            for (PacketLG2* l : {&b.line_c, &b.line_d}) {
                set_word1(l, 0x52FFFFFFu);
                set_rgb(&l->rgb1, 0x808080u);
            }
            b.quad_a.tag = addr32(&b.quad_b);
            b.quad_b.tag = addr32(&b.line_c);
            b.line_c.tag = addr32(&b.line_d);
            b.line_d.tag = kEndTag;
            for (PacketDepthClip* p : {&b.p1, &b.p2, &b.p3, &b.p4}) set_clip(p, 0, 0, 0, 0);
        }
    }
}

// Restarts the animation even when one is running; the line history is refilled by the draw at t =
// 0.
void window_panel_open(WindowPanel* panel, i32 centre_x, i32 centre_y, i32 width) {
    panel->centre_x = i16(centre_x);
    panel->centre_y = i16(centre_y);
    panel->half_width = i16(width / 2);
    panel->state = 0;
    panel->t = 0;
}

void window_panel_draw(WindowPanel* panels, i32 count, const VramRect* clip, const i16 offset[2]) {
    const i16* g = window_panel_geometry();
    const i32 S = g[0], X0 = g[1], X1 = g[2], B = g[3];
    for (i32 n = 0; n < count; ++n) {
        WindowPanel& w = panels[n];
        if (w.state < 0) continue;
        // Frames 0 to 39 are drawn; the call after them only marks the panel inactive.
        if (w.t >= kPanelFrames) {
            w.state = -1;
            continue;
        }
        WindowPanelBlock& b = w.block[g_ot_buffer_index & 1];
        // 1024 is a quarter turn, so the reach h grows quickly at first and slows toward S + B.
        const i32 s = fixed_sin(w.t * 1024 / kPanelFrames);
        const i32 h = s * S / 4096 + B;
        // k is half the gap between the lines. While it is 0 the lines stay at full brightness;
        // after that they dim as h grows: with S + B = 320 and h = 160, c is 128.
        const i32 k = w.divisor ? h / w.divisor : 0;
        i32 c = 255;
        if (k > 0) {
            w.state = 1;
            c = 255 - 255 * h / (S + B);
        }
        const i32 x = w.centre_x, y = w.centre_y;
        // Line c runs from a point moving left to the edge X1, line d from a point moving right to
        // X0. The clamps stop a start point from lying beyond its own edge. For y = 100 and k = 8
        // they lie at 107 and 92.
        const ScreenXY c_start{i16(std::min(x - h - w.half_width, X1)), i16(y + k - 1)};
        const ScreenXY c_end{i16(X1), i16(y + k - 1)};
        const ScreenXY d_start{i16(std::max(x + h + w.half_width, X0)), i16(y - k)};
        const ScreenXY d_end{i16(X0), i16(y - k)};
        auto line = [c](PacketLG2& l, ScreenXY from, ScreenXY to) {
            set_word1(&l, grey(u32(c)) | 0x52000000u);
            set_rgb(&l.rgb1, grey(u32(c / 2)));
            l.xy0 = from;
            l.xy1 = to;
        };
        line(b.line_c, c_start, c_end);
        line(b.line_d, d_start, d_end);
        // A full history of the current point gives the first bands no height.
        if (w.t == 0) {
            for (int i = 0; i < 4; ++i) w.history_c[i] = c_start.packed(), w.history_d[i] = d_start.packed();
        }
        // The near edge is lit and the old edge black, which adds nothing under additive blending,
        // so the band fades out behind its line.
        auto band = [c](PacketG4& q, ScreenXY start, ScreenXY end, u32 oldest, i32 edge_x) {
            const ScreenXY old = ScreenXY::from_packed(oldest);
            set_word1(&q, grey(u32(c / 2)) | 0x3A000000u);
            set_rgb(&q.rgb1, grey(u32(c / 4)));
            set_rgb(&q.rgb2, 0);
            set_rgb(&q.rgb3, 0);
            q.xy0 = start;
            q.xy1 = end;
            q.xy2 = old;
            q.xy3 = {i16(edge_x), old.y};
        };
        band(b.quad_a, c_start, c_end, w.history_c[3], X1);
        band(b.quad_b, d_start, d_end, w.history_d[3], X0);
        // Shifted only after the bands have read entry 3, so from frame 4 on a band reaches back
        // four frames: frame 5 uses the point of frame 1.
        if (w.t > 0) {
            for (int i = 3; i > 0; --i) w.history_c[i] = w.history_c[i - 1], w.history_d[i] = w.history_d[i - 1];
            w.history_c[0] = c_start.packed();
            w.history_d[0] = d_start.packed();
        }
        set_clip(&b.p1, clip->x + 16, clip->y, clip->w - 32, clip->h);
        set_clip(&b.p2, clip->x, clip->y, clip->w, clip->h);
        // Puts the prepared chain between p1, inset by 16 pixels left and right, and p2, which has
        // the full clip rectangle again.
        b.p1.tag = addr32(b.page);
        b.line_d.tag = addr32(&b.p2);
        ot_link_value(&g_front_ot[3], &b.p1, &b.p2);
        // The rows strictly between the lines, relative to the clip rectangle: for y = 100 and k =
        // 8, rows 93 to 106, a height of 14. Rows above the clip are cut from the height as well,
        // so top -5 leaves 9.
        i32 top = offset[1] - k + y + 1 - clip->y;
        i32 height = 2 * k - 2;
        if (top < 0) {
            height += top;
            top = 0;
        }
        if (top >= clip->h) top = 0, height = 0;
        if (height < 0) height = 0;
        if (top + height > clip->h) height = clip->h - top;
        set_clip(&b.p3, clip->x, clip->y + top, clip->w, height);
        set_clip(&b.p4, clip->x, clip->y, clip->w, clip->h);
        w.t = i16(w.t + 1);
    }
}
