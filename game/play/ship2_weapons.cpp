/*
 * Defines the single chain counter that the header shares, starting at zero.
 */
#include "game/play/ship2_weapons.h"

u8 g_chain2_counter = 0;
