// The wire-grid background of the stage-9 boss fight, and the video-memory
// fill the display set-up borrows from this file.
//
// A lattice of 7 x 7 x 7 points joined by glowing green lines along the
// three axes stays fixed in world space while the camera moves through it
// (it wraps by whole cells of 1408), brightest near a point ahead of the
// camera and fading to nothing with distance from it; it fades in over its
// first 301 frames. After the boss's signal (g_grid_panels_on), flat
// textured panels flash up on lattice points around that point. On
// alternate frames the lattice is drawn in front of everything (entry 1)
// or behind it (entry 4095; always behind while a screen transition runs).
// The task has no stop: the stage's end kills it.
//
// grid_lines_init also serves the front end's lattices, on GridContexts of
// their own.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// Fills a video-memory rectangle with a colour.
i32 vram_fill_rect(const VramRect* rect, i32 r, i32 g, i32 b);

inline constexpr u32 kGridSide = 7;
inline constexpr u32 kGridPoints = kGridSide * kGridSide * kGridSide;  // 343
inline constexpr u32 kGridLines = 3 * kGridSide * kGridSide;           // 147
inline constexpr u32 kGridPackets = 2 * kGridLines;                     // two poly-lines a line
inline constexpr i32 kGridWidth = 8448;
inline constexpr i32 kGridCell = kGridWidth / 6;                        // 1408
inline constexpr i32 kGridFadeRadius = 5632;

struct GridVertex {
    u32 xy;
    u32 colour;
};

// The lattice record: index 49 i + 7 j + k for z step i, y step j, x step k.
struct GridContext {
    u32 colour;     // r, g, b
    i32 width;
    i32 radius;     // fade radius
    i16 scroll[3];
    GridVertex vertices[kGridPoints];
    PacketLG4 lines[2][kGridPackets];
    u32 modes[2][2];  // draw-mode packets {link, word}
};

inline constexpr u32 kGridPanels = 24;
inline constexpr i16 kGridPanelFree = -1;
inline constexpr i16 kGridPanelLife = 64;

struct GridPanel {
    i16 age;                 // -1 free, 0..63 frames shown
    LongVector position;     // the corner origin, geometry units
    ShortVector vertices[9]; // A, AB, B; AC, centre, BD; C, CD, D
    PacketFT4 quads[2][4];   // per buffer: the 2 x 2 sub-quads, chained
};
static_assert(offsetof(GridPanel, position) == 4 && offsetof(GridPanel, quads) == 88);

extern GridContext g_grid;
extern GridPanel g_grid_panels[kGridPanels];
extern u8 g_grid_stop;
// Set by the stage-9 boss when the panels are to appear.
extern u8 g_grid_panels_on;

extern const u8 g_grid_colour[3];                  // (8, 112, 32)
extern const ShortVector g_grid_panel_shapes[2][4];  // flat in y-z, flat in x-z
extern const u8 g_grid_panel_tiles[5][2];

void bg_grid_start();
void bg_grid_task(void* params, u32 arg);

// Both line-packet sets (each one chain of poly-line pairs) and the two
// draw-mode packets (additive, leading into their set).
void grid_lines_init(GridContext* context);
void grid_vertices_project(GridContext* context);
// Projects the lattice and links the current buffer's set into the entry
// of g_current_ot.
void grid_draw(GridContext* context, i32 entry);
// The scroll offset of a centre component: the component reduced modulo
// the cell into -half..half - 1.
i16 grid_scroll(i32 component, i32 cell);
// The lattice's centre ahead of the camera (geometry units).
LongVector grid_centre();

void grid_panels_init(GridPanel* panels);
void grid_panel_spawn(GridPanel* panels, const LongVector& centre);
void grid_panels_draw(GridPanel* panels, const LongVector& centre);

// The lattice task's clocks: the fade-in time t, the panel frame f and the
// panel clock c.
struct GridClock {
    i32 t = 0;
    i32 f = 0;
    i32 c = -2400;
};
// One frame of the task after its wait.
void grid_frame(GridClock* clock);
// True when the panel clock spawns a panel this frame.
inline bool grid_panel_due(const GridClock& k) { return k.c > 0 && (k.c > 9600 || (k.f & 7) <= k.c / 1200); }
