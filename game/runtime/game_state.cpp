/*
 * Defines the shared game state words and their values at program start; other code reads and
 * writes them directly, with no functions between. The initialisers take effect once, so a later
 * game gets these values back only where code assigns them.
 */
#include "game/runtime/game_state.h"

i16 g_phase = 0;
u8 g_stage_running = 0;
u8 g_pause_request = 0;
u8 g_se_in_attract = 0;
u8 g_input_freeze = 0;

u8 g_game_mode = kGameModeOriginal;
u8 g_stage_sequence[kStageSequenceLength] = {};
u8 g_stage_index = 0;
i16 g_stage_id = 0;
i16 g_area_level = 0;
u16 g_rank = 64;
i16 g_stage_end_state = -1;
RouteRow g_route = {};
u8 g_interstitial_state = 0;
u8 g_select_running = 0;
u8 g_entry_lock = 0;
u8 g_demo_play = 0;
i8 g_launch_state = 0;
u8 g_launch_view = 0;
u8 g_continue_active = 0;
u8 g_ending_request = 0;
i8 g_end_flag = 0;
// Starts at -1 because 0 already means a running timer.
i32 g_boss_timer = -1;
u8 g_ending_done = 0;
u8 g_launch_hold = 0;
u8 g_ship_cutscene_flag = 0;
u16 g_attract_cycle = 0;
u8 g_overlay_screen_on = 0;
i16 g_continue_count = 0;
u16 g_continue_stamp = 0;
u8 g_title_backdrop_show = 0;
u8 g_title_backdrop_level = 0;
i32 g_stage_clock = 0;
u8 g_special_boss_flag = 0;
i32 g_stage_end_clock = 0;
i32 g_boss_camera_position[4] = {};
i32 g_boss_camera_velocity[4] = {};
i32 g_boss_camera_angles[4] = {};
i32 g_boss_camera_eye[4] = {};
u16 g_stage_objects_enable = 0;
u8 g_presentation_done = 0;
u8 g_presentation_skip_enable = 0;

const LongVector g_zero_vector = {0, 0, 0};
