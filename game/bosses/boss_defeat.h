// The boss-defeat presentation: a 651-frame effect-pool sequence around the
// boss, one source for every boss stage (the copies differ in their effect
// library copy, kind indexes and effect rows).
#pragma once
#include "game/play/effect_pool.h"
#include "host/types.h"

// Spawns the presentation as the current stage's effect `effect_id` (e.g.
// 0x1009 on stage 12), following the spawner's four position words and
// raising *signal for one frame at the flash peak. Null when it cannot be
// spawned; the caller then counts the presentation as done at once.
EffectRecord* boss_defeat_spawn(u32 effect_id, const i32* position, u8* signal);
