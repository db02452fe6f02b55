/*
 * Defines the special attack's shared owner and score, both starting at zero.
 */
#include "game/play/special.h"

u8 g_special_owner = 0;
i32 g_special_score = 0;
