// The project's own font image: the texture pack of the fonts (resource 28,
// com/t_asc.bin) as console images, drawn from the built-in 5 x 7 debug
// glyphs, laid out where the game's glyph tables expect them. The layout is
// written out below (font_layout) from the documented fonts; a cross-check
// test compares it with the game's tables.
//
// Layout (4-bit texture pages; texel value 0 transparent, 1 ink; page word p
// lies at video memory x (p & 15) x 64, y (p >> 4 & 1) x 256):
//   page 0x1A (video memory x 640, y 256):
//     v  64 -  96  small font (bands of 11 lines; in rows 72-79 they end
//                  at u 192, where the ship window's fade colour tables
//                  lie: tools/hud_pictures.h)
//     v 102 - 122  fixed 7 x 7 font (rows of 8-texel cells; u 128, v 102 blank)
//     v 123 - 162  debug font, 8 x 8 cells, codes 32-100: u = (code - 32) mod
//                  16 x 8, v = 123 + (code - 32) div 16 x 8 (the glyph one
//                  texel in from the cell's left edge)
//   page 0x1B (x 704, y 256):
//     v   0 - 239  large font (bands of 24 lines), passing over v 120-191,
//                  where the ship window's ship names and the sight lie
//                  (tools/hud_pictures.h)
//   page 0x1F (x 960, y 256):
//     u 64, v 72   window glyphs 6 x 4, 16 a row, codes 32-95
//     u 64, v 88   window glyphs 4 x 6, 16 a row, codes 32-95
//     v 128 - 191  medium font (bands of 16 lines)
// Page 0x1A's rows v 0-63 are left free (the loading screens' plates lie at
// v 0-35 and v 220-255), and the medium font lies outside the title
// pictures, which cover pages 0x1A and 0x1B while the title backdrop is on.
// The proportional fonts are packed left to right in rows of 256 texels, one
// band per row from the font's first line down, each glyph at the top of its
// band and as wide as its advance; the space and the codes without advance
// hold no image. Glyph heights: large 24, its lower case 15 (20 for 'i', 22
// for 'j' and the ascenders "bdfhklt", 18 for the descenders "gpqy");
// medium 16 ('_' 4); small 11.
// Each proportional glyph fills its cell with the 5 x 7 glyph scaled to all
// but a one-texel gap on the right and below; the window glyphs have small
// letters of their own (4 rows of up to 5 texels, 5 rows of 3).
// Past the plain characters the debug font (96-100) and the small font
// (96-103) hold the letters the prompts spell their words with: debug
// B, U, T, O, N; small R, E, S, B, U, T, O, N.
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

namespace font_layout {

inline constexpr u16 kFontPage = 0x1A;       // debug, fixed and small fonts
// Page 0x1A's rows [first, end) from u 192 on: the ship window's fade tables.
inline constexpr int kWindowFadeTablesFirstRow = 72, kWindowFadeTablesEndRow = 80, kWindowFadeTablesU = 192;
inline constexpr u16 kLargeFontPage = 0x1B;  // large font
inline constexpr int kLargeFontGapFirst = 120, kLargeFontGapEnd = 192;  // page rows the large font leaves
inline constexpr u16 kWindowPage = 0x1F;     // text window glyphs and the medium font
inline constexpr u16 kMediumFontPage = kWindowPage;
inline constexpr int kMediumFontFirstRow = 128, kMediumFontLastRow = 191;

enum Font : u8 { Large, Medium, Small };
inline constexpr int kFontRows[3] = {96, 64, 72};  // codes from 32

// A glyph's place in its page; width 0: no image.
struct GlyphCell {
    u8 u = 0, v = 0, width = 0, height = 0;
};

// The cell of code 32 + row of a proportional font.
GlyphCell proportional_cell(Font font, int row);
// u | v << 8 of a fixed 7 x 7 cell (codes 32-95) and of a debug cell (codes
// 32-100).
u16 fixed7_uv(int code);
u16 debug_uv(int code);
inline constexpr int kDebugLastCode = 100;
// Window glyph set 0 (6 x 4) or 1 (4 x 6), codes 32-95.
GlyphCell window_cell(int set, int code);

struct ClutRow {
    u16 word;    // CLUT word: x / 16 in bits 0-5, y from bit 6
    u16 colour;  // the ink
};
inline constexpr int kClutCount = 13;
extern const ClutRow kCluts[kClutCount];

}  // namespace font_layout

// The images of the font pack: the three texture areas, then the colour
// tables (mode 2, 16 x 1).
std::vector<TimImage> font_images();

// The medium font's rows (v 128-191) alone, laid in another 4-bit page.
TimImage medium_font_image(u16 page);

}  // namespace tools
