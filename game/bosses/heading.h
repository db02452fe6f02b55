// The facing (65,536 per turn) that points a record's front at player 1.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/play/player.h"
#include "host/types.h"

// (atan2 of the differences to player 1 in 1/16 units, less a quarter
// turn) x 16; position in world units.
inline i16 heading_to_player(const i32 position[3]) {
    const PlayerRecord& p = g_players[0];
    const i32 a = fixed_atan2((p.y - position[1]) >> 4, (p.x - position[0]) >> 4);
    return i16(u16(u32(a - 1024) * 16u));
}
