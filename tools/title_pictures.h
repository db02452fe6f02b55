// The project's own full-screen pictures and plates: the three title
// pictures of the attract loop and the mode menu's backdrop
// ("tim/t_ttbak1.bin" .. "tim/t_ttbak3.bin"), the ranking screen's
// background (in "rank/rank.bin") and the title plates of the LOADING and
// GENERATING screens with the colour tables those screens fade from (in the
// font pack "com/t_asc.bin"). Plain shapes: gradients, a grid, a frame and
// words drawn from the built-in 5 x 7 glyphs.
//
// Layout (page word p lies at video memory x (p & 15) x 64, y (p >> 4 & 1) x
// 256; bits 7-8 give the texel size):
//   title pictures: 512 x 240 texels of 8 bits, the left half in page 0x98
//     (x 512, y 256), the right half in page 0x9A (x 640, y 256), through
//     the 256-colour table 0x4730 (x 768, y 284). The texels use the table's
//     entries 128-255 only, and only those are written (x 896..1023): the
//     mode menu's picture page and the option mode's tables lie on the
//     table's first half.
//   ranking background: 320 x 240 direct-colour pixels at x 704, y 0 (pages
//     0x10B and 0x10F).
//   plates: 192 x 36 texels of 4 bits in page 0x1A, LOADING at (0, 0) and
//     GENERATING at (0, 220); a stencil (a frame, a gap and the plate with
//     its word cut out) in texel 3, as the screens before may leave other
//     tables in 0x5034 and 0x5035 whose entries from 3 on are their ink;
//     the LOADING plate's in texel 8 (bit 3), as it lies under the HUD font
//     (tools/hud_pictures.h).
//     They are written as the page's rows v 0-63 and v 163-255, the rows
//     that the font image (tools/font_image.h) leaves, so that the whole
//     page is known once the font pack is loaded.
//     Colour tables 0x5035 (LOADING) and 0x5034 (GENERATING), and the rows'
//     tables 0x5032, 0x5033 and 0x50B2, each with its second buffer's copy
//     0xC0 further on: entry 0 transparent, 2 grey, the rest the ink (as the
//     results' and ranking packs have them), except entry 1 of 0x5034: the
//     HUD's gauge marker draws with that table from a cell of page 0x1B
//     that holds a large glyph too, and stays unseen; and 0x5035, whose
//     entries 8-15 are the ink and the rest transparent.
#pragma once
#include <vector>
#include "tools/tim_writer.h"

namespace tools {

namespace title_pictures_layout {

inline constexpr u32 kTitlePictureFirstFile = 235;  // tim/t_ttbak1.bin, then 2 and 3
inline constexpr u32 kTitlePictures = 3;
inline constexpr u16 kTitlePages[2] = {0x98, 0x9A};
inline constexpr int kTitleWidth = 512, kTitleHeight = 240;
inline constexpr u16 kTitleClut = 0x4730;
inline constexpr int kTitleFirstEntry = 128;

inline constexpr u16 kRankingPages[2] = {0x10B, 0x10F};
inline constexpr int kRankingWidth = 320, kRankingHeight = 240;

inline constexpr u16 kPlatePage = 0x1A;
inline constexpr int kPlateWidth = 192, kPlateHeight = 36;
struct Plate {
    u8 u, v;
    u16 clut;
    const char* word;
};
inline constexpr Plate kPlates[2] = {{0, 0, 0x5035, "LOADING"}, {0, 220, 0x5034, "GENERATING"}};
struct PlateBand {
    int first, last;  // page rows
};
inline constexpr PlateBand kPlateBands[2] = {{0, 63}, {163, 255}};
struct ClutRow {
    u16 word;
    u16 ink;
    u8 first_ink;  // the entries before it, but grey entry 2, are transparent
};
inline constexpr ClutRow kPlateCluts[5] = {
    {0x5032, 0x7FFF, 1}, {0x5033, 0x7FE0, 1}, {0x5034, 0x021F, 3}, {0x5035, 0x7FFF, 1}, {0x50B2, 0x7FFF, 1}};
inline constexpr u16 kSecondBuffer = 0xC0;

}  // namespace title_pictures_layout

// Title picture k (0..2): both halves and the second half of its table.
std::vector<TimImage> title_picture_images(int k);
// The ranking screen's background.
std::vector<TimImage> ranking_background_images();
// The two plates and the loading screens' colour tables.
std::vector<TimImage> loading_plate_images();

}  // namespace tools
