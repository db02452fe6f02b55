// Stage 9's mortar shot and flare sprite, both the boss's: the mortar is a
// glowing sprite lobbed up toward the camera that drifts sideways toward a
// random point, falls back and bursts into aimed shots where it lands; the
// flare is a short animated sprite effect (the mortar's impact among
// others).
//
// The mortar's speed field: the low half is its launch speed v (signed),
// the high half a second value (its depth bias); both are handed on to the
// burst's shots. The low byte of its spawn parameter is its burst level (0:
// by rank).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/shots.h"
#include "host/types.h"

// The mortar's row of stage 9's shot list (kMortarShotRow) is named with
// the stage's other shot rows.

struct MortarShot {
    ShotRecord header;  // cancel state: shot_explode
    AnimSprite sprite;
    i16 scale;           // 4096
    i16 burst_level;
    i16 lift;            // vertical acceleration: -(v / 16)
    i16 height_step;     // v >> 4
    i16 target_x;
    i16 pad;
    CollisionShape shape;  // sphere around the playfield point
    i32 playfield[3];
    i32 hit_points;
};
static_assert(offsetof(MortarShot, sprite) == 52 && offsetof(MortarShot, scale) == 152 &&
              offsetof(MortarShot, shape) == 164 && sizeof(MortarShot) == 212);

inline constexpr i32 kMortarScore = 700;
// The flare's stage row, also the mortar's impact effect.
inline constexpr u32 kMortarImpactEffect = 0x1000;

// Burst level by g_rank >> 4.
extern const i16 g_mortar_burst_levels[9];

i32 shot_mortar_init(void* record);
i32 shot_mortar_state_rise(void* record);
i32 shot_mortar_state_fall(void* record);
i32 shot_mortar_end(void* record);
// The burst where the shot lands (also its end by the boss's timing).
void shot_mortar_burst(MortarShot* m);

i32 effect_flare_sprite_init(void* record);
