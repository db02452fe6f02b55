// The project's own pictures of the option mode and the memory-card screens:
// the texture packs "opt/opt.bin" (option set), "rslt/autosave.bin" (card
// set), "tim/t_sig.bin" and "tim/t_mark.bin" (the two start-up pictures),
// each a run of text labels drawn from the built-in 5 x 7 glyphs, with the
// colour tables the screens name. The layout is written out here; a
// cross-check test compares it with the game's picture tables.
//
// Labels (at most 25 characters at scale 1): each glyph scaled to 8 x 12 texels times the label's scale and
// thickened a texel to the right (the screens are 512 wide: a stroke one
// texel wide can fall between the pixels of a 320-wide window), an advance
// of 10 x scale, a shadow one texel down and right (texel value 2; the ink
// is 1). Cells are packed in 4-bit texture pages (256 x 256 texels)
// left to right in rows, a texel apart, from the set's first page on; no
// cell reaches u or v 256. Page word p lies at video memory x (p & 15) x 64,
// y (p >> 4 & 1) x 256. The first cell of the option set is a 32 x 32
// pattern (the option backdrop), not a label.
#pragma once
#include <string>
#include <vector>
#include "tools/tim_writer.h"

namespace tools {

namespace menu_pictures_layout {

inline constexpr int kGlyphWidth = 8, kGlyphHeight = 12, kAdvance = 10;
inline constexpr int kPatternSize = 32;

struct Label {
    const char* text;  // nullptr: the pattern cell
    int scale;
};
struct Cell {
    u8 u, v, w, h;
    u16 page;
};

enum Set { Option, Card, StartupFirst, StartupSecond, kSetCount };
inline constexpr u16 kFirstPage[kSetCount] = {0x08, 0x0C, 0x0E, 0x0F};
inline constexpr int kPageLimit[kSetCount] = {4, 2, 1, 1};  // pages a set may fill

const std::vector<Label>& labels(Set set);
// The cells of the set's labels, in label order.
std::vector<Cell> cells(Set set);

// Colour tables (16 colours, entry 0 transparent, 1 the ink, 2 the shadow).
struct ClutRow {
    u16 word;
    u16 ink;
    u16 shadow;
};
inline constexpr u16 kClutBlink = 0x44F0;     // + 64 x level 0..7, dim to bright
inline constexpr u16 kClutCurrent = 0x44F1;
inline constexpr u16 kClutItem = 0x4531;
inline constexpr u16 kClutText = 0x44F2;
inline constexpr u16 kClutHeading = 0x4532;
inline constexpr u16 kClutValue = 0x44F3;
inline constexpr u16 kClutPattern = 0x4533;
inline constexpr u16 kClutTitle = 0x44F4;
inline constexpr u16 kDim = 512;              // the dimmed copy of a table lies 8 rows further
std::vector<ClutRow> cluts(Set set);

}  // namespace menu_pictures_layout

// The images of a set's pack: its pages, then its colour tables.
std::vector<TimImage> menu_picture_images(menu_pictures_layout::Set set);

}  // namespace tools
