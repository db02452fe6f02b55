// The looping sound that the stage-4 objects share.
#pragma once
#include "host/types.h"

// Objects using the sound; the first starts it. The stage-4 script clears it.
extern u16 g_loop_sound_users;
