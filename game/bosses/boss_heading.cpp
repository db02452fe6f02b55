/*
 * Turns the offset from a position to player 1 into a 16-bit facing, which wraps at a full turn;
 * the record and position forms take a quarter turn off.
 */
#include "game/bosses/boss_heading.h"

#include "Lib_VA2DA/Code/LibApi/geometry_trig.h"
#include "game/play/player/player.h"

i16 point_heading_to_player(const i32 point[2]) {
    const PlayerRecord& p = g_players[0];
    return i16(u16(u32(fixed_atan2((p.y - point[1]) >> 4, (p.x - point[0]) >> 4)) * 16u));
}

i16 heading_to_player(const i32 position[3]) {
    const PlayerRecord& p = g_players[0];
    return i16(u16(u32(fixed_atan2((p.y - position[1]) >> 4, (p.x - position[0]) >> 4) - 1024) * 16u));
}

i16 heading_to_player(const EnemyRecord& record) { return heading_to_player(record.position); }
