// Stage 13's light streak: a textured bar of light that the stage-13 boss
// fires. Its head runs out from the spawn point along `direction` at a speed
// that grows with the rank, its tail trails up to 1,024 geometry units
// behind, and the second quarter of the bar, counted from the head, hits the
// ship on contact. It lives 181 frames; a plain sprite, no model.
//
// The boss spawns it with spawn_shot (aim code 5), then writes `direction`
// and plays its sound (1, 53).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/pools/shots.h"
#include "host/types.h"

struct LightStreakRecord {
    ShotRecord header;  // the position is the streak's fixed origin (world units)
    i32 timer;
    i32 direction;      // written by the spawner: the angle x 256 (4,096 per turn)
    i32 reach;          // the head's distance from the origin, world units
    PacketFT4 quads[2]; // one per packet buffer
};
static_assert(offsetof(LightStreakRecord, timer) == 52 && offsetof(LightStreakRecord, reach) == 60 &&
              offsetof(LightStreakRecord, quads) == 64 && sizeof(LightStreakRecord) == 144);

// Stage 13's shot row.
inline constexpr u16 kLightStreakShotRow = 0;
inline constexpr i32 kLightStreakFrames = 181;
inline constexpr i32 kLightStreakFullLength = 1024;  // geometry units

i32 light_streak_init(void* record);
i32 light_streak_run(void* record);
// Draws the bar and tests its killing stretch against the ship.
void light_streak_draw(LightStreakRecord* streak);
// The head's growth a frame at the current rank (world units).
i32 light_streak_speed();
