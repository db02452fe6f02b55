/*
 * Holds the one user count, which starts with no users.
 */
#include "game/enemies/kit/stage4_loop_sound.h"

u16 g_loop_sound_users = 0;
