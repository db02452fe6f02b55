/*
 * Holds the shared tally of enemy shots, zero at program start.
 */
#include "game/play/lock_on.h"

u16 g_special_tally = 0;
