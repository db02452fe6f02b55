// The ring effect: a row of glowing squares that grows square by square out
// from an anchor point in one direction, with a pulsing colour. It has no
// behaviour of its own: its owner creates it once with ring_effect_create
// and feeds it every frame with ring_effect_set (anchor, direction, colour,
// scale); the first run without a feed ends it (the enemy pool runs before
// the effect pool, so the owner's feed precedes the run). It is the stage's
// effect row 0, so it exists only where that row is the ring (stage 3,
// where it is also shot row 3).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/pools/effect_pool.h"
#include "host/types.h"

inline constexpr i32 kRingSquaresMax = 16;

struct RingEffectRecord {
    EffectRecord header;                  // position in geometry units; depth_bias; scale
    PacketF4 quads[2 * kRingSquaresMax];  // square k, buffer b: quad 2k + b
    u32 modes[2 * kRingSquaresMax][2];    // the draw-mode packet ahead of each quad
    u16 angle;                            // the row's direction, 65,536 a turn
    i16 count;                            // squares the row grows to (1..16)
    i16 shown;                            // squares drawn now
    i16 frame;                            // frames since the start
    i16 spacing;                          // between square centres, geometry units
    i16 interval;                         // frames per added square, the pulse's half period
    i16 pulse;                            // 1 .. 2 x interval + 1
    u8 set;                               // fed since the last run
    u8 pad[5];
};
static_assert(offsetof(RingEffectRecord, quads) == 52 && offsetof(RingEffectRecord, modes) == 820 &&
              offsetof(RingEffectRecord, angle) == 1076 && offsetof(RingEffectRecord, set) == 1090 &&
              sizeof(RingEffectRecord) == 1096);

// Spawns the stage's effect row 0 when it is the ring: count 0 is 8, above
// 16 is 16; spacing 0 is 256; interval 0 is 20. Without a record (pool full,
// or row 0 of this stage another type) the handle's slot is -1 (65,535).
void ring_effect_create(ObjectHandle* out, i16 count, i16 spacing, i16 interval);
// Feeds the effect for this frame: the anchor (world units), direction,
// colour (three bytes scaled by the pulse), scale (4,096 when below 1 or
// 32,767) and depth bias. 1 applied; 0 when the handle is stale or the
// effect was already fed since its last run.
i32 ring_effect_set(ObjectHandle* handle, const LongVector* position, u16 angle, const u8 colour[3], i16 scale,
                    i16 bias);

i32 ring_effect_init(void* record);
i32 ring_effect_run(void* record);
