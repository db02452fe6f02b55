// The texture page of the lock-on sprites (the sight and the lock markers):
// 4-bit CLUT texels at page 27 (x 704, y 256), drawn additively where they
// are semi-transparent. The sight's CLUTs by player cycle through four rows.
#pragma once
#include "host/types.h"

inline constexpr u16 kLockSpritePage = 0x1B | 0x20;
inline constexpr u16 kSightCluts[2][4] = {{0x48F0, 0x4930, 0x4970, 0x49B0}, {0x48F1, 0x4931, 0x4971, 0x49B1}};
// The sight's nine cells of 32 x 24 texels, open (0) to closed (8).
struct SightCell {
    u8 u, v;
};
inline constexpr SightCell kSightCells[9] = {{0, 120}, {32, 120}, {64, 120}, {0, 144}, {32, 144},
                                             {64, 144}, {0, 168}, {32, 168}, {64, 168}};
inline constexpr u8 kSightCellWidth = 32, kSightCellHeight = 24;
