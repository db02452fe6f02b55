// The in-game HUD.
#pragma once
#include "host/types.h"

// Opens the level-3 pop-up of a lock-chain bonus (refused while a pop-up of
// level 3 or higher shows).
void hud_popup_chain_bonus();
// Opens the level-4 pop-up of the special attack's bonus (g_special_score)
// for the player (refused while a pop-up of level 4 or higher shows).
void hud_popup_volley_bonus(i32 player_index);
