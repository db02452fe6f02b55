/*
 * Defines one 16-bit global counter, which starts at zero.
 */
#include "game/enemies/a/loop_sound.h"

u16 g_loop_sound_users = 0;
