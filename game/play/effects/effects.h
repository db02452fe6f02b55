// The global effect types of the sprite family, the sparks and muzzle
// streaks, the debris shards, the handle-driven explosion and the burst
// sequence, with the spawners through which enemies, bosses, shots and the
// player's weapons create them; and the start of a stage's boss task.
//
// Every effect is an effect-pool record (game/play/pools/effect_pool.h) continued
// by fields of its own and run once a frame by effect_pool_run; it draws
// itself with packets of its own, one per display buffer, linked into
// g_current_ot. Most entry states return 0, so the first drawing comes in
// the next frame; the spark (3), the muzzle streak (4), the shot burst (22)
// and the burst sequence (28) run their first frame at once.
//
// Spawners that find no room in the pool create nothing: the plain ones
// return -1 (0 on success), the explosion's also stores slot -1.
//
// Sprite family (types 0, 17, 18, 20-22, 29, 30, 32, 34, 38-40): the entry
// plays the kind's sound (bank 1) unless flag 0x8000 is set, starts the
// kind's script and sets the sprite mode to 2 + flag bit 0 (culling; world
// coordinates through g_world_eye_matrix). The run drifts (velocity loses
// 1/16 a frame), projects and draws at scale x size factor; the growing
// kinds (explosions) scale their first four frames. The script's end, a
// failed projection or (culling) leaving the window ends the effect; the
// shot burst (22) never culls and keeps its timing when its point does not
// project, drawing nothing in that frame.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/geometry_types.h"
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "game/draw2d/anim_sprite.h"
#include "game/play/pools/effect_pool.h"
#include "game/runtime/task.h"
#include "host/ptr32.h"
#include "host/types.h"

// ---- Sprite family, sparks -----------------------------------------------

struct SpriteEffect {
    EffectRecord header;  // work bit 0: the alternative tables (type 32)
    AnimSprite sprite;
};
static_assert(sizeof(SpriteEffect) == 152 && offsetof(SpriteEffect, sprite) == 52);

// The entry of every sprite-family type; the record's type id picks the
// kind. The spark's run state is its row's entry (the spark spawners fill
// the sprite).
i32 effect_sprite_init(void* record);
i32 effect_spark_run(void* record);
// The drifting run of the sprite family: each velocity axis loses a
// sixteenth (v >> 4) a frame, the sprite is drawn at scale x the screen
// scale and the third angle; a failed projection, the script's end or (with
// the culling mode) leaving the window ends the effect. The stages' own
// sprite effects run on it too.
i32 effect_sprite_drift_run(void* record);

// Type 3 with the spark script: scale 4,096, depth bias depth - 16, angle 0.
i32 spawn_spark(const LongVector* position, i16 depth);
i32 spawn_spark_scaled(const LongVector* position, u16 scale, i16 depth);
// Type 3 with the second spark script, turned a quarter turn from the
// heading's on-screen angle (heading 65,536 per turn).
i32 spawn_spark_toward(const LongVector* position, i16 heading, u16 scale, i16 depth);
// The muzzle streak (type 4) along the heading, depth bias -256.
i32 spawn_flash_toward(const LongVector* position, i16 heading, u16 scale);
// spawn_effect_at(20, ...).
EffectRecord* spawn_smoke_puff(const LongVector* position, const LongVector* velocity, u16 scale, i16 depth_bias);

// ---- Muzzle streak -------------------------------------------------------

// A frame of a streak: the quad's corners before rotation (x, y to x +
// width, y + height), colour, texture corners, page, CLUT and duration
// (kStreakEnd ends the table).
struct StreakRow {
    i16 width, height, x, y;
    u8 r, g, b, code;
    u16 u[4], v[4];
    u16 tpage, clut, duration;
};
static_assert(sizeof(StreakRow) == 34);
inline constexpr u16 kStreakEnd = 65535;

struct MuzzleStreakEffect {
    EffectRecord header;
    PacketFT4 quads[2];
    u16 timer;
    u16 index;
    Ptr32<const StreakRow> table;
    i16 depth_bias;
    u16 pad;
};
static_assert(sizeof(MuzzleStreakEffect) == 144);

i32 effect_muzzle_streak_init(void* record);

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

// ---- Burst sequence ------------------------------------------------------

struct BurstSequenceEffect {
    EffectRecord header;
    u16 counter;
    u16 row;
};
static_assert(sizeof(BurstSequenceEffect) == 56);

// A timed sub-effect: spawned `wait` frames after the previous row (a
// negative wait ends the sequence).
struct BurstRow {
    u32 id;            // effect id with its flags in the high half
    i16 offset[3];
    u16 scale;
    i16 velocity[3];
    i16 depth_bias;
    i16 wait;
    u16 unused;
};
static_assert(sizeof(BurstRow) == 24);
inline constexpr u32 kBurstRows = 27;
extern const BurstRow g_burst_sequence[kBurstRows];

i32 effect_burst_sequence_init(void* record);

// ---- Boss task start -----------------------------------------------------

// Per stage id, the stage's boss task (installed by the game's top floor).
extern Fn32<TaskEntry> g_boss_task_table[kStageIdCount];
// Starts the stage's boss task as a function task (task 20) with the wave
// tasks' priority: the task's parameter area, or null (no boss task for the
// stage, or no task free).
void* start_scene_task(i32 stage_id);
