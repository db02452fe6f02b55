// Stage 9's spark spiral: an effect of up to 70 gouraud line sparks that fly
// from a ring of start points toward inner end points on decelerating paths
// while they fade. The boss spawns it (spawn_effect only: its own fields
// follow the header's type id), sets the variant in the header's work word
// (bits 0-1), the position and the followed point.
//
// The followed point lies in the owner's record: the owner detaches its
// spirals (effect_spark_spirals_detach) before that record goes.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

// Rows of stage 9's effect list.
enum Stage9EffectRow : u16 {
    kFlareSpriteRow = 0,
    kSparkSpiralRow = 1,
};

// A spark step: the spark and its spiral; nonzero = run it again at once.
using SparkStep = i32(void* spark, void* spiral);

// One end of a spark's line, in 1/256 units while it flies.
struct SparkPoint {
    i32 position[3];
    i32 velocity[3];
    i32 acceleration[3];
    i16 delay;
    i16 steps;
};
static_assert(sizeof(SparkPoint) == 40);

// A draw-mode packet (additive) governing a gouraud line.
struct SparkLine {
    u32 mode[2];
    PacketLG2 line;
};
static_assert(sizeof(SparkLine) == 28);

// Spark phases.
inline constexpr u8 kSparkNew = 0, kSparkWaiting = 10, kSparkFlying = 20;

struct Spark {
    Fn32<SparkStep> state;  // null once finished
    SparkLine lines[2];     // per packet buffer
    u8 phase;
    u8 index;
    i16 life;               // the wait while waiting, then frames left
    SparkPoint head, tail;
    i16 colour[3];          // 8.8
    i16 change[3];          // a frame
    i16 fade;               // frames of change left
    u16 spare[3];
};
static_assert(offsetof(Spark, phase) == 60 && offsetof(Spark, head) == 64 && offsetof(Spark, colour) == 144 &&
              offsetof(Spark, fade) == 156 && sizeof(Spark) == 164);

// EffectRecordHead::work bits 0-1 pick one of these.
struct SparkVariant {
    i16 count;
    i16 angles[3];    // 65,536 a turn
    i32 a0, a1;       // start radius of spark i: a0 + a1 i
    i32 b0, b1;       // end radius b0 + b1 i
    i16 angle0, step; // direction of spark i: angle0 + step i
    i16 delay;        // frames of wait per index
    i16 spare;
};
static_assert(sizeof(SparkVariant) == 32);
extern const SparkVariant g_spark_variants[4];

// Setup flags.
inline constexpr u32 kSparksPrepared = 1, kSparksSecondFree = 2;

struct SparkSpiralEffect {
    EffectRecordHead header;  // work bits 0-1: the variant
    u32 setup;
    Ptr32<Spark> sparks;
    i16 count;
    u8 follow;
    u8 pad;
    Ptr32<const i32> followed;  // a world position, or null
};
static_assert(offsetof(SparkSpiralEffect, setup) == 44 && offsetof(SparkSpiralEffect, followed) == 56 &&
              sizeof(SparkSpiralEffect) == 60);

i32 effect_spark_spiral_init(void* record);
i32 effect_spark_spiral_run(void* record);
i32 effect_spark_spiral_end(void* record);
i32 spark_step(void* spark, void* spiral);

// The owner's end: every spiral following a point in [owner, owner + bytes)
// stops following and keeps its last position.
void effect_spark_spirals_detach(const void* owner, u32 bytes);
