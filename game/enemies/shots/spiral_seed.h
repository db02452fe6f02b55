// Stage 14's spiral seed: a spinning energy sprite that the stage-14 boss
// holds in its hands. It swells, waits while the boss carries it (the boss
// keeps its position at a hand point while the go flag is 0), darts to the
// point the boss gives it with a streak across its path, then sprays a
// spiral of bullets (global shot type 2) while it shrinks away. The boss
// spawns two at a time (aim mode 10, speed class 5 or 6, extra -40).
//
// Spawn parameter: bits 0-7 the bullet count (16 when 0), bits 8-15 the
// frames between bullets (8 when 0), bits 16-23 the dart frames (32 when
// 0), bits 24-27 the spiral's direction (0 clockwise), bit 28 a short swell
// (20 frames instead of 64).
#pragma once
#include <cstddef>
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/pools/shots.h"
#include "host/types.h"

enum SpiralSeedPhase : i16 { kSeedSwelling = 0, kSeedWaiting = 1, kSeedDarting = 2, kSeedFiring = 3 };

struct SpiralSeedRecord {
    ShotRecord header;     // speed: the dart's step; heading: the spin
    AnimSprite sprite;     // its quad drawn here
    i32 target[3];         // where to dart (set by the owner)
    i32 distance;          // the dart's length
    i32 travelled;
    u16 dart_heading;      // 4,096 a turn
    i16 counter;           // frames since the start
    i16 grow_frames;       // then the frame the dart began
    i16 dart_frames;
    i16 scale;             // 4,096 = full
    i16 phase;             // SpiralSeedPhase
    i16 shrink_step;
    u16 fan_base;          // the first bullet's angle, 65,536 a turn
    u16 interval;          // frames between bullets
    u16 bullet_speed;
    u8 count;
    u8 fired;
    u8 go;                 // set by the owner
    u8 direction;          // 0 clockwise
    ObjectHandle halo;     // the glow (effect 27)
    ObjectHandle streak;   // the streak (effect 6)
};
static_assert(offsetof(SpiralSeedRecord, target) == 152 && offsetof(SpiralSeedRecord, dart_heading) == 172 &&
              offsetof(SpiralSeedRecord, count) == 192 && offsetof(SpiralSeedRecord, halo) == 196 &&
              sizeof(SpiralSeedRecord) == 204);

i32 spiral_seed_init(void* record);
i32 spiral_seed_run(void* record);
