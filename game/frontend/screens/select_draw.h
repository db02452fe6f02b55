// The pictures of the selection screen: its sprite table and the glyph
// table of the instruction ticker (resources of ps/select.bin), and the
// drawing of the banner, the decorations, the map page, the ship page with
// its model view and globe, and the ticker.
#pragma once
#include "game/frontend/select_screen.h"
#include "game/draw2d/sprite_pair.h"

// Rows of the screen's sprite table that the screen names.
enum SelectSpriteRow : u8 {
    kSelBannerLeft = 0,
    kSelBannerRight = 1,
    kSelDecorationTop = 2,
    kSelDecorationBottom = 3,
    kSelCursorLeft = 4,
    kSelCursorRight = 5,
    kSelLabelFirst = 6,    // step labels by map position 0..5 (rows 6..11)
    kSelRoutePicture = 14,
    kSelAreaFirst = 15,    // area pictures by map position 0..5 (rows 15..20)
    kSelSign = 21,
    kSelArrowLeft = 22,
    kSelArrowRight = 23,
    kSelPanelSpeed = 30,   // info panel 3 by ship type (30..32)
    kSelPanelLocks = 33,   // info panel 2 (33..35)
    kSelPanelName = 36,    // info panel 0 (36..38), from the ship pictures
    kSelPanelWeapon = 39,  // info panel 1 (39..41; the second set 50, 51), from the ship pictures
    kSelRouteBack = 52,
    kSelAccept = 53,
    kSelRetry = 54,
    kSelectSpriteRows = 55,
};
extern const SpriteImage g_select_sprites[kSelectSpriteRows];

// Colour tables of the screen's pictures.
inline constexpr u16 kSelClutBanner = 0x7C20;
inline constexpr u16 kSelClutPicture = 0x7C21;
inline constexpr u16 kSelClutLabel = 0x7C22;
inline constexpr u16 kSelClutPanel = 0x7C23;
inline constexpr u16 kSelClutCycle = 0x7C24;    // the colour-cycle table
inline constexpr u16 kSelClutWeapon = 0x7C29;   // the weapon pictures' tables, by ship (0x7C29..0x7C2D)
inline constexpr u16 kSelClutName = 0x7C2E;     // the names' table
inline constexpr u16 kSelClutPlain = 0x40B1;    // answer panel, plain
inline constexpr u16 kSelClutLit = 0x40B2;      // answer panel, highlighted (its entry 11 pulses)
inline constexpr u16 kTickerClut = 0x43B0;

// One row of the ticker's glyph table: the cell (width = advance), the key
// (one character, or a two-byte Shift JIS code) and a y offset.
struct SelectGlyph {
    SpriteImage cell;
    const char* key;
    i8 y_offset;
};
inline constexpr i32 kSelectGlyphRows = 117;
inline constexpr i32 kSelectWideGlyphs = 42;  // rows 0..41: the two-byte keys
extern const SelectGlyph g_select_glyphs[kSelectGlyphRows];
// The first row whose key starts `text`; -1 when none does.
i32 select_glyph_find(const char* text);
// The advance of the glyph at `text` (8 for a blank or a character without
// a row) and, through bytes, how far the text moves on past it.
i32 select_glyph_advance(const char* text, i32* bytes);

// Each marker fades its own two tables (area picture, then label) from the
// saved colours, buffer 1's 0xC0 further on.
inline constexpr u16 kSelClutMarker = 0x4230;
// The screen's palette rows lie at x 768 from y 256 (kSelectPaletteRows).
inline constexpr i16 kSelectPaletteX = 768, kSelectPaletteY = 256;

// Saves the palette rows into the screen's store, waits a frame, then builds
// the fade strips of the screen's fade list (which waits frames too).
void select_palettes_save(SelectScreen* screen);
// The colours of a saved table scaled by level / 128 (a colour that drops
// to black stays opaque), loaded at the table's place.
void select_palette_fade(const SelectScreen* screen, u16 clut, i32 level);
// Decodes and uploads the ship page's seven pictures (64 x 64 cells with
// their tables) kept in the select file; a missing or damaged one is
// skipped.
inline constexpr i32 kShipPictures = 7;
void select_ship_pictures_load();

// Draws what the screen shows this frame (the current buffer's packets).
void select_screen_draw(SelectScreen* screen);
// The ticker's glyphs, with the depth-clear band that confines them.
void select_ticker_draw(const SelectScreen* screen);
// The colour-cycle table one entry further.
void select_colour_cycle_step();

// The ship view's models: the normal (0) or changing (1) model of a ship
// put into a free slot, the old slot released three frames later.
void ship_view_put(ShipView* view, i32 ship, i32 kind);
// Counts the slots down and frees their models at 0.
void ship_view_slots_step(ShipView* view);
// Frees every slot now.
void ship_view_release(ShipView* view);
