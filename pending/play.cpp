#include "pending/pending.h"

#include "game/play/hit_effects.h"
#include "game/play/items.h"
#include "game/play/large_effects.h"
#include "game/play/player.h"
#include "game/play/ship2_weapons.h"
#include "game/play/gauge_attack.h"

VT_PENDING void homing_shot_fire_normal(PlayerRecord*) { pending_note("homing_shot_fire_normal"); }
VT_PENDING void homing_shot_fire_sequence(PlayerRecord*) { pending_note("homing_shot_fire_sequence"); }
VT_PENDING void homing_shots_run(PlayerRecord*) { pending_note("homing_shots_run"); }
VT_PENDING void homing_shots_burst(PlayerRecord*) { pending_note("homing_shots_burst"); }
VT_PENDING void homing_shots_clear(PlayerRecord*) { pending_note("homing_shots_clear"); }
VT_PENDING void lock_fire_ship2(PlayerRecord*) { pending_note("lock_fire_ship2"); }
VT_PENDING i32 missiles_run(PlayerRecord*) {
    pending_note("missiles_run");
    return 0;
}
VT_PENDING void missiles_reset(PlayerRecord*) { pending_note("missiles_reset"); }

VT_PENDING i32 player_weapons_alive(const PlayerRecord*) {
    pending_note("player_weapons_alive");
    return 0;
}

