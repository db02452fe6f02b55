// The stage-local shots of the boss stages 12 and 16, each a shot type as
// shot_type.h states: its entry sets up the record and installs its flight
// state and its cancel state.
#pragma once
#include <array>
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/shots/boss_stage_copies.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/player/player.h"
#include "game/play/pools/object_pool.h"
#include "game/play/pools/shots.h"
#include "game/render/model.h"
#include "host/types.h"

// Rows of the stage's shot list (type id = stage_type_id(row)).
enum BossShotRow : u16 {
    kBossShotOrb = 0,
    kBossShotMissile = 1,
    kBossShotSprite = 2,
    kBossShotScatterBomb = 3,
    kBossShotRowCount = 4,
};

// Row 0: the boss's energy orb: it spins and flies straight (z >= 0 at
// spawn), or is lobbed onto a playfield point (z < 0) where it splits into a
// fan of five small orbs aimed at player 1. Spawn parameter: bits 0-7 the
// direction (256 a turn) or the lob's signed x offset, bits 8-15 the lob
// speed, bits 16-23 the signed y offset, bit 30 the offsets from the
// start's screen point, bit 31 set when the parameter is the caller's.
struct BossOrb {
    ShotRecord shot;
    PacketFT4 quads[2][2];  // per buffer: the opaque quad, the glow chained before it
    CollisionShape shape;
    i16 screen_x, screen_y;
    i16 frame;
    u16 direction;  // 256 a turn
    i16 flight_frames;
    i16 spin, spin_rate;  // 4,096 a turn
    i16 size;             // world units
    i32 start[3], end[3];
    u8 reserve[4];
};
static_assert(sizeof(BossOrb) == 288);

// Row 1: the boss's homing missile: a model with a glowing trail, shot down
// by locks and shots. Spawn parameter bits 0-7: the first heading (256 a
// turn).
struct Ribbon;
struct BossMissile {
    ShotRecord shot;
    ModelInstance model;
    CollisionShape shape;
    LockTarget target;
    i16 frame;
    i16 hit_points;
    i32 heading;      // 4,096 a turn x 256
    i32 aim_heading;  // the same unit
    i32 speed, speed_velocity, speed_target;
    i16 roll;
    i16 wobble;
    i16 end_phase;
    Ptr32<const PlayerRecord> pursuit;
    Ptr32<Ribbon> trail;
    u8 hit_now, hit_before;
    u8 flash_state[2];
};

inline constexpr u32 kBossMissileModelWord = 12861;  // in com/boss2.bin

// Row 2: the bit's aimed shot, a sprite that grows as it flies, with a
// glow whose colours cycle with the stage's palette rotation.
struct BitSpriteShot {
    ShotRecord shot;
    AnimSprite sprite;
    AnimSprite glow;
    i16 scale;  // 1,024 growing to 4,096
};

// Row 3: the boss's scatter bomb. It grows, drops onto a playfield point
// and, landed, fires pairs of shots in a widening fan while it shrinks.
// Spawn parameter: bits 0-7 bursts (0: 16), bits 8-15 frames between them
// (0: 8), bits 16-18 the target column, bits 19-20 its row; bit 31 silent.
struct ScatterBomb {
    ShotRecord shot;
    AnimSprite core;
    AnimSprite halo;
    i32 target[3];
    i32 max_fall_speed;
    u16 steer_angle;
    i16 turn_rate;
    i16 steer_shift;
    i16 frame;
    i16 scale;
    i16 phase;  // 0 growing, 1 dropping, 2 bursting
    i16 shrink_step;
    u16 burst_angle;
    i16 burst_interval;
    i16 stored_speed;
    u8 burst_count;
    u8 fired;
};

i32 boss_orb_init_body(void* record, BossStageCopy copy);
i32 boss_missile_init_body(void* record, BossStageCopy copy);
// Shared by both copies.
i32 boss_orb_fly(void* record);
i32 boss_orb_lob(void* record);
i32 boss_orb_cancel(void* record);
i32 boss_orb_wait_free(void* record);
void boss_orb_draw(BossOrb* orb);
i32 boss_missile_fly(void* record);
i32 boss_missile_explode(void* record);
i32 boss_missile_fade(void* record);
i32 boss_missile_cancel(void* record);

i32 bit_shot_init_body(void* record, BossStageCopy copy);
// Shared by both copies.
i32 bit_shot_fly(void* record);
i32 bit_shot_burst(void* record);

i32 scatter_bomb_init_body(void* record, BossStageCopy copy);
i32 scatter_bomb_run(void* record);
i32 scatter_bomb_burst(void* record);

// The shot list rows of one copy, in row order (rows not built stay empty).
extern const std::array<ObjectTypeEntry, kBossShotRowCount> g_boss_shot_rows[kBossStageCopyCount];
