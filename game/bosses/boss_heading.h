// Facings toward player 1, shared by the bosses and the boss-class enemy.
#pragma once
#include "game/play/pools/enemy_pool.h"
#include "host/types.h"

// The facing (65,536 a turn) that points a record's front at player 1:
// (atan2((player y - y) >> 4, (player x - x) >> 4) - 1,024) x 16.
i16 heading_to_player(const EnemyRecord& record);
i16 heading_to_player(const i32 position[3]);
// The plain bearing of player 1 seen from a point (x, y), 65,536 a turn,
// without the quarter-turn offset.
i16 point_heading_to_player(const i32 point[2]);
