// Palette fades and panel effects of the results, start-up, ranking,
// selection and interstitial screens: strips of brightened CLUTs, gouraud
// panels with a diagonal colour ramp, and the opening window (two lines that
// sweep across the screen in opposite directions over 40 frames, drawing a
// fading band behind them). Packets exist once per ordering-table buffer.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// ---- CLUT strips -------------------------------------------------------------
// A strip is 2 rows of 8 CLUTs of 16 colours (128 x 2 pixels): row 0 holds
// CLUT A blended toward white by 7/16, 6/16 .. 1/16 and then A itself, row 1
// the same for B (the second buffer's CLUT, A + 0xC0). Step k (0 the
// whitest, 7 unblended) of buffer b is strip CLUT + k + 64 x b.
struct ClutFadePair {
    u16 source;
    u16 destination;
};
// Both wait frames: tasks only. work holds 512 bytes.
void clut_fade_build(u16* work, u16 clut_a, u16 clut_b, u16 destination);
void clut_fade_build_list(const ClutFadePair* pairs, i32 count);

// ---- Gouraud panels ----------------------------------------------------------
// Vertices are packed x | y << 16 words; triangles index three vertices,
// quads four. Packet runs hold two copies (one per buffer), buffer 0's first.
void gouraud_panel_build(const u32* vertices, i32 triangle_count, const u8* triangles, i32 quad_count,
                         const u8* quads, u32 colour0, u32 colour1, PacketG3* triangle_packets,
                         PacketG4* quad_packets);
// Colours one buffer's copies by the diagonal ramp v = x + y - low: the low
// colour below 1, the high colour from high - low on, blended between.
void gouraud_panel_ramp(i32 vertex_count, const u32* vertices, i32 triangle_count, const u8* triangles,
                        i32 quad_count, const u8* quads, i32 low, u32 low_colour, i32 high, u32 high_colour,
                        PacketG3* triangle_packets, PacketG4* quad_packets);

// ---- Opening window ----------------------------------------------------------
struct WindowPanelBlock {
    u32 page[2];          // texture-page prim, additive
    PacketG4 quad_a, quad_b;
    PacketLG2 line_c, line_d;
    PacketDepthClip p1, p2, p3, p4;
};
static_assert(sizeof(WindowPanelBlock) == 200 && offsetof(WindowPanelBlock, line_c) == 80 &&
              offsetof(WindowPanelBlock, p1) == 120);

struct WindowPanel {
    i8 state;  // -1 inactive, 0 running, 1 band open
    u8 pad;
    i16 divisor;
    i16 centre_x, centre_y;
    i16 t;
    i16 half_width;
    u32 history_c[4];  // the first line's start point, newest first
    u32 history_d[4];
    WindowPanelBlock block[2];
};
static_assert(offsetof(WindowPanel, history_c) == 12 && offsetof(WindowPanel, block) == 44 &&
              sizeof(WindowPanel) == 444);

// The opening windows draw with the geometry the display framework selected
// for its width (window_panel_geometry, game/runtime/display.h).
void window_panels_init(WindowPanel* panels, i32 count);
void window_panel_open(WindowPanel* panel, i32 centre_x, i32 centre_y, i32 width);
// clip: the current draw environment's clip rectangle; offset: its drawing
// offset. P3 (the band between the lines) and P4 (the clip rectangle) are
// prepared for the caller to link.
void window_panel_draw(WindowPanel* panels, i32 count, const VramRect* clip, const i16 offset[2]);
