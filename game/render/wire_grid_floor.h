// The wire-grid floor: a field of glowing green crosses on a plane below
// the camera at the start of the early stages, moving with the scenery,
// pulsing in brightness and fading out before it ends.
//
// The crosses lie on a staggered lattice: 32 points of one block (8 rows of
// 4, rows 1024 apart in x, points 2048 apart in y, odd rows offset by 1024),
// drawn in 2 x 2 blocks of 8192 geometry units around the camera position
// snapped to a multiple of 8192, so the same points repeat seamlessly. Each
// cross is two additive line packets behind a draw-mode packet (page 32,
// blend mode 1), one set per point, column and packet buffer.
//
// The stage countdown task calls wire_grid_init at the stage's start and
// wire_grid_draw once a frame for the stage's duration, with mode 0 and,
// over the last 119 frames, mode 3. A requested mode takes effect 64 frames
// after the switch timer, running back down, reached 0; modes below 3 pulse
// the level between 16 and 64 (one cycle in 96 frames), 3 and above let it
// fall by one a frame to 0.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

inline constexpr u32 kWireGridBlocks = 4;
inline constexpr u32 kWireGridRows = 8;     // rows of one block
inline constexpr u32 kWireGridColumns = 4;

// The packets of one point in one buffer.
struct WireGridCross {
    PacketLF2 lines[2];
    u32 mode[2];  // draw-mode packet
};
static_assert(sizeof(WireGridCross) == 40);

struct WireGridFloor {
    WireGridCross crosses[kWireGridBlocks * kWireGridRows][2][kWireGridColumns];  // row, buffer, column
    u16 mode;            // the mode in effect
    i16 level;           // brightness 0..64
    i16 step;            // +1 or -1 while pulsing
    u16 switch_pending;  // 1 while a requested mode waits for the timer
    u16 switch_timer;    // 0..64
};
extern WireGridFloor g_wire_grid;

// The lattice of one block (x, y, z in geometry units) and the two lines of
// a cross (end points around the point).
extern const i32 g_wire_grid_points[kWireGridRows * kWireGridColumns][3];
extern const ShortVector g_wire_grid_lines[2][2];

// State to mode 1, level 16, step +1, no switch; every packet initialised.
i32 wire_grid_init();
void wire_grid_draw(i16 mode);
// Draws the 32 points of one block (its first row) at the origin (with
// g_world_eye_matrix's rotation current).
void wire_grid_draw_block(u32 first_row, const i32 origin[3], i16 level);
// A camera coordinate rounded to the nearest multiple of 8192.
inline i32 wire_grid_snap(i32 v) { return (v + 4096) & ~8191; }
