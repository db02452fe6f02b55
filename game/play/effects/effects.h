// The global effect types of the sprite family, the sparks and muzzle
// streaks, the debris shards, the handle-driven explosion and the burst
// sequence, with the spawners through which enemies, bosses, shots and the
// player's weapons create them: effect_sprites.h, debris.h and
// explosion.h, which this header gathers.
//
// Every effect is an effect-pool record (game/play/pools/effect_pool.h) continued
// by fields of its own and run once a frame by effect_pool_run; it draws
// itself with packets of its own, one per display buffer, linked into
// g_current_ot. Most entry states return 0, so the first drawing comes in
// the next frame; the spark (3), the muzzle streak (4), the shot burst (22)
// and the burst sequence (28) run their first frame at once.
//
// Spawners that find no room in the pool create nothing: the plain ones
// return -1 (0 on success), the explosion's also stores slot -1.
#pragma once
#include "game/play/effects/debris.h"
#include "game/play/effects/effect_sprites.h"
#include "game/play/effects/explosion.h"
