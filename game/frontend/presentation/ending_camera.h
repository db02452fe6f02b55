// The camera sequence of the first ending (mode 0): player 1's ship at the
// origin while the camera loops round it on a 14-point spline, through a
// green line lattice (task 20) that pulses red from its 420th frame; a grid
// of 44 tiles fills the screen from frame 540 and blinks, screen
// transitions flash from frame 900 with the particle overlay, and frame
// 1,200 ends it. A counter t runs from -120 (its first value twice, the
// music starts there) before the flight's frame 0; a button ends the
// ending from t = 60.
#pragma once
#include "game/frontend/presentation/ending_kit.h"
#include "game/render/model.h"
#include "host/types.h"

// ---- The tile grid -------------------------------------------------------------

inline constexpr i32 kGridTiles = 44;  // 11 rows x 4 columns
inline constexpr i32 kGridTileRows = 11, kGridTileColumns = 4;
inline constexpr u32 kGridTileSeed = 884165;
enum EndingGridState : u8 { kTileGridOff = 0, kTileGridRevealing = 1, kTileGridBlinking = 2, kTileGridShown = 3 };

struct EndingTileGrid {
    EndingSprite tiles[kGridTiles];
    u8 state;
    u8 pad[3];
    i32 count;
    u32 seed;
    i32 shown;
};

void ending_tile_grid_init(EndingTileGrid* grid);
void ending_tile_grid_start(EndingTileGrid* grid);
// One frame: reveals a tile every fourth frame (sound 23 meanwhile), then
// blinks them all; steps and draws every tile, then advances the seed.
void ending_tile_grid_step(EndingTileGrid* grid);
// The tile that the grid shows next for a seed: (seed & 255) x 11 / 64, or
// the first inactive one after it (cyclic); -1 when all are shown.
i32 ending_tile_grid_pick(const EndingTileGrid* grid, u32 seed);

// ---- The sequence ---------------------------------------------------------------

inline constexpr i32 kEndingShipParts = 8;
inline constexpr i32 kEndingFlightFrames = 1200;
inline constexpr i32 kEndingCameraStart = -120;
inline constexpr i32 kEndingCameraSkipFrom = 60;

struct EndingCameraWork {
    ModelInstance ship[kEndingShipParts];
    u8 ship_parts;
    u8 pad[3];
    FadePanel fade;
    i32 t;
    i32 f;
    i32 speed;
    i32 points[6];  // the camera point, the look-at point
    EndingTileGrid grid;
};

void ending_camera_setup(EndingCameraWork* work);
// One frame of the flight (from t = 0); 1 at its end.
i32 ending_camera_run(EndingCameraWork* work);
// The look of the camera sequence: eye offset = look-at / 2,048, d =
// (look-at - point) / 16,384, distance x 8; keeps the camera point /
// 65,536 for the lattice.
void ending_look_copy2(const i32 points[6]);
// Player 1's ship's palettes (up to three 16-colour rows) for the ending.
void ship_palettes_load(i32 ship, i32 variant);
// The camera point at flight frame f: the looping spline at 19 f, x 2,048.
void ending_camera_point(i32 f, i32 out[3]);
