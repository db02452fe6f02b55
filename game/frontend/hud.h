// The in-game HUD.
#pragma once

// Opens the level-3 pop-up of a lock-chain bonus (refused while a pop-up of
// level 3 or higher shows).
void hud_popup_chain_bonus();
// Hides the gauge readout; switches the score pop-ups off (the ranking
// display over the attract screens).
void hud_gauge_hide();
void hud_popup_disable();
