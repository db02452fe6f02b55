// The project's own pictures and glyphs of the ending's credits and
// slideshow, in end2/end2.bin: plain gradients, shapes and words drawn from
// the built-in 5 x 7 glyphs.
//
// The file starts with one kept block (so that entry n is word n + 1 of the
// loaded data, alone or squeezed in a set) holding an offset table of ten
// words (word offsets from the table; 0 = none): 0-4 the debris field's
// fragment models (plain plates and blocks, tools/sample_models.h), 5 the credits' 8-bit picture as a plain
// console image, 6 its 256-colour table and 7-9 the slideshow's pictures,
// each a compressed console image (tools/lzss_writer.h), 10 the sprite
// screen's arc model (a plain gate frame) and 11 its backdrop, a compressed
// 8-bit console image of 320 x 240 texels at x 512, y 0 with its 256
// colours at x 768, y 308 (0x4D30), the left 64 texels stored after the
// right 256 (x 640). Then the image list that the set uploads:
//   - the staff roll's glyphs in 4-bit page 12 (x 768, y 0): characters 32
//     to 95 in rows of 32 cells of 8 x 20 texels from the top, letters 18
//     texels high ('Q' 20), each from its first inked column at its cell's
//     left edge and staff_glyph_width texels wide (5 for most letters), so
//     that the roll's lines stay clear of the story passages; the blank
//     draws nothing; colour table 0x4E33;
//   - the first three story pictures, 320 x 240 texels of 4 bits: the left
//     256 in pages 8, 9 and 10, the right 64 in page 11 at u 0, 128 and 64
//     (the second picture's right part lies at u 64 and its left in page 9);
//     colour tables 0x4DB4, 0x4DB5, 0x4DB6; no captions, as the staff roll
//     runs over their left part, and each passage's place kept clear
//     (kStoryText);
//   - the closing pair (a 64 x 64 tile in page 11 at u 192 and a 200 x 64
//     banner in page 12 at v 96) and the single picture (128 x 64 in page 12
//     at v 160), colour table 0x4DB7.
// The credits' loaded picture is 320 x 240 texels of 8 bits in pages 0x88
// and 0x8A (x 512, y 0) with its table at x 768, y 307; the slideshow's
// pictures are 256 x 240 texels of 4 bits in pages 8 to 10, tables 0x4DB8
// to 0x4DBA. The two 8-bit pictures lie over the first three story
// pictures, which have been shown by then, and never over the fonts' pages
// 0x1A and 0x1B (x 640 to 767, y 256): the ranking that follows the ending
// draws its texts from those without loading them again.
#pragma once
#include <vector>
#include "host/types.h"
#include "tools/tim_writer.h"

namespace tools {

namespace ending_pictures_layout {
inline constexpr u32 kEndingFile = 32;  // end2/end2.bin
inline constexpr u32 kOffsetTableWords = 12;
inline constexpr u32 kFragmentModels = 5;
inline constexpr u32 kPictureEntry = 5, kPaletteEntry = 6, kSlideEntry = 7;
inline constexpr u32 kArcModelEntry = 10, kBackdropEntry = 11;
inline constexpr u16 kBackdropClut = 0x4D30;
inline constexpr u16 kScreenLabelClut = 0x4DBB, kScreenPanelClut = 0x4DBC;
inline constexpr u16 kStaffClut = 0x4E33;
inline constexpr int kStaffCell[2] = {8, 20};
inline constexpr int kStaffCellsPerRow = 32;
inline constexpr int kStaffLetterHeight = 18;
// The four story passages' texts (screen x and y of the top-left from the
// centre, and the height of their lines), each left clear in its picture
// from kStoryMargin[0] texels left of it to the right edge and kStoryMargin[1]
// above and below; the staff roll's lines pass left of that.
inline constexpr int kStoryText[4][3] = {{-40, 18, 24}, {0, -92, 36}, {32, 4, 30}, {0, -92, 24}};
inline constexpr int kStoryMargin[2] = {2, 3};
}  // namespace ending_pictures_layout

// The words of end2/end2.bin.
std::vector<u32> ending_file_words();

// The width in texels of the staff roll's glyph of a character (33 .. 95).
int staff_glyph_width(int code);

// The pictures of the ending after the final run, in end1/end1.bin: one
// image list that its set uploads.
//   - the three epilogue pictures, 320 x 240 texels of 4 bits: the left 256
//     in pages 8, 9 and 10 and the right 64 in page 11 at u 0, 64 and 128
//     (the second picture's narrow part is its left one and lies at u 64);
//     colour tables 0x4DB4 to 0x4DB6;
//   - the camera sequence's grid tile, 80 x 18 in page 12 (x 768, y 0),
//     colour table 0x4DB7;
//   - the mosaic tile, 64 x 64 in page 11 at u 192, its 16 colours at
//     x 800, y 308 (one square of each colour, so that reordering the
//     colours shuffles the squares);
//   - the two final pictures, 256 x 208 in pages 0x18 (x 512, y 256) and
//     0x0F (x 960, y 0), colour tables 0x4DB8 and 0x4DB9 (clear of the
//     fonts' pages, which the final results after the ending draw from);
//   - the layered background's third grid, 128 x 128 texels of 8 bits in page
//     0x99 (x 576, y 256), and the two 256-colour rows the epilogue
//     cross-fades between (x 768, y 306 and 307).
namespace ending1_pictures_layout {
inline constexpr u32 kEnding1File = 31;  // end1/end1.bin
inline constexpr int kEpilogueWide = 256, kEpilogueNarrow = 64, kEpilogueHeight = 240;
inline constexpr u16 kEpilogueClut = 0x4DB4, kGridTileClut = 0x4DB7, kFinalClut = 0x4DB8;
inline constexpr u16 kMosaicClut = 0x4D32;
inline constexpr int kGridTile[2] = {80, 18};
inline constexpr int kMosaicTile = 64;
inline constexpr int kFinalPicture[2] = {256, 208};
inline constexpr u16 kFinalPictureX[2] = {512, 960}, kFinalPictureY[2] = {256, 0};
inline constexpr u16 kFadeRows[2] = {306, 307};
}  // namespace ending1_pictures_layout

std::vector<u32> ending1_file_words();

}  // namespace tools
