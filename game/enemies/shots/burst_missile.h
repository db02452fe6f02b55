// Stage 14's burst missile: a lockable model missile that the stage-14 boss
// fires (aim mode 13). Spawned below the play plane it rises, homing on a
// target point, and bursts into a ring of bullets when it reaches the plane;
// spawned on it, it flies in toward the player growing and bursts into an
// aimed fan of bullets after a set distance. The bullets are global shot
// type 0. The player can shoot it down or lock onto it.
//
// Spawn parameter: bits 0-7 the aim selector of the rise (below 16 the
// player, 16 to 47 a point of the grid of 32 on the plane; a larger one aims
// at point 47), or bits 0-15 the fly-in distance (1,024 when 0); bits 8-11
// the rise's target kind (0 the player's position, else the origin); bits
// 16-18 the bullet count (4 when 0); bits 19-21 the bullet speed class + 1
// (class 2 when 0); bits 22-29 the fan spread / 256 (24 when 0); bit 31 no
// launch sound.
#pragma once
#include <cstddef>
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "host/types.h"

// The missile's model: entry 6,526 of the stage's boss file (r14/boss4.bin).
inline constexpr u32 kBurstMissileModelEntry = 6526;

struct BurstMissileRecord {
    ShotRecord header;
    ModelInstance model;
    Matrix matrix;
    AnimSprite flame;      // the exhaust, semi-transparent
    CollisionShape box;
    LockTarget target;
    i32 target_point[3];
    i16 flash_state;       // -1 idle
    i16 turn_rate;         // fly-in: the size (4,096 = full)
    i16 second_turn;       // fly-in: the flight frames
    u16 heading_store;
    i16 counter;
    u16 aim_selector;
    u16 spread;            // 65,536 a turn
    u8 bullet_count;
    u8 bullet_class;
    u8 slowed;
    u8 target_kind;
    u8 pad[46];
};
static_assert(offsetof(BurstMissileRecord, model) == 52 && offsetof(BurstMissileRecord, flame) == 100 &&
              offsetof(BurstMissileRecord, box) == 200 && offsetof(BurstMissileRecord, target) == 232 &&
              offsetof(BurstMissileRecord, flash_state) == 280 && offsetof(BurstMissileRecord, bullet_count) == 294 &&
              sizeof(BurstMissileRecord) == 344);

inline constexpr i32 kBurstMissileHitPoints = 219;

i32 burst_missile_init(void* record);
i32 burst_missile_rise(void* record);
i32 burst_missile_fly_in(void* record);
i32 burst_missile_cancel(void* record);
// Installs the end state that frees the model on the next pass.
i32 burst_missile_end(void* record);
