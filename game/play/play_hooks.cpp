/*
 * Passes calls from the gameplay core up through one table of function pointers. Each wrapper
 * tests its pointer first, so the core can run before the table is filled.
 */
#include "game/play/play_hooks.h"

#include "game/runtime/game_state.h"

// Static zero initialisation leaves the hooks null before any start-up code runs.
PlayHooks g_play_hooks = {};

void play_hud_popup_chain_bonus() {
    if (g_play_hooks.hud_popup_chain_bonus) g_play_hooks.hud_popup_chain_bonus();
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

void play_hud_popup_volley_bonus(i32 player_index) {
    if (g_play_hooks.hud_popup_volley_bonus) g_play_hooks.hud_popup_volley_bonus(player_index);
}

// Without a hook the caller still gets a readable address, not null.
const i32* play_boss_position() {
    if (g_play_hooks.boss_position) return g_play_hooks.boss_position();
    return &g_zero_vector.x;
}

void play_enemy_record_freed(const void* record, u32 bytes) {
    if (g_play_hooks.enemy_record_freed) g_play_hooks.enemy_record_freed(record, bytes);
}
