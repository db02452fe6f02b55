// Score pop-ups: numbers and fixed glyphs that open, hold and close in the
// scene after a kill, drawn as textured quads from 60 sprite cells. The stage
// grid task clears them at a stage's start and updates them every frame.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

enum PopupState : u8 {
    kPopupFree = 0,
    kPopupOpening = 1,
    kPopupHolding = 2,
    kPopupClosing = 3,
    kPopupEnding = 4,
};

// Kinds 0 and 1 show the value (small and large digits); 2 and 3 one fixed
// glyph each.
inline constexpr u32 kPopupMaxGlyphs = 7;
inline constexpr u32 kPopupValueMax = 9999999;

struct ScorePopup {
    i16 counter;       // starts at -1 or -32
    u8 state;          // PopupState
    u8 hundreds;       // the value ends in 00: one double-zero glyph
    i32 x, y, z;       // world units
    i16 x_offset;      // of the right-most glyph (half the text's width)
    u8 glyphs;         // 1..7
    u8 kind;           // 0..3
    u8 cells[8];       // sprite cell of each glyph, right-most first
};
static_assert(sizeof(ScorePopup) == 28 && offsetof(ScorePopup, x_offset) == 16);

inline constexpr u32 kPopupSlots = 24;
inline constexpr u32 kPopupCells = 60;

struct ScorePopups {
    ScorePopup slots[kPopupSlots];
    u64 cells_used;                      // bit n: cell n taken
    PacketFT4 cells[kPopupCells][2];     // per display buffer
};
extern ScorePopups g_score_popups;

// Frees every slot and sets the cells' packets up (texture page 26).
void score_popups_clear();
// Frees every cell.
void score_popup_bits_clear();
// A pop-up of the value (negative: none) at the position; flags bit 0 opens
// it in the next frame (else after 31 frames), bits 8-9 are the kind.
// Dropped silently without a free slot or enough free cells.
void score_popup_add(i16 player, i32 value, const LongVector* position, u32 flags);
// Every frame: moves, projects and draws the pop-ups into entry 4 of the
// frame's table.
void score_popups_update();
