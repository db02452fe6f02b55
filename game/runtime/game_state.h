// Game state words of the root flow that the runtime core reads.
#pragma once
#include "host/types.h"

// 0 after start-up, 1 outside a game, -1 while a game is in play.
extern i16 g_phase;
// 0 the original mode, 1 the special mode (2 the option mode and 3 back to
// the attract loop, as the mode menu returns them).
extern u8 g_game_mode;
// 1 while a stage is being played.
extern u8 g_stage_running;
// Set by the pad reading when START is newly pressed during a stage.
extern u8 g_pause_request;
// Set by the attract screens: sound effects play outside a game.
extern u8 g_se_in_attract;
// Nonzero while the player's input is not read (scripted camera and
// cut-scenes); 1 also holds the camera's horizontal follow.
extern u8 g_input_freeze;
