/*
 * Holds the player records and the targetable mask, zeroed at start-up.
 */
#include "game/play/player.h"

PlayerRecord g_players[2] = {};
u8 g_players_targetable = 0;
