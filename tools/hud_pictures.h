// The project's own HUD and lock-on pictures: plain shapes laid over the
// font pack's pages 0x1A and 0x1B, where the game's HUD and lock-on sprites
// take their cells from (the HUD font and digits, the ship icons, the
// gauge's and the frame's pieces, the lock marks, the bonus labels, the
// lock-on markers and the sight).
//
// Those cells share the pages with the fonts and the loading plates, so the
// pictures keep apart by texel bits:
//   bits 0-1  the fonts (1) and the GENERATING plate (3), as written by
//             tools/font_image.h and tools/title_pictures.h;
//   bit 2     the HUD and lock-on pictures (texel 4 and up);
//   bit 3     the LOADING plate, which lies under the HUD font, and in page
//             0x1B the sight, which lies under the ship window's ship names
//             (drawn with the HUD font's table 0x5032, which shows bit 2).
// Every colour table of the font pack shows only its own bits: a font's
// table takes entries 4-7 as 0-3, and every table but the LOADING plate's
// takes entries 8-15 as 0-7. The tables the HUD draws with show bit 2 in
// their colour; those the HUD shares with a font (0x5030, 0x5032, 0x5033, 0x5034
// and the text-window tables) keep the font's entries 1-3 as well.
//
// Cells (page, u, v, w, h; the colour tables in brackets):
//   page 0x1A: the HUD font, 16 x 10 cells of the characters 0x20-0x5F at
//     v 0-29 (0x21-0x25 the letters of the prompts' BUTTON: B, U, T, O, N),
//     turned a quarter counter-clockwise as the HUD's text runs up the
//     screen's edge [0x5032, 0x5072]; the bonus labels (0, 32), (0, 48) and
//     (104, 32), 104 x 13 [0x507C]; the large digits 24 x 14 at u 208 and
//     232, v 166-235, and the small digits 12 x 10 at u 192-251, v 236-255
//     [0x5034 and the gauge's]; the area results' time marks (112, 58) and
//     (120, 58), bonus label (112, 50) and sign (192, 50) [0x5033, 0x5039],
//     above the small font (v 64 on), whose tables show the HUD's bit too;
//     the ship icons 22 x 32 [0x503D], which are
//     also the ship window's ship pictures, 40 x 32 cells 18 texels before
//     each icon [0x4F36, 0x4F76, 0x4FB6, 0x4FF6 by colour variant, the
//     second buffer's the next table].
//   page 0x1B: the frame's seven pieces, the gauge bar and the special
//     gauge's strips [0x5038, 0x5078], the gauge marker (200, 0) [0x5034],
//     point and percent sign [the gauge's 0x5037, 0x5077, 0x50B7, 0x5073],
//     the special gauge's READY (184, 137) [0x50B8], the lock marks
//     (192, 40) 15 x 3 [0x5079, 0x507A, 0x5036, 0x5076, 0x50B6 and the
//     text-window tables], the chain labels [0x5030]; the lock-on markers,
//     nine 24 x 24 cells a ship type from (0, 24) [0x48F2, 0x4932], the
//     sight, nine 32 x 24 cells from (0, 120) [0x48F0 .. 0x49B1, which show
//     bit 3], the ship window's five ship names, cells of 50 to 70 x 16
//     at v 120 and 136 [0x5032], and the ship window's frame (0, 185)
//     134 x 55, over the sight's last row and the large font's last bands
//     (its lines kept out of the glyphs' cells, which texts in that font
//     read with tables that show every bit), and its bar (2, 242) 108 x 12
//     [the frame's fade tables, dark to full:
//     0x522B, 0x52AB, 0x532B, 0x53AB, 0x503E and the second buffer's
//     0x526B, 0x52EB, 0x536B, 0x53EB, 0x50FE; the bar's 0x503E and its
//     blink's 0x503A and 0x50BA]. The frame's dimmer tables lie in page
//     0x1A at u 192-255, v 72-79, which the small font leaves free.
// Each table has its second display buffer's copy 0xC0 further on (the ship
// pictures': the next table).
#pragma once
#include <vector>
#include "tools/tim_writer.h"

