// The sprite family of the global effect types, the sparks and muzzle
// streaks that enemies, shots and the player's weapons spawn, and the burst
// sequence (effects.h: what every global effect type keeps to).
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
