// Glyph text: strings as runs of sprite packets in one of five fonts (a
// fixed 7 x 7 font, and the large, medium and small proportional fonts, the
// small one also in fixed-width cells), string widths, sprite-list copies and
// the white CLUT row.
//
// The builders write 5-word sprite prims (PacketSprite) into the caller's
// run, each linked to the next slot, and return the last packet written (null
// when none was). The sprites carry no page: the caller draws them under a
// draw-mode prim for the font's page (kFontPage / kMediumFontPage /
// kLargeFontPage).
//
// Font image (the font texture pack; tools/font_image.h writes the project's
// own): 4-bit texture pages; the glyphs of the proportional fonts are packed
// left to right in rows of 256 texels, one band per row (large: 24 lines in
// page 0x1B from v 0, passing over v 120-191, where the ship window's ship
// names and the sight lie; medium: 16 lines in page 0x1F from v 128; small:
// 11 lines in page 0x1A from v 64, its bands stopping short of u 192 in
// rows 72-79, where the ship window's fade colour tables lie), each glyph
// at the top of its band, as wide as its advance. The fixed font lies at
// v 102-122 and the debug font at v 123-162 of page 0x1A.
//
// The title pictures (8-bit pages 0x98 and 0x9A) cover pages 0x1A and 0x1B
// while they are loaded; the screens shown over the title backdrop (the
// option mode, the gallery) write their texts in the medium font, whose page
// lies outside the pictures. Page 0x1A's top rows (v 0-35) and its bottom
// rows (v 220-255) are the plates of the loading screens.
#pragma once
#include <array>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

inline constexpr u16 kFontPage = 0x1A;        // debug, fixed 7 x 7 and small fonts
inline constexpr u16 kMediumFontPage = 0x1F;  // medium font (beside the text window glyphs)
inline constexpr u16 kLargeFontPage = 0x1B;   // large font

// One glyph of a proportional font. A row of width and height 0 draws
// nothing and advances by its advance.
struct GlyphRow {
    u16 uv;  // u low byte, v high byte
    u8 width, height;
    u8 advance;
    i8 y_offset;  // added to the baseline y
};
static_assert(sizeof(GlyphRow) == 6);

inline constexpr i32 kLargeRows = 96, kMediumRows = 64, kSmallRows = 72;
extern const std::array<u16, 64> g_glyphs_fixed7;  // u/v words, codes 32-95
extern const std::array<GlyphRow, kLargeRows> g_glyphs_large;    // codes 32-127
extern const std::array<GlyphRow, kMediumRows> g_glyphs_medium;  // codes 32-95
extern const std::array<GlyphRow, kSmallRows> g_glyphs_small;    // codes 32-103

PacketSprite* text_sprites_fixed7(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets);
PacketSprite* text_sprites(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets,
                           const GlyphRow* rows, i32 row_count, i32 spacing);
PacketSprite* text_sprites_cells(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets,
                                 const GlyphRow* rows, i32 row_count, i32 cell_width);
// The sum of advance + spacing over the codes that have a row.
i32 text_width(const char* text, const GlyphRow* rows, i32 row_count, i32 spacing);

PacketSprite* text_sprites_large(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets);
i32 text_width_large(const char* text);
PacketSprite* text_sprites_medium(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets);
i32 text_width_medium(const char* text);
PacketSprite* text_sprites_small(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets);
i32 text_width_small(const char* text);
PacketSprite* text_sprites_small_spaced(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets,
                                        i32 spacing);
i32 text_width_small_spaced(const char* text, i32 spacing);
PacketSprite* text_sprites_small_cells(i32 x, i32 y, const char* text, u16 clut, u32 colour, PacketSprite* packets,
                                       i32 cell_width);

// Copies n sprite prims, each destination linked to the next destination;
// the second form adds offset to each CLUT field.
void sprite_list_copy(PacketSprite* destination, const PacketSprite* source, i32 n);
void sprite_list_copy_clut_offset(PacketSprite* destination, const PacketSprite* source, i32 n, i32 offset);

// Loads the white CLUT row (entry 0 = 0, entries 1-255 = 0xFFFF) at x 768,
// y 302 (CLUT word 0x4BB0), keeping the texture cache.
void white_clut_upload();
