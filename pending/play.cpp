#include "pending/pending.h"

#include "game/play/hit_effects.h"
#include "game/play/items.h"
#include "game/play/large_effects.h"
#include "game/play/player.h"
#include "game/play/ship1_weapons.h"
#include "game/play/ship2_weapons.h"
#include "game/play/gauge_attack.h"

VT_PENDING void beam_step(PlayerRecord*, u32) { pending_note("beam_step"); }
VT_PENDING void beam_reset(PlayerRecord*) { pending_note("beam_reset"); }
VT_PENDING void lock_fire_ship1(PlayerRecord*) { pending_note("lock_fire_ship1"); }
VT_PENDING void chain_laser_run(PlayerRecord*) { pending_note("chain_laser_run"); }
VT_PENDING void chain_laser_reset(PlayerRecord*) { pending_note("chain_laser_reset"); }

VT_PENDING void beam_draw_ship1() { pending_note("beam_draw_ship1"); }

