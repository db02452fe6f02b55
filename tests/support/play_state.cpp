/*
 * Puts the globals that gameplay code shares into one known state, so that a test's outcome does
 * not depend on the test before it. play_state_reset runs before a test and builds a full starting
 * state; play_state_clear runs after it and empties the pools, which the reset leaves alone.
 */
#include "tests/support/play_state.h"

#include "Lib_VA2DA/Code/LibApi/geometry.h"
#include "game/play/gauges/encroachment.h"
#include "game/play/gauges/feedback.h"
#include "game/play/gauges/gauge_attack.h"
#include "game/play/gauges/rank.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/camera.h"
#include "game/render/transform.h"
#include "game/runtime/display.h"
#include "game/runtime/game_state.h"
#include "game/runtime/random.h"
#include "game/runtime/task.h"

namespace test_support {

void play_state_reset() {
    task_system_init();
    display_init_320();
    display_reset_frame_state();
    geometry_reset();
    set_projection_distance(176);
    g_eye_matrix = g_identity_matrix;
    // Has to follow the identity copy, which would overwrite it. The projection scale is 176 /
    // 1408 = 1/8, and the remaining 1/32 of the x / 256 rule is the factor in eye_distance below:
    // 1408 * 32 = 45056.
    g_eye_matrix.t[2] = kPlayEyeDistance;
    g_camera_state = {};
    g_camera_state.eye_distance = kPlayEyeDistance * 32;
    g_camera_state.distance_in_use = kPlayEyeDistance;
    g_camera_state.view_width = 49152;
    g_rank_state = {};
    g_phase = -1;
    g_game_mode = kGameModeOriginal;
    g_rank = 64;
    g_area_level = 1;
    g_stage_end_state = 0;
    g_end_flag = 0;
    g_stage_clock = 0;
    g_encroachment_control = {};
    g_enemy_tallies = {};
    g_players[0] = {};
    g_players[1] = {};
    // Clearing the record also zeroes its index, so it is set again afterwards.
    g_players[1].index = 1;
    g_players_targetable = 1;
    g_special_owner = 0;  // no special attack under way, no blast on screen
    g_special_blasts.count = 0;
    library_srand(kPlaySeed);
    shape_buffer_reset();
    screen_shake_reset();
    vibration_reset();
}

void play_state_clear() {
    g_players[0] = {};
    g_phase = 0;
    g_stage_id = 0;
    shot_pool_init_empty();
    effect_pool_init_empty();
    enemy_pool_init_empty();
}

}  // namespace test_support
