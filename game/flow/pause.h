// The pause screen.
#pragma once

// Prepares the pause screen's packets at start-up.
void pause_menu_init();
