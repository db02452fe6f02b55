/*
 * Stands in for the item, weapon and special attack code by writing each call into g_fakes, where
 * a test reads it back. The hooks count only once install_recording_hooks has run; the free
 * functions replace their namesakes at link time. The two special gauge fakes also change the
 * player, as callers may read it afterwards.
 */
#include "tests/game/play/fakes.h"

#include <algorithm>
#include "game/play/items.h"
#include "game/play/play_hooks.h"
#include "game/play/player.h"
#include "game/play/ship2_weapons.h"
#include "game/play/special.h"

namespace play_test {

Fakes g_fakes;

void install_recording_hooks() {
    g_play_hooks = {.hud_popup_chain_bonus = [] { ++g_fakes.chain_bonus_popups; },
                    .hud_popup_volley_bonus = nullptr,
                    .profile_count_launch = [] { ++g_fakes.launches_counted; },
                    .profile_note_best_score = [] { ++g_fakes.best_scores_noted; },
                    .ship_model_draw = nullptr};
}

}  // namespace play_test

using play_test::g_fakes;

void special_gauge_add(PlayerRecord* player, i32 amount) {
    g_fakes.gauge_adds.push_back(amount);
    // Only the top is clamped, while the list above keeps the amount as asked.
    player->special_gauge = std::min(player->special_gauge + amount, kSpecialGaugeFull);
}

void special_attack_start(PlayerRecord* player) {
    ++g_fakes.special_starts;
    g_special_owner = u8(player->index + 1);
    player->special_gauge = 0;
}

i16 item_drop(const LongVector*, u32 parameter, i32) {
    g_fakes.items.push_back(parameter);
    // The top four bits come back: 0x30000000 returns 3.
    return i16(parameter >> 28);
}

void homing_shot_fire_normal(PlayerRecord*) { g_fakes.homing_fires.push_back('n'); }
void homing_shot_fire_sequence(PlayerRecord*) { g_fakes.homing_fires.push_back('s'); }

u32 player_homing_tally(const PlayerRecord*) { return g_fakes.homing_tally; }
