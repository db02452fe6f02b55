#include "pending/pending.h"

#include "game/play/lock_on.h"
#include "game/play/player.h"

VT_PENDING void demo_input_task(void*, u32) { pending_note("demo_input_task"); }
VT_PENDING void player_task(void*, u32) { pending_note("player_task"); }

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

VT_PENDING i32 player_hold(PlayerRecord* player, i32, i32) {
    pending_note("player_hold");
    return player->active;
}

VT_PENDING void player1_set_game_best(u32) { pending_note("player1_set_game_best"); }
