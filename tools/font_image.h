// The project's own font image: the texture pack of the fonts (resource 28,
// com/t_asc.bin) as console images, drawn from the built-in 5 x 7 debug
// glyphs, laid out where the game's glyph tables expect them
// (game/runtime/draw2d/glyph_text.h, debug_text.h, text_window.h).
//
// Layout (4-bit texture pages; texel value 0 transparent, 1 ink):
//   page 0x1A (video memory x 640, y 256):
//     v   0 -  63  medium font (bands of 16 lines)
//     v  64 -  96  small font (bands of 11 lines)
//     v 102 - 122  fixed 7 x 7 font (rows of 8-texel cells; u 128, v 102 blank)
//     v 123 - 162  debug font, 8 x 8 cells, codes 32-100 (the glyph one
//                  texel in from the cell's left edge)
//   page 0x1B (x 704, y 256):
//     v   0 - 167  large font (bands of 24 lines)
//   page 0x1F (x 960, y 256):
//     u 64, v 72   window glyphs 6 x 4, 16 a row
//     u 64, v 88   window glyphs 4 x 6, 16 a row
// Each proportional glyph fills its cell (its width is its advance) with the
// 5 x 7 glyph scaled to all but a one-texel gap on the right and below.
// The extra symbols (debug 96-100, small 96-103) are simple shapes: circle,
// cross, triangle, square, arrow, diamond, bar and dot.
//
// Colour tables (16 entries, entry 0 transparent, entry 1 the ink, the rest
// the ink as well):
//   debug colours 0x5030 white, 0x5070 / 0x5130 yellow, 0x50B0 / 0x5170 red,
//     0x5031 / 0x50F1 green, 0x5071 / 0x5131 cyan, 0x50F0 white;
//   text window colours 0x503F white, 0x507F pale blue, 0x50BF orange.
// The glyph fonts take the caller's colour table; the debug ones suit them.
#pragma once
#include <vector>
#include "tools/tim_writer.h"

namespace tools {

// The images of the font pack: the three texture areas, then the colour
// tables (mode 2, 16 x 1).
std::vector<TimImage> font_images();
// Loads font_images() straight into video memory (for tests that draw text
// without the data files).
void load_font_images();

}  // namespace tools
