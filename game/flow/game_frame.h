// Game start-up, the game frame and shutdown: the body the frame callback
// runs. It names every subsystem, so it lives on the top floor.
#pragma once
#include "host/types.h"

i32 game_init();
i32 game_frame();
i32 game_exit();
