// The panel grid overlay of stage 8's opening flight (task 20): a framed
// bar with a cycling green-to-white palette, a 4 x 4 grid of textured
// quads that flips into view, a strip of seven pulsing marks, and twenty
// square panels that flip in one after another (column by column every 4
// frames, row by row every 5), hang in a 5 x 4 formation and then tumble
// away while fading.
//
// Timeline, in frames F of its main loop after a wait of 59: the first
// panel flips in at F = 40, the last at 71; all tumble from 170; the
// elements close from 150 (G = F - 150); nothing is drawn from 210. Then
// 3 frames, the work is freed, 16 more and a closing sound.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_environment.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/panel.h"
#include "host/ptr32.h"
#include "host/types.h"

inline constexpr i32 kPanelGridColumns = 5;
inline constexpr i32 kPanelGridRows = 4;
inline constexpr i32 kPanelGridPanels = kPanelGridColumns * kPanelGridRows;
inline constexpr i32 kPanelGridEnd = 210;
inline constexpr i32 kPanelGridClose = 150;
inline constexpr i32 kPanelGridTumble = 170;
inline constexpr i32 kPanelGridStartWait = 59;

struct FlipPanel {
    i16 counter;  // starts at -(5 row + 4 column)
    i16 pad;
    i32 position[3];  // 16.16
    i32 velocity[3];
    i32 angle[2];
    i32 speed[2];
    PacketFT4 run[2][4];   // per buffer: 2 x 2 cells
    PacketFT4 copy[2][4];  // the subtractive copy
};

struct PanelGridWork {
    i16 frame;  // F
    i16 close;  // G: -1 until F reaches 150
    VramRect clip;
    WindowPanel window;
    // The bar.
    i16 bar_counter;
    PacketSprite bar[2][2];
    PacketDrawMode bar_mode[2][2];
    u16 palette[16];
    // The grid.
    i16 grid_counter;
    PacketFT4 grid[2][16];
    PacketFT4 grid_copy[2][16];
    // The panels.
    i16 panel_counter;
    FlipPanel panels[kPanelGridPanels];
    // The strip of marks.
    i16 strip_counter;
    PacketSprite strip[2][2][7];
    PacketDrawMode strip_mode[2][2];
};

// The running overlay's work (null when none runs).
extern Ptr32<PanelGridWork> g_panel_grid;
// The bar's palette cycle: 30 colours from dark green to white and back.
extern const u16 g_panel_bar_cycle[30];

// Task body (task 20).
void panel_grid_task(void* params, u32 arg);

void panel_bar_init(PanelGridWork* w);
void panel_bar_step(PanelGridWork* w);
// Colour 0 black, 1-15 the cycle from entry counter mod 30 (palette row (992, 307)).
void panel_bar_palette(PanelGridWork* w);
void panel_grid_init(PanelGridWork* w);
void panel_grid_step(PanelGridWork* w);
void grid_panels_init(PanelGridWork* w);
void grid_panels_step(PanelGridWork* w);
void mark_strip_init(PanelGridWork* w);
void mark_strip_step(PanelGridWork* w);

// Runs of textured four-point polygons.
void quad_grid_build(PacketFT4* out, const u8 texture[4], u32 colour, u16 clut, u16 page, i32 columns, i32 rows);
void quad_run_copy(PacketFT4* out, const PacketFT4* in, i32 n);
void quad_run_set_colour(u32 colour, i32 n, PacketFT4* run);  // colour and code
void quad_run_set_page(u16 page, i32 n, PacketFT4* run);
void quad_run_set_table(u16 clut, i32 n, PacketFT4* run);
// A flat (columns + 1) x (rows + 1) grid of the size, centred on the origin,
// through the current geometry matrix into the run's screen points.
void quad_grid_project(PacketFT4* run, i32 width, i32 height, i32 columns, i32 rows);
void quad_run_copy_points(PacketFT4* dst, const PacketFT4* src, i32 n);
void geometry_offset_push(i32 x, i32 y);
void geometry_offset_pop();
