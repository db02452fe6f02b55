// The end-of-game sequence.
#pragma once
#include "host/types.h"

// The end-of-game panels and results; returns when done (tasks only).
void game_end_sequence(i32 mode);
