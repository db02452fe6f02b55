// Stage 14's launched mine: the sprite that a launcher lays along its path.
// It swells into view over ten frames, hangs where it was laid until its
// launcher starts the return (the launcher writes 1 into its timer, the
// launch flag), then speeds toward the player, aimed exactly or with a
// random spread. The player can shoot it down once it has swollen past half
// its size; the cancel mode turns it into an explosion.
#pragma once
#include <cstddef>
#include "game/draw2d/anim_sprite.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/shots.h"
#include "host/types.h"

enum MinePhase : i16 { kMineSwelling = 0, kMineHanging = 1, kMineFlying = 2 };

struct MineRecord {
    ShotRecord header;   // extra: the sprites' depth bias
    AnimSprite core;     // a ten-frame cycle, semi-transparent
    AnimSprite glow;     // one frame held
    i16 scale;           // 4,096 = 1
    i16 current_speed;   // while flying
    i16 phase;           // MinePhase
    i16 timer;           // swelling frames; while hanging the launch flag
    i32 hit_points;      // 511 at the start
    CollisionShape shape;
};
static_assert(offsetof(MineRecord, core) == 52 && offsetof(MineRecord, scale) == 252 &&
              offsetof(MineRecord, hit_points) == 260 && sizeof(MineRecord) == 296);

inline constexpr i32 kMineHitPoints = 511;

i32 mine_init(void* record);
i32 mine_run(void* record);
i32 mine_cancel(void* record);
// This frame's damage and the special attack: 1 when the mine ended.
i32 mine_hit_test(MineRecord* mine);
