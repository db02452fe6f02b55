#include "pending/pending.h"

#include "game/play/collision_shapes.h"
#include "game/play/player.h"
#include "game/play/waves.h"

VT_PENDING void demo_input_task(void*, u32) { pending_note("demo_input_task"); }
VT_PENDING void player_task(void*, u32) { pending_note("player_task"); }
VT_PENDING void wave_task(void*, u32) { pending_note("wave_task"); }

VT_PENDING i32 camera_follow_player1(i32* x) {
    pending_note("camera_follow_player1");
    *x = 0;
    return 0;
}

VT_PENDING i32 segment_hits_player_near(const LongVector*, const LongVector*) {
    pending_note("segment_hits_player_near");
    return 0;
}

VT_PENDING PlayerStanding player1_standing() {
    pending_note("player1_standing");
    return {};
}

VT_PENDING void player1_set_game_best(u32) { pending_note("player1_set_game_best"); }
