#include "game/flow/tables.h"

#include "game/play/collision_shapes.h"
#include "game/play/player.h"
#include "game/render/camera.h"
#include "game/runtime/draw2d/trail.h"

void game_hooks_install() {
    g_camera_hooks.follow_player1 = camera_follow_player1;
    g_trail_hooks.segment_hits_player = segment_hits_player_near;
}

void game_tables_install() {
    task_table_install();
    object_tables_install();
    game_hooks_install();
}
