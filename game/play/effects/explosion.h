// The handle-driven explosion (effect type 24): six sprites along its
// owner's axis, kept alive while the owner sets it every frame (effects.h:
// what every global effect type keeps to).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- Explosion -----------------------------------------------------------

// One sprite of an explosion frame set.
struct ExplosionFrame {
    u16 tpage, clut;
    u16 u, v, width, height;
    i16 x, y;          // the second set: half width and half height
    u16 duration;
    u16 unused;
};
static_assert(sizeof(ExplosionFrame) == 20);
using ExplosionFrameSet = ExplosionFrame[6];

// Handle-driven: it lives while its owner calls explosion_set_params every
// frame. Six sprites shown in turn along the owner's axis, then all six
// strung out along it.
struct ExplosionEffect {
    Fn32<ObjectState> state;
    u16 slot;
    u16 serial;
    u32 work;
    i32 position[3];   // geometry units
    i32 step[3];
    u16 angles[3];
    u16 type_id;
    Ptr32<const Ptr32<const ExplosionFrameSet>> set;  // the current of two sets
    PacketFT4 quads[12];  // six sprites, two buffers each
    Matrix orientation;
    i16 depth_bias;
    u16 strength;      // 1..800
    u16 world;
    u8 refreshed;
    u8 sprite;         // 0..5
    u8 countdown;
    u8 start_countdown;
};
static_assert(offsetof(ExplosionEffect, quads) == 48 && offsetof(ExplosionEffect, orientation) == 528 &&
              sizeof(ExplosionEffect) == 572);

i32 effect_explosion_init(void* record);
// Bit 15 of strength_flags: no sound; strength = the low 15 bits, 100 when
// 0 or above 800. 0 and the handle, or -1 and slot -1.
i32 spawn_explosion(u16 strength_flags, ObjectHandle* out);
// Keeps a live explosion for this frame at the position (world units) with
// the owner's orientation. Always 1.
i32 explosion_set_params(const LongVector* position, const Matrix* orientation, u16 world_flag, i16 depth_bias,
                         ObjectHandle* handle);
