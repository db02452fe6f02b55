// The looping sound that the stage-5 objects share.
#pragma once
#include "host/types.h"

// Countdown of the objects using the sound, 255 while idle; the object that
// brings it to 0 stops the sound and sets it back to 255. The stage-5
// script sets it to 255.
extern u8 g_loop_sound_countdown;
