// The project's own picture in stage 8's pack "r8/t_r8.bin": the grid that
// the panel grid overlay flips into view over the stage's opening flight.
// A 4 x 4 grid of 44 x 32 cells, u 0-175, v 0-127 of the 4-bit page 0x35
// (video memory x 320, y 256), drawn opaque with the colour table 0x4CFD
// (x 976, y 307): texel 0 transparent, 1 the cells' lines, 2 the grid's
// frame and the cells' corners, 3 a short reading bar in each cell.
//
// The overlay also darkens the grid's whole rectangle with a subtractive
// copy drawn with the white table 0x4BB1, which the game uploads itself; its
// panels, marks and bar have no pictures here and draw nothing.
#pragma once
#include <vector>
#include "tools/tim_writer.h"

namespace tools {

namespace stage8_pictures_layout {

inline constexpr u32 kPackFile = 211;  // r8/t_r8.bin
inline constexpr u16 kGridPage = 0x35;
inline constexpr u16 kGridClut = 0x4CFD;
inline constexpr int kGridWidth = 176, kGridHeight = 128;
inline constexpr int kGridColumns = 4, kGridRows = 4;

}  // namespace stage8_pictures_layout

// The images of stage 8's pack: the grid's rows and its colour table.
std::vector<TimImage> stage8_picture_images();

}  // namespace tools
