// The mode menu.
#pragma once
#include "host/types.h"

// The mode menu's results.
inline constexpr i32 kMenuOriginal = 0, kMenuSpecial = 1, kMenuOptions = 2, kMenuTimeout = 3;

// Plays the menu music and shows the menu over the title backdrop; returns
// the entry chosen (kMenuOriginal, kMenuSpecial, kMenuOptions), or
// kMenuTimeout after 1,200 frames without a cursor move (tasks only).
i32 mode_menu();
