// The project's own pictures of the mode menu ("title/title.bin") and of
// the selection screen ("ps/select.bin"): 4-bit texture pages drawn from the
// built-in 5 x 7 glyphs and plain shapes, with their colour tables; the
// select file also keeps a block with the ship models.
//
// The cells are written out here; a cross-check test compares them with
// the game's sprite and glyph tables. Page word p lies at video memory
// x (p & 15) x 64, y (p >> 4 & 1) x 256; an image covers only the rows of
// its page that hold cells, so colour tables may lie in the rest.
//
// The select file's kept block ("2000") starts with an offset table of 37
// words: entries 0..9 the models by ship x 2 + kind (kind 1 the model shown
// while the ship changes), entries 10..29 the ships' variant colour tables
// (0: none, all of them here), entries 30..36 the seven ship pictures; each
// a word offset from the table's start. Every model has two objects (hull
// and fin), lit flat triangles. A ship picture is a compressed console
// image (tools/lzss_writer.h): one 64 x 64 4-bit cell of page C with its
// 16-colour table.
//
// The screen's tables lie in the rows that it saves (x 768, y 256..325)
// where it changes them: the four markers' own tables (picture, label) at
// 0x4230 + 2k and 0x4231 + 2k, and buffer 1's copies 0xC0 further on, as
// for the banner, decoration and panel tables.
#pragma once
#include <vector>
#include "tools/tim_writer.h"

namespace tools {

namespace select_pictures_layout {

struct Cell {
    u8 u, v;
    u16 w, h;
    u16 clut, page;
};

// The select screen's sprite rows 0..54 (unused rows all zero).
inline constexpr int kSpriteRows = 55;
const std::vector<Cell>& sprite_cells();
// The glyph rows 0..116 with their keys and y offsets; rows 0..41 (two-byte
// keys) have no pictures here, as the texts use none of them.
struct Glyph {
    Cell cell;
    const char* key;
    int y_offset;
};
inline constexpr int kGlyphRows = 117;
const std::vector<Glyph>& glyphs();

// The mode menu's cells on page 29: the bars and the words.
const std::vector<Cell>& menu_cells();

// The cells of the seven ship pictures, in their order.
const std::vector<Cell>& ship_picture_cells();

inline constexpr int kOffsetTableWords = 37;
inline constexpr int kModelEntries = 10;
inline constexpr int kShipPictureEntry = 30;
inline constexpr u16 kMarkerClut = 0x4230;

}  // namespace select_pictures_layout

// The words of title/title.bin and ps/select.bin.
std::vector<u32> title_pack_words();
std::vector<u32> select_pack_words();

}  // namespace tools
