// The memory-card dialogs of the root flow.
#pragma once

// At boot: the load messages; reads the save image. Returns when done
// (tasks only).
void card_load_dialog();
// At the end of every game: saves when the settings ask for it. Returns
// when done (tasks only).
void card_save_dialog();
