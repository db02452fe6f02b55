// The mode menu.
#pragma once
#include "game/draw2d/sprite_pair.h"
#include "host/types.h"

// The mode menu's results.
inline constexpr i32 kMenuOriginal = 0, kMenuSpecial = 1, kMenuOptions = 2, kMenuTimeout = 3;

inline constexpr i32 kMenuItems = 3;
inline constexpr i32 kMenuSprites = 12;
inline constexpr i32 kMenuIdleFrames = 1200;

// Per buffer: two draw-mode packets, the bars (sprites 0-5) after the
// first, the words (6-11) after the second; all into front-table entry 1.
struct ModeMenu {
    SpriteEntry sprites[2][kMenuSprites];
    i8 cursor;                // 0..2
    u8 level[kMenuItems];     // highlight 0..4
    u8 open;                  // 1 while mode_menu runs
};
extern ModeMenu g_mode_menu;

// Plays the menu music and shows the menu over the title backdrop; returns
// the entry chosen (kMenuOriginal, kMenuSpecial, kMenuOptions), or
// kMenuTimeout after 1,200 frames without a cursor move (tasks only).
// Triangle or a configured action button confirms, START does not.
i32 mode_menu();
// Steps the highlights and links the current buffer's sprites (mode 0).
void mode_menu_draw(ModeMenu* menu, i32 mode);
