#include "game/runtime/game_state.h"

i16 g_phase = 0;
u8 g_game_mode = 0;
u8 g_stage_running = 0;
u8 g_pause_request = 0;
u8 g_se_in_attract = 0;
u8 g_input_freeze = 0;
