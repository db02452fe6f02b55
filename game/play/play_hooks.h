// What the gameplay core needs of the layers above it: the chain-bonus and
// special-bonus pop-ups and the working profile's counters (the front end),
// the launch cut-scene's ship drawing (the scene) and the current boss's
// position (the bosses), and the check that no stage child outlives the
// enemy it points into (the stage enemies). The game's top floor fills the
// record in at start-up (game/flow/hooks.cpp); a null hook does nothing.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "host/types.h"

struct PlayerRecord;

struct PlayHooks {
    void (*hud_popup_chain_bonus)();           // the full-lock bonus pop-up
    void (*profile_count_launch)();            // every play reset
    void (*profile_note_best_score)();         // the end of an original-mode game
    void (*ship_model_draw)(PlayerRecord* player, const Matrix* matrix);  // during the stage-1 launch
    void (*hud_popup_volley_bonus)(i32 player_index);  // the special attack's bonus pop-up
    const i32* (*boss_position)();             // the current boss (three i32, world units)
    void (*enemy_record_freed)(const void* record, u32 bytes);  // debug builds, before the free
};
extern PlayHooks g_play_hooks;

// The calls, each doing nothing while its hook is null.
void play_hud_popup_chain_bonus();
void play_profile_count_launch();
void play_profile_note_best_score();
void play_ship_model_draw(PlayerRecord* player, const Matrix* matrix);
void play_hud_popup_volley_bonus(i32 player_index);
// The current boss's position; the zero vector while no hook is set.
const i32* play_boss_position();
// Debug builds: an enemy record of `bytes` is about to be freed.
void play_enemy_record_freed(const void* record, u32 bytes);
