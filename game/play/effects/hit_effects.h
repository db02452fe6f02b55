// The small effects that mark hits: the hit flashes (types 13 and 16), the
// spark burst (9), the hit and chain markers that their owners steer frame
// by frame (10, 11), the directional flash (12), the smoke trail puff (26)
// with its spawner; a point transform shared with the player's weapons and
// the start of a boss's linked generator enemy.
//
// A marker lives while its owner calls its update every frame: a hit
// marker then shrinks away, a chain marker ends at once. When the pool is
// full, hit_marker_update stores slot -1 (the next call tries again),
// chain_marker_update returns null and keeps the handle, and the other
// spawners do nothing.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/anim_sprite.h"
#include "game/draw2d/trail.h"
#include "game/play/pools/effect_pool.h"
#include "game/play/pools/enemy_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

// Hit flash (13, 16): a flat hexagon of two semi-transparent quads over
// four frames.
struct HitFlashEffect {
    EffectRecord header;
    struct {
        PacketF4 quads[2];
        PacketDrawMode mode;
    } buffers[2];
    u8 life;           // 3 at the start
    u8 pad[3];
};
static_assert(sizeof(HitFlashEffect) == 176);

// Spark burst (9): a sprite and a burst of dots; the header's depth bias,
// scale and flags are not used.
inline constexpr u32 kSparkBurstParticles = 8;
struct SparkBurstEffect {
    EffectRecordHead header;
    AnimSprite sprite;
    SparkBurst burst;
    SparkParticle particles[kSparkBurstParticles];
};
static_assert(offsetof(SparkBurstEffect, sprite) == 44 && sizeof(SparkBurstEffect) == 416);

// Hit marker (10): a spinning square that follows its owner's hit point
// and size; the header's first two angle words are its spin speed and spin
// angle.
struct HitMarkerEffect {
    EffectRecord header;
    PacketFT4 quads[2];
    i32 last_x;
    i32 size;
    i32 target_size;
    u8 hits;
    u8 hits_seen;
    u8 pad[2];
};
static_assert(sizeof(HitMarkerEffect) == 148);

// Chain marker (11): a sprite over the hit point while it is hit.
struct ChainMarkerEffect {
    EffectRecordHead header;
    AnimSprite sprite;
    u8 hits;
    u8 hits_seen;
    u8 pad[2];
};
static_assert(offsetof(ChainMarkerEffect, sprite) == 44 && sizeof(ChainMarkerEffect) == 148);

// Directional flash (12): a quad turned along the velocity, eleven frames,
// drawn in front of everything.
struct DirectionalFlashEffect {
    EffectRecord header;
    PacketFT4 quads[2];
    u16 frame;
    ShortVector corners[4];  // geometry units around the position
    u16 pad;
};
static_assert(sizeof(DirectionalFlashEffect) == 168);

// Smoke trail puff (26): the work word holds the style word (below).
struct SmokeTrailEffect {
    Fn32<ObjectState> state;
    u16 slot;
    u16 serial;
    u32 style;
    i32 position[3];
    i32 velocity[3];
    u16 angles[3];
    u16 type_id;
    AnimSprite sprite;
    u16 scale;         // the spawner's value x 2
    i16 depth_bias;
    u16 tpage;
    u16 clut;
};
static_assert(offsetof(SmokeTrailEffect, sprite) == 44 && sizeof(SmokeTrailEffect) == 152);

// Smoke trail style word: bits 0-2 palette; bits 7-22 as a signed 16-bit d,
// the velocity change v += v / d a frame (0: -16); bit 16 playfield
// position and velocity turned into world coordinates at the spawn, bit 17
// given in world coordinates; bits 18-19 blend mode (page 13 + 32 x mode);
// bits 24-31 grey level (0: 128).
inline constexpr u32 kSmokeTrailWorld = 0x10000;
inline constexpr u32 kSmokeTrailGivenWorld = 0x20000;

i32 effect_hit_flash_init(void* record);
i32 effect_spark_burst_init(void* record);
i32 effect_hit_marker_init(void* record);
i32 effect_chain_marker_init(void* record);
i32 effect_directional_flash_init(void* record);
i32 effect_smoke_trail_init(void* record);

// Moves a live marker to (x, y) with a new target size and counts a hit;
// else spawns a new one (z = 0) and stores its handle.
void hit_marker_update(ObjectHandle* marker, i32 x, i32 y, i32 size);
EffectRecord* chain_marker_update(ObjectHandle* marker, i32 x, i32 y);
// A second-id hit flash near (x, y) on the play plane (game generator).
void hit_spark_spawn(i32 x, i32 y);
// A smoke trail puff (type 26) moving at speed along the angles (65,536 a
// turn); scale x 2 becomes its size.
EffectRecord* spawn_smoke_trail(const LongVector* position, u16 speed, u16 angle_z, u16 angle_y, i32 depth_bias,
                                u32 scale, u32 style);
EffectRecord* spawn_smoke_trail_typed(const LongVector* position, u16 speed, u16 angle_z, u16 angle_y,
                                      i32 depth_bias, u32 scale, u32 style, i16 type);
// The name under which bosses call the smoke trail spawner.
inline EffectRecord* spawn_debris_effect(const LongVector* position, u16 speed, u16 angle_z, u16 angle_y,
                                         i32 depth_bias, u32 scale, u32 style) {
    return spawn_smoke_trail(position, speed, angle_z, angle_y, depth_bias, scale, style);
}

// out = (m's rotation x v) >> 12 without saturation + m's translation; m
// becomes the current rotation.
LongVector* matrix_point_transform_long(const Matrix* m, const ShortVector* v, LongVector* out);

// The record of a stage's linked generator enemy (stage-local type 4096).
struct LinkedEnemy {
    EnemyRecord header;
    u32 link;          // the owner's link words (two, cleared)
    u32 owner_a;
    i32 param_a;
    i32 param_b;
    i32 param_b_start;
    u32 owner_b;
    u32 sub_slots[5][3];
    u32 extra;
};
static_assert(sizeof(LinkedEnemy) == 136);
inline constexpr u32 kLinkedEnemyType = 4096;
// The stage's generator enemy in the generator heap, bound to its owner.
// 0, or -1 when the heap is full.
i32 spawn_linked_enemy_4096(u32 owner_a, u32* link_out, i32 param_a, i32 param_b, u32 owner_b);
