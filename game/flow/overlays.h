// The root flow's own screens and overlays: the continue countdown shown
// over the frozen picture when player 1 has lost the last life in the
// original mode, the full-screen tints around it and the final sequence, and
// the title backdrop that a function task draws behind the mode menu.
#pragma once
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/types.h"

// ---- Continue screen --------------------------------------------------------
// The count steps every 150 blank counts (75 frames); a confirm press after
// the first step brings the next step at once.
inline constexpr i16 kContinueCount = 20;
inline constexpr u16 kContinueStepCounts = 150;

// The panel, one copy per ordering-table buffer (the second buffer's
// sprites use the CLUT 192 further on).
inline constexpr u32 kContinueTitleSprites = 12;
inline constexpr u32 kContinueTimerSprites = 8;
struct ContinuePanel {
    u32 title_mode[2];
    PacketSprite title[kContinueTitleSprites];  // "Continue?"
    u32 timer_mode[2];
    PacketSprite timer[kContinueTimerSprites];  // "TIMER"
    u32 digit_mode[2];
    PacketSprite digits[2];                     // tens, units
    PacketSprite* title_last;                   // native: static memory
    PacketSprite* timer_last;
};
extern ContinuePanel g_continue_panels[2];

// The digit glyphs of the panel: u, v, width, height by digit.
struct DigitGlyph {
    u8 u, v, width, height;
};
extern const DigitGlyph g_continue_digits[10];

// 1 when player 1 continued, 0 when the count ran out (tasks only).
i32 continue_screen();
void continue_panel_init();
// The panel with this count into entry 5 of the top table.
void continue_panel_draw(i32 count);

// ---- Screen tints -----------------------------------------------------------
inline constexpr u8 kTintNone = 0, kTintDark = 1, kTintWhite = 2;
struct ScreenTint {
    u32 mode[2];
    PacketTile tile;
};
extern ScreenTint g_screen_tints[2];  // by ordering-table buffer
extern u8 g_screen_tint_kind;         // the kind last linked, until cleared
void screen_tint_init();
// Dark: a semi-transparent black tile into entry 5 of the front table;
// white: an opaque white one into entry 5 of the top table; other kinds
// link nothing.
void screen_tint_link(u8 kind);
void screen_tint_clear();

// ---- Title backdrop ---------------------------------------------------------
// Two 256 x 240 halves of the title picture (8-bit pages 152 and 154).
struct TitleBackdropSet {
    u32 left_mode[2];
    PacketSprite left;
    u32 right_mode[2];
    PacketSprite right;
};
extern TitleBackdropSet g_title_backdrop[2];  // by packet buffer
inline constexpr u16 kTitleBackdropClut = 0x4730;
void title_backdrop_init();
// This packet buffer's set into entry 100 of the current table.
void title_backdrop_link();
// Body of the function task kTaskCallScene: while the show byte is set,
// draws the backdrop at the brightness byte every frame.
void title_backdrop_task(void* params, u32 arg);
