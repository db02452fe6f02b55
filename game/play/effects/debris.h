// The debris shards (effect type 8): three lit spinning triangles that
// fall with gravity, with the spawners enemies and bosses call by several
// names (effects.h: what every global effect type keeps to).
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/play/pools/effect_pool.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- Debris shards -------------------------------------------------------

struct DebrisShard {
    PacketFT3 tri[2];
    i32 position[3];
    i16 velocity[3];
    i16 spin;
    i16 fixed[2];
    i16 variant;       // 0..3
    i16 spin_speed;
    i16 life;
    i16 done;          // its shot burst was spawned
};
static_assert(sizeof(DebrisShard) == 96);

// Three lit spinning triangles with gravity. The shards overlap the
// header's depth bias, scale and flags, which the type does not use.
struct DebrisEffect {
    Fn32<ObjectState> state;
    u16 slot;
    u16 serial;
    u32 work;
    i32 position[3];
    i32 second[3];     // added to every shard's motion, fading by 1/16 a frame
    u16 angles[3];
    u16 type_id;
    DebrisShard shards[3];
    u16 gravity;
    u16 counter;
    u16 delay;         // frames before anything moves
    u16 world;         // 1: world coordinates
    u16 size;          // 4,096 = 1.0
    u16 speed_scale;   // 4,096 = 1.0
    i16 up_bias;
    i16 depth_bias;
    u32 front_colour;  // r, g, b, code
    u8 back_colour[3];
    u8 pad;
};
static_assert(offsetof(DebrisEffect, shards) == 44 && offsetof(DebrisEffect, gravity) == 332 &&
              sizeof(DebrisEffect) == 356);

i32 effect_debris_init(void* record);

// Debris spawners (type 8). The packed word: byte 0 the start delay in
// frames, byte 1 the upward speed bias and byte 2 the depth bias, each
// stored x 256 as a signed 16-bit value. A null colour gives red 0x30,
// green 0x80, blue 0x80.
i32 spawn_debris(const LongVector* position, u16 gravity, const u32* colour, u32 packed);
i32 spawn_debris_world(const LongVector* position, const LongVector* velocity, u16 gravity, const u32* colour,
                       u32 packed);
i32 spawn_debris_sized(const LongVector* position, const LongVector* velocity, u16 gravity, const u32* colour,
                       u16 size, u16 speed_scale, u32 packed);
i32 spawn_debris_sized_world(const LongVector* position, const LongVector* velocity, u16 gravity,
                             const u32* colour, u16 size, u16 speed_scale, u32 packed);
// A playfield position and velocity turned into world coordinates (the
// velocity keeps the camera's last frame motion, saturated to 16 bits).
i32 spawn_debris_from_playfield(const LongVector* position, const LongVector* velocity, u16 gravity,
                                const u32* colour, u32 packed);
i32 spawn_debris_sized_from_playfield(const LongVector* position, const LongVector* velocity, u16 gravity,
                                      const u32* colour, u16 size, u16 speed_scale, u32 packed);

// The names under which enemies and bosses call the debris spawners.
inline i32 spawn_effect_at_point(const LongVector* position, const LongVector* velocity, u16 gravity,
                                 const u32* colour, u16 size, u16 speed_scale, u32 packed) {
    return spawn_debris_sized(position, velocity, gravity, colour, size, speed_scale, packed);
}
inline i32 spawn_effect_at_point_moving(const LongVector* position, const LongVector* velocity, u16 gravity,
                                        const u32* colour, u32 packed) {
    return spawn_debris_from_playfield(position, velocity, gravity, colour, packed);
}
inline i32 spawn_sprite_effect_moving(const LongVector* position, const LongVector* velocity, u16 gravity,
                                      const u32* colour, u32 packed) {
    return spawn_debris_world(position, velocity, gravity, colour, packed);
}
inline i32 spawn_sprite_effect_sized(const LongVector* position, const LongVector* velocity, u16 gravity,
                                     const u32* colour, u16 size, u16 speed_scale, u32 packed) {
    return spawn_debris_sized_from_playfield(position, velocity, gravity, colour, size, speed_scale, packed);
}
inline i32 spawn_sprite_effect_sized_moving(const LongVector* position, const LongVector* velocity, u16 gravity,
                                            const u32* colour, u16 size, u16 speed_scale, u32 packed) {
    return spawn_debris_sized_world(position, velocity, gravity, colour, size, speed_scale, packed);
}
