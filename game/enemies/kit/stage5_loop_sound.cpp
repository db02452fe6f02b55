/*
 * Holds the one countdown, which starts idle at 255.
 */
#include "game/enemies/kit/stage5_loop_sound.h"

u8 g_loop_sound_countdown = 255;
