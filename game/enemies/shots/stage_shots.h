// What the special shots and child objects of the stages share, beyond the
// contract of every shot type (shot_type.h: the entry, the cancel mode, the
// spawn parameter and the tail row).
//
// They are rows of the stages' shot lists, spawned by enemies, bosses and
// other shots of the same stage through spawn_shot and run by the shot
// pool; a row of a stage's tail also lies in its effect list. The row enums
// below name each stage's rows and tails.
#pragma once
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/shots/shot_type.h"
#include "game/play/pools/object_pool.h"
#include "game/runtime/stage_ids.h"
#include "host/types.h"

// ---- The stages' rows ---------------------------------------------------------------------------

// Stage 3: the bolts of the 42-part enemy; the ring effect is effect row 0.
enum Stage3ShotRow : u16 { kS3StraightBolt = 1, kS3TrailBolt = 2, kS3RingEffect = 3 };
inline constexpr u16 kS3EffectTail = 3;
// Stage 4: the whip; the spark sprites and the shockwave are effect rows.
enum Stage4ShotRow : u16 { kS4Whip = 0 };
enum Stage4EffectRow : u16 { kS4SparkShort = 0, kS4SparkLong = 1, kS4Shockwave = 2 };
// Stage 5: the lash beam and the bolts of the 42-part enemy.
enum Stage5ShotRow : u16 { kS5LashBeam = 0, kS5StraightBolt = 1, kS5TrailBolt = 2 };
// Stage 6: the homing dart and the spinning bar.
enum Stage6ShotRow : u16 { kS6HomingDart = 1, kS6SpinningBar = 2 };
// Stage 9: the lightning bolt, the tethered orb and its chains.
enum Stage9ShotRow : u16 { kS9LightningBolt = 0, kS9LightningChain = 1, kS9TetheredOrb = 2, kMortarShotRow = 4 };
// Stage 14: the boss's shots; the effect list starts at the glow sprite.
enum Stage14ShotRow : u16 {
    kS14BurstMissile = 0,
    kS14GunBolt = 1,
    kS14SpiralSeed = 2,
    kS14Launcher = 3,
    kS14Mine = 4,
    kS14GlowSprite = 5,
    kS14DriveLine = 6,
    kS14Shockwave = 7,
    kS14DriftingFlash = 8,
};
inline constexpr u16 kS14EffectTail = 5;
// Stage 19: the energy sphere and the looping mine.
enum Stage19ShotRow : u16 { kS19EnergySphere = 0, kS19LoopingMine = 1 };

// ---- Shared helpers -----------------------------------------------------------------------------

// Copies x, y and z (the first six bytes) of a short vector; the
// destination's fourth component stays.
void svector_copy(ShortVector* destination, const ShortVector* source);

// The end state that frees the model instance at the record's first model
// slot (byte 52, right after a shot header) and ends the record.
inline constexpr auto& object_end_free_model_at52 = object_end_free_model_after_word;

// Installs object_end_free_model_at52 and returns 0: the object stays in
// its pool for one more pass, which frees its model and ends it.
i32 object_end_next_frame(void* record);
// The same after effect 21 at the shot's position with its velocity (scale
// 3,072, parameter -20), spawned as from the playfield.
i32 object_explode_end_next_frame(void* record);

// A child that keeps a pointer into its owner (the whip's and the lash's
// root, the orb's anchors and chains) must not outlive it: an owner calls
// owner_children_end with its record as it ends, which ends every such child
// in the shot pool at once (the orb with its chains). The count ended.
i32 owner_children_end(const void* owner, u32 bytes);
// Debug builds: stops the game when a live child still points into the
// record (the enemy pool asks this of every record it frees).
void owner_children_check(const void* owner, u32 bytes);