namespace tools {

namespace hud_pictures_layout {

inline constexpr u16 kHudPage = 0x1A;
inline constexpr u16 kHudPage2 = 0x1B;
inline constexpr u16 kSecondBuffer = 0xC0;
inline constexpr u8 kHudBit = 4;
inline constexpr u8 kLoadingPlateBit = 8;
inline constexpr u8 kSightBit = 8;  // page 0x1B
inline constexpr u16 kLoadingPlateClut = 0x5035;
// Table 0x5035 draws the large font's text (the selection's titles, the
// ranking, the results), the LOADING plate and the continue countdown's
// digits (texel 15), whichever pack wrote it last. Every pack's copy shows
// the font's ink alone in bits 0-1 and the plate's bit 3, never the HUD's
// bit 2 that shares the large font's page, so the text reads clean.
constexpr bool large_text_table_shows(int entry) { return (entry & 3) == 1 || (entry & kLoadingPlateBit) != 0; }

struct Cell {
    u8 u, v;
};
struct Piece {
    u8 u, v, w, h;
};
inline constexpr Cell kLargeDigits[10] = {{208, 166}, {232, 166}, {208, 180}, {232, 180}, {208, 194},
                                          {232, 194}, {208, 208}, {232, 208}, {208, 222}, {232, 222}};
inline constexpr Cell kSmallDigits[10] = {{192, 236}, {204, 236}, {216, 236}, {228, 236}, {240, 236},
                                          {192, 246}, {204, 246}, {216, 246}, {228, 246}, {240, 246}};
// The lock-on markers: nine 24 x 24 cells a ship type, five a row.
inline constexpr Cell kMarkerFirst[3] = {{0, 24}, {120, 24}, {0, 72}};
inline constexpr int kMarkerSize = 24, kMarkersPerRow = 5;
// The sight: nine 32 x 24 cells, three a row.
inline constexpr Cell kSightFirst = {0, 120};
inline constexpr int kSightWidth = 32, kSightHeight = 24, kSightsPerRow = 3;
// The area results' BOSS DESTROYED row, page 0x1A: the time's marks after
// the minutes and the seconds [the time digits' 0x5033], and the bonus
// line's label and sign [0x5039].
inline constexpr Piece kBossTimeMarks[2] = {{112, 58, 4, 5}, {120, 58, 8, 5}};
inline constexpr Piece kBossBonusLabel = {112, 50, 74, 8}, kBossBonusSign = {192, 50, 16, 8};
inline constexpr u16 kBossBonusTable = 0x5039;
inline constexpr u16 kShipPictureTables[4] = {0x4F36, 0x4F76, 0x4FB6, 0x4FF6};
// The ship window's frame and bar (page 0x1B) and their tables.
inline constexpr Piece kShipWindowFrame = {0, 185, 134, 55}, kShipWindowBar = {2, 242, 108, 12};
inline constexpr u16 kShipWindowFades[5][2] = {
    {0x522B, 0x526B}, {0x52AB, 0x52EB}, {0x532B, 0x536B}, {0x53AB, 0x53EB}, {0x503E, 0x50FE}};
inline constexpr u16 kShipWindowBarTable = 0x503E;
inline constexpr u16 kShipWindowBarBlink[2] = {0x503A, 0x50BA};
inline constexpr u16 kSightTables[8] = {0x48F0, 0x4930, 0x4970, 0x49B0, 0x48F1, 0x4931, 0x4971, 0x49B1};
// The ship window's name cells, ships 0-4, and the names drawn there.
struct ShipName {
    u8 u, v, w, h;
    const char* text;
};
inline constexpr ShipName kShipNames[5] = {{70, 120, 60, 16, "WR-01R"},
                                           {70, 136, 60, 16, "WR-02R"},
                                           {130, 136, 50, 16, "WR-03"},
                                           {0, 120, 70, 16, "RG-01"},
                                           {0, 136, 70, 16, "RG-02"}};

}  // namespace hud_pictures_layout

// The font pack's pages 0x1A and 0x1B as `font_pack` (its images, in load
// order) leaves them, with the HUD and lock-on pictures laid in, and the
// colour tables: those of `font_pack` rewritten to show their own bits, and
// the HUD's own. Loaded after `font_pack`.
std::vector<TimImage> hud_page_images(const std::vector<TimImage>& font_pack);

}  // namespace tools
