// Stage 14's sprite shot and sprite effects, used by the stage-14 boss: a
// bolt fired from one of its gun parts along the gun's axis, a glow sprite
// that the boss keeps alive frame by frame at a point of its body, and a
// short drifting flash.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/effects/effects.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/pools/shots.h"
#include "host/ptr32.h"
#include "host/types.h"

// The matrix of the gun part that fires, which the boss stores just before
// it spawns gun bolts (null: none).
extern Ptr32<const Matrix> g_gun_matrix;

// Spawn parameter bits of the gun bolt.
inline constexpr u32 kGunBoltStill = 1u << 24;  // no speed: it stays where it was spawned
inline constexpr u32 kGunBoltShort = 1u << 25;  // the short script
inline constexpr u32 kGunBoltFast = 1u << 26;   // half the speed (else 11/16)

// The gun bolt: spawned with aim mode 13, speed class 1, extra -80. It
// flies straight until its point cannot be projected or its script ends,
// hurting the player through its sphere, and survives the cancel mode.
struct GunBoltRecord {
    ShotRecord header;
    AnimSprite sprite;
    i16 scale;         // 4,096
    i16 pad;
    i32 counter;       // -1 before the first run
    CollisionShape shape;
};
static_assert(offsetof(GunBoltRecord, sprite) == 52 && offsetof(GunBoltRecord, counter) == 156 &&
              offsetof(GunBoltRecord, shape) == 160 && sizeof(GunBoltRecord) == 192);

i32 gun_bolt_init(void* record);
i32 gun_bolt_run(void* record);

// The glow sprite: its owner writes its position into the header and 1 into
// the fed mark once a frame; the first run without that ends it. The mark
// is 2 from the start until the first run (the owner's glow is not ready
// while it is 0).
struct GlowSpriteRecord {
    EffectRecord header;  // depth bias, scale, flags; third angle: the sprite's turn
    AnimSprite sprite;
    i16 fed;              // 2 after the start, 1 fed, 3 after a run
    i16 pad;
};
static_assert(offsetof(GlowSpriteRecord, sprite) == 52 && offsetof(GlowSpriteRecord, fed) == 152 &&
              sizeof(GlowSpriteRecord) == 156);
inline constexpr i16 kGlowFed = 1, kGlowStarted = 2, kGlowShown = 3;

i32 glow_sprite_init(void* record);
i32 glow_sprite_run(void* record);

// The drifting flash: ten frames, slowing down.
using FlashSpriteRecord = SpriteEffect;
i32 flash_sprite_init(void* record);
inline constexpr auto& flash_sprite_run = effect_sprite_drift_run;
