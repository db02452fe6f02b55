// The five game callbacks of the application frame, the music command queue
// and the frame-rate setter.
#pragma once
#include "host/types.h"

// START and SELECT held by the Enter and Shift keys (merged into player 1's
// pad word by the pad reading).
extern u16 g_pad_keys;
