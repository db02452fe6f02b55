/*
 * Draws a grid of cells texel by texel from coordinates alone, then cuts the used rows out of a
 * full 256 x 256 page and pairs them with a colour table. The texel values index that table, so
 * both sides use the same constants.
 */
#include "tools/stage8_pictures.h"

namespace tools {

using namespace stage8_pictures_layout;

namespace {

constexpr u16 rgb(int r, int g, int b) { return u16((r >> 3) | (g >> 3) << 5 | (b >> 3) << 10); }

constexpr u8 kLine = 1, kFrame = 2, kBar = 3;
constexpr int kCellWidth = kGridWidth / kGridColumns, kCellHeight = kGridHeight / kGridRows;

// The texel at (u, v) of the grid.
u8 grid_texel(int u, int v) {
    if (u < 2 || u >= kGridWidth - 2 || v < 2 || v >= kGridHeight - 2) return kFrame;
    const int column = u / kCellWidth, row = v / kCellHeight;
    const int x = u % kCellWidth, y = v % kCellHeight;
    const bool near_x = x < 5 || x >= kCellWidth - 4, near_y = y < 5 || y >= kCellHeight - 4;
    const bool on_x = x == 0 || x == kCellWidth - 1, on_y = y == 0 || y == kCellHeight - 1;
    // Tested before the plain lines, so that the corner marks replace the ends of the cell
    // borders.
    if ((on_x && near_y) || (on_y && near_x)) return kFrame;
    if (x == 0 || y == 0) return kLine;
    // A bar of one of five lengths, different from cell to cell.
    const int length = 8 + (column * 7 + row * 11) % 5 * 6;
    // Lengths run from 8 to 32, so a bar ends at x 38 at most, inside the 44-texel cell. Column 1,
    // row 2 gives 29 % 5 = 4 and length 32.
    if (y >= 14 && y < 18 && x >= 6 && x < 6 + length) return kBar;
    return 0;
}

}  // namespace

std::vector<TimImage> stage8_picture_images() {
    std::vector<u8> texels(256 * 256, 0);
    for (int v = 0; v < kGridHeight; ++v)
        for (int u = 0; u < kGridWidth; ++u) texels[std::size_t(v * 256 + u)] = grid_texel(u, v);
    std::vector<u16> table(16, 0);
    table[kLine] = rgb(100, 230, 180);
    table[kFrame] = rgb(150, 255, 200);
    table[kBar] = rgb(90, 200, 255);
    return {page4_rows_image(kGridPage, 0, kGridHeight - 1, texels, kGridWidth), clut_row_image(kGridClut, table)};
}

}  // namespace tools
