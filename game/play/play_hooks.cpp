#include "game/play/play_hooks.h"

PlayHooks g_play_hooks = {};

void play_hud_popup_chain_bonus() {
    if (g_play_hooks.hud_popup_chain_bonus) g_play_hooks.hud_popup_chain_bonus();
}

void play_hud_popup_volley_bonus() {
    if (g_play_hooks.hud_popup_volley_bonus) g_play_hooks.hud_popup_volley_bonus();
}

void play_profile_count_launch() {
    if (g_play_hooks.profile_count_launch) g_play_hooks.profile_count_launch();
}

void play_profile_note_best_score() {
    if (g_play_hooks.profile_note_best_score) g_play_hooks.profile_note_best_score();
}

void play_ship_model_draw(PlayerRecord* player, const Matrix* matrix) {
    if (g_play_hooks.ship_model_draw) g_play_hooks.ship_model_draw(player, matrix);
}
