// The memory-card dialogs of the root flow.
//
// Both are coroutines of the calling task: they run their own copy of the
// menu objects (game/frontend/screens/menu_objects.h) once a frame while
// they wait, and block on the answers of their message windows.
#pragma once
#include "host/types.h"

// At boot: the load messages; reads the save image. Returns when done
// (tasks only).
void card_load_dialog();
// At the end of every game: saves when the settings ask for it. Returns
// when done (tasks only).
void card_save_dialog();

// The message a load status brings (statuses 0..8; the PDA variants when
// pda), or -1 for none.
i32 card_load_message(i32 status, bool pda);
// The message a save status brings (statuses 0..7; other statuses as a
// write error).
i32 card_save_message(i32 status, bool pda);
// The first message of a format failure with code 1 or 2.
i32 card_format_failure_message(i32 code, bool pda);
