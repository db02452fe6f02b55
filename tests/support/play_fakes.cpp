/*
 * Points four of the play hooks at lambdas that record their calls in one global object.
 */
#include "tests/support/play_fakes.h"

#include <algorithm>
#include "game/play/gauges/gauge_attack.h"
#include "game/play/play_hooks.h"
#include "game/play/player/items.h"
#include "game/play/player/player.h"

namespace play_test {

Fakes g_fakes;

void install_recording_hooks() {
    // The assignment replaces the whole table, so hooks set earlier are lost; counts already in
    // g_fakes stay, as nothing here clears them.
    g_play_hooks = {.hud_popup_chain_bonus = [] { ++g_fakes.chain_bonus_popups; },
                    .profile_count_launch = [] { ++g_fakes.launches_counted; },
                    .profile_note_best_score = [] { ++g_fakes.best_scores_noted; },
                    .ship_model_draw = nullptr,
                    .hud_popup_volley_bonus = [](i32 index) { g_fakes.volley_popups.push_back(index); },
                    .boss_position = nullptr,
                    .enemy_record_freed = nullptr};
}

}  // namespace play_test

