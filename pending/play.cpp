#include "pending/pending.h"

#include "game/play/collision_shapes.h"
#include "game/play/items.h"
#include "game/play/lock_on.h"
#include "game/play/player.h"
#include "game/play/special.h"

VT_PENDING void demo_input_task(void*, u32) { pending_note("demo_input_task"); }
VT_PENDING void player_task(void*, u32) { pending_note("player_task"); }
VT_PENDING u32 g_demo_random_value = 0;
VT_PENDING u32 g_demo_seed = 0;

VT_PENDING i32 camera_follow_player1(i32* x) {
    pending_note("camera_follow_player1");
    *x = 0;
    return 0;
}

VT_PENDING i32 player_add_score(PlayerRecord*, i32) {
    pending_note("player_add_score");
    return 0;
}

VT_PENDING i32 target_hit_by_special(const LockTarget*) {
    pending_note("target_hit_by_special");
    return 0;
}

VT_PENDING i32 special_point_hit(const LongVector*) {
    pending_note("special_point_hit");
    return 0;
}

VT_PENDING void player_release_all_locks(PlayerRecord*) { pending_note("player_release_all_locks"); }

VT_PENDING PlayerStanding player1_standing() {
    pending_note("player1_standing");
    return {};
}

VT_PENDING void player1_set_game_best(u32) { pending_note("player1_set_game_best"); }

VT_PENDING void player_control_frame() { pending_note("player_control_frame"); }
VT_PENDING void player_game_reset() { pending_note("player_game_reset"); }
VT_PENDING void player_set_state(i32, i32) { pending_note("player_set_state"); }
VT_PENDING void player_locks_reset(i32) { pending_note("player_locks_reset"); }
VT_PENDING i32 player_release(PlayerRecord* player) {
    pending_note("player_release");
    return player->active;
}
VT_PENDING i32 player_weapons_alive(const PlayerRecord*) {
    pending_note("player_weapons_alive");
    return 0;
}
VT_PENDING u32 player_homing_tally(const PlayerRecord*) {
    pending_note("player_homing_tally");
    return 0;
}
VT_PENDING u8 g_homing_chain = 0;
VT_PENDING void lock_weapons_frame() { pending_note("lock_weapons_frame"); }
VT_PENDING void beam_draw_ship1() { pending_note("beam_draw_ship1"); }

VT_PENDING u8 g_lock_dummy_mode = 0;
VT_PENDING void draw_lock_markers() { pending_note("draw_lock_markers"); }

VT_PENDING void collision_pass() { pending_note("collision_pass"); }
VT_PENDING void homing_retarget() { pending_note("homing_retarget"); }

VT_PENDING void special_hooks_init() { pending_note("special_hooks_init"); }
VT_PENDING void special_hooks_clear() { pending_note("special_hooks_clear"); }
VT_PENDING void special_hook_run() { pending_note("special_hook_run"); }
VT_PENDING void special_volley_reset() { pending_note("special_volley_reset"); }

VT_PENDING void item_pool_init() { pending_note("item_pool_init"); }
VT_PENDING void item_pool_run() { pending_note("item_pool_run"); }
VT_PENDING void large_effects_clear() { pending_note("large_effects_clear"); }
