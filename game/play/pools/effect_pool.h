// The effect pool: explosions, sparks, smoke and the other visual effects,
// created by type id and run once a frame by the stage update (after the
// shots). The pool follows the rules of game/play/pools/object_pool.h.
//
// An effect id argument: the low 16 bits select the type (from 4,096 the
// current stage's list), the high half becomes the record's flags word.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "game/play/pools/object_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

struct EffectRecord {
    Fn32<ObjectState> state;
    u16 slot;
    u16 serial;
    u32 work;          // 0 after spawn_effect_at
    i32 position[3];
    i32 second[3];     // the velocity of moving effects
    u16 angles[3];     // 65,536 per turn
    u16 type_id;
    i16 depth_bias;    // handed to the projection when the effect draws
    u16 scale;         // 4,096 = 1.0
    u16 flags;         // kEffect* bits
    u16 pad;
};
static_assert(sizeof(EffectRecord) == 52 && offsetof(EffectRecord, position) == 12 &&
              offsetof(EffectRecord, angles) == 36 && offsetof(EffectRecord, flags) == 48);

// The part of the header that spawn_effect writes (state, slot, serial and
// type id; the rest cleared): the types created with spawn_effect alone
// keep fields of their own from offset 44, where spawn_effect_at would
// store the depth bias, scale and flags.
struct EffectRecordHead {
    Fn32<ObjectState> state;
    u16 slot;
    u16 serial;
    u32 work;
    i32 position[3];
    i32 second[3];
    u16 angles[3];
    u16 type_id;
};
static_assert(sizeof(EffectRecordHead) == offsetof(EffectRecord, depth_bias) &&
              offsetof(EffectRecordHead, type_id) == offsetof(EffectRecord, type_id));

// EffectRecord::flags (the id argument's high half).
inline constexpr u16 kEffectWorld = 0x0001;       // position and second vector in world coordinates
inline constexpr u16 kEffectShipStyle = 0x0006;   // player 1's ship type (destruction variants)
inline constexpr u16 kEffectSilent = 0x8000;      // no sound at the start
// The id bit of kEffectWorld.
inline constexpr u32 kEffectIdWorld = 0x10000;

// The global effect types.
enum EffectTypeId : u32 {
    kEffectExplosionSprite1 = 0,
    kEffectFlashShort = 1,
    kEffectFlashLong = 2,
    kEffectSpark = 3,
    kEffectMuzzleStreak = 4,
    kEffectLightCone = 5,
    kEffectRibbonTrail = 6,
    kEffectBeamQuad = 7,
    kEffectDebris = 8,
    kEffectSparkBurst = 9,
    kEffectHitMarker = 10,
    kEffectChainMarker = 11,
    kEffectDirectionalFlash = 12,
    kEffectHitFlash = 13,
    kEffectLaserHitFlash = 14,
    kEffectChainHitFlash = 15,
    kEffectHitFlash2 = 16,
    kEffectExplosionSprite1b = 17,
    kEffectOrientedSprite = 18,
    kEffectMuzzleCrown = 19,
    kEffectSmokePuff = 20,
    kEffectExplosionSprite2 = 21,
    kEffectShotBurst = 22,
    kEffectShockRing = 23,
    kEffectExplosion = 24,
    kEffectEnergyRing = 25,
    kEffectSmokeTrailPuff = 26,
    kEffectChargeGlow = 27,
    kEffectBurstSequence = 28,
    kEffectExplosionSprite3 = 29,
    kEffectDustPuff = 30,
    kEffectMissileSmoke = 31,
    kEffectExplosionSprite2b = 32,
    kEffectGlowSprite = 33,
    kEffectBurstSprite = 34,
    kEffectPlayerExplosion = 35,
    kEffectPlayerEntryBurst = 36,
    kEffectGlowSpriteStyled = 37,
    kEffectSmallSprite12 = 38,
    kEffectSmallSprite5 = 39,
    kEffectFlashSprite = 40,
    kEffectListEnd = 41,  // the all-zero row
    kEffectTypeRows = 42,
};
extern ObjectTypeEntry g_effect_types[kEffectTypeRows];
extern StageTableDescriptor g_effect_stage_tables[kStageIdCount];

struct EffectPoolState {
    Ptr32<u8> heap;
    Ptr32<const ObjectTypeEntry> rows;
    u32 row_count;
    u16 serial;
};
extern EffectPoolState g_effect_pool;

// Pool set-up for g_stage_id; the area is cleared first.
void effect_pool_stage_init();
// Between stages: an area with no room, the stage's rows kept.
void effect_pool_init_empty();
void effect_pool_run();

// A cleared record of the row's size with slot, serial, type id and the
// row's entry state; null when the pool is full or the row has no type.
EffectRecord* spawn_effect(u32 id);
EffectRecord* effect_from_slot(i32 slot);
EffectRecord* effect_from_handle(const ObjectHandle* handle);
void effect_handle_store(ObjectHandle* out, const EffectRecord* effect);

// spawn_effect, then position, second vector (null: zero), depth bias,
// scale, flags = id_flags >> 16 and work word 0.
EffectRecord* spawn_effect_at(u32 id_flags, const LongVector* position, const LongVector* second, u16 scale,
                              i16 depth_bias);
EffectRecord* spawn_effect_at_rotated(u32 id_flags, const LongVector* position, const LongVector* second,
                                      const u16 angles[3], u16 scale, i16 depth_bias);
// Without kEffectIdWorld in the id: position and second vector are turned
// from playfield to world coordinates first (the second vector keeps the
// camera's last frame motion), and the effect is spawned with it.
EffectRecord* spawn_effect_at_world(u32 id_flags, const LongVector* position, const LongVector* second, u16 scale,
                                    i16 depth_bias);
EffectRecord* spawn_effect_at_world_rotated(u32 id_flags, const LongVector* position, const LongVector* second,
                                            const u16 angles[3], u16 scale, i16 depth_bias);

struct LockTarget;
// Player 1's ship type << 17: the id bits of the destruction variants.
u32 ship_style_bits();
// A target destroyed by a special attack first gets a shock ring (effect 23
// with the id's flags), the kill flash transition and a screen shake; then
// id_flags | ship_style_bits() is spawned.
EffectRecord* spawn_destruction_effect(const LockTarget* target, u32 id_flags, const LongVector* position,
                                       const LongVector* second, u16 scale, i16 depth_bias);
EffectRecord* spawn_destruction_effect_world(const LockTarget* target, u32 id_flags, const LongVector* position,
                                             const LongVector* second, u16 scale, i16 depth_bias);
