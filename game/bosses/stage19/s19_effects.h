// Stage 19's own effect types of the boss fight (the stage's effect rows 0
// to 4): the flash of the core's pulse, the charge that the boss drops in
// its final phase and that bursts into a ring of 24 sparks, the sparks
// (each fires one shot), the pods' laser ray with its muzzle flash. Rows 5
// to 7 are the particle burst and the defeat presentation.
//
// The flash, charge, ray and muzzle flash each drive one instance of the
// stage's copy of the effect library, bound to fields of their record;
// they end through object_end_free_effect_instance. The sparks build their
// own sprite packets.
//
// Spawners fill the fields marked "spawner" before the first run.
#pragma once
#include <array>
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/enemies/boss_parts/satellite.h"
#include "game/play/pools/effect_pool.h"
#include "game/scene/effects/effect_library.h"
#include "game/scene/effects/fx_beam.h"
#include "game/scene/effects/fx_rings.h"
#include "host/ptr32.h"
#include "host/types.h"

// Row 0: the flash of the core's pulse (a depth-scaled glow ring).
struct S19FlashEffect {
    EffectRecord header;
    Ptr32<EffectInstance> instance;
    Ptr32<const LongVector> follow;  // spawner: the position it follows
    i16 brightness;                  // spawner: current
    i16 initial_brightness;          // spawner
    i16 size;                        // spawner
    i16 growth;
    GlowRingShape shape;  // {growth, brightness, 0, size}
    u32 colours[10];
    u32 flags;
    i16 depth_bias;
    i16 frame;
    LongVector position;
};

// Row 1: the charge (a textured plane ring) that flies down to the play
// plane, turns and bursts into 24 sparks.
struct S19ChargeEffect {
    EffectRecord header;  // spawner: position (world units)
    Ptr32<EffectInstance> instance;
    PlaneRingShape shape;
    u32 colours[2];
    Ptr32<const TextureRect> texture;
    TextureRect palette_entry;
    Matrix rotation;
    u32 flags;
    LongVector start, target;
    i32 duration;
    i32 angle_x_end, angle_y_end;  // 256 per unit of 4,096 a turn
    i32 angle_x, angle_y;
    i32 timer;
    u8 arrived;
    u8 colour_slot;
    i16 last_half;  // the last t / 2 its palette row was written for
};

// Row 2: a spark of the charge's ring.
struct S19SparkEffect {
    EffectRecord header;  // spawner: position (world units)
    i16 heading;          // spawner: 4,096 a turn, pointing outward
    i16 frame;
    i32 size;             // spawner
    u8 parity;            // spawner: k & 1 around the ring
    u8 pad[3];
    PacketFT4 quads[2];
};

// Row 3: a pod's laser ray. The pod fills the link fields (the satellite
// unit's SatelliteRayLink layout) before the first run.
struct S19RayEffect {
    SatelliteRayLink link;
    Ptr32<EffectInstance> instance;
    BeamEnds ends;
    BeamSpan span;
    i16 pad0;
    u32 colours[2];
    Ptr32<const TextureRect> textures[3];
    u32 flags;
    u32 angle;  // this ray's angle word (x 256)
    i32 frame;
    i32 fade;
    u8 fading;
    u8 hit;  // this frame
    u8 pad1[2];
    PacketFT4 spark[2];
};
static_assert(offsetof(S19RayEffect, link) == 0);

// Row 4: the ray's muzzle flash (a textured plane ring that spins and
// fades).
struct S19MuzzleEffect {
    EffectRecord header;
    Ptr32<EffectInstance> instance;
    Ptr32<const LongVector> follow;  // spawner: the ray's first point
    Ptr32<const u32> ray_angle;      // spawner: the ray's angle word
    PlaneRingShape shape;
    u32 colours[2];
    Ptr32<const TextureRect> texture;
    Matrix rotation;
    u32 flags;
    i32 size, growth, angle;
    i32 frame;
    LongVector position;
};

i32 s19_flash_init(void* record);
i32 s19_flash_step(void* record);
i32 s19_charge_init(void* record);
i32 s19_charge_step(void* record);
i32 s19_spark_init(void* record);
i32 s19_spark_step(void* record);
i32 s19_ray_init(void* record);
i32 s19_ray_step(void* record);
i32 s19_muzzle_init(void* record);
i32 s19_muzzle_step(void* record);

// The shared end of the types with a library instance (the record keeps its
// EffectInstance pointer right after the header): term, both blocks freed,
// state 0.
i32 object_end_free_effect_instance(void* record);

// The pod ray's clipping against the shields of the boss's pods.
void s19_ray_block(S19RayEffect* ray);

// The least a ray needs of a shield: the segment a..b (world units) clipped
// in the plane against the rectangle x0..x1, y0..y1 (world units) of the
// box's frame (back takes a world point into it: translation first, then
// the rotation). Nonzero when it crosses, with the points where it enters
// and leaves (world units, along the segment from a).
struct PathSegmentContext {
    const SatelliteBox* box;
    LongVector a, b;
    LongVector entry, exit;
};
i32 path_segment_step(PathSegmentContext* context);

// The rows of the stage's effect list (ids 4,096 to 4,100).
struct S19EffectRow {
    u16 row;
    ObjectState* entry;
    u32 size;
};
extern const std::array<S19EffectRow, 5> g_s19_effect_rows;

// The charge's palette counter (a stage global): cleared at the boss's init.
extern u8 g_s19_charge_counter;
