/*
 * Defines one 8-bit global countdown, starting at 255, a byte's maximum.
 */
#include "game/enemies/b/loop_sound.h"

u8 g_loop_sound_countdown = 255;
