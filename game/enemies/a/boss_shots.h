// The stage-local shots of the boss stages 12 and 16. Each type's entry
// sets up the record and installs its flight state and its cancel state
// (installed by the shot pool when every enemy shot is cancelled).
#pragma once
#include <array>
#include "game/enemies/a/boss_stage_copies.h"
#include "game/play/object_pool.h"
#include "game/play/shots.h"
#include "game/runtime/draw2d/anim_sprite.h"
#include "host/types.h"

// Rows of the stage's shot list (type id = kStageTypeBase + row).
enum BossShotRow : u16 {
    kBossShotOrb = 0,
    kBossShotMissile = 1,
    kBossShotSprite = 2,
    kBossShotScatterBomb = 3,
    kBossShotRowCount = 4,
};

// Row 2: the bit's aimed shot, a sprite that grows as it flies, with a
// glow whose colours cycle with the stage's palette rotation.
struct BitSpriteShot {
    ShotRecord shot;
    AnimSprite sprite;
    AnimSprite glow;
    i16 scale;  // 1,024 growing to 4,096
    u8 copy;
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
    u8 copy;
};

i32 bit_shot_init_body(void* record, BossStageCopy copy);
template <BossStageCopy C>
i32 bit_shot_init_n(void* record) {
    return bit_shot_init_body(record, C);
}
inline constexpr auto& bit_shot_init = bit_shot_init_n<kBossStage12>;
inline constexpr auto& bit_shot_init_copy2 = bit_shot_init_n<kBossStage16>;
// Shared by both copies.
i32 bit_shot_fly(void* record);
i32 bit_shot_burst(void* record);

i32 scatter_bomb_init_body(void* record, BossStageCopy copy);
template <BossStageCopy C>
i32 scatter_bomb_init_n(void* record) {
    return scatter_bomb_init_body(record, C);
}
inline constexpr auto& scatter_bomb_init = scatter_bomb_init_n<kBossStage12>;
inline constexpr auto& scatter_bomb_init_copy2 = scatter_bomb_init_n<kBossStage16>;
i32 scatter_bomb_run(void* record);
i32 scatter_bomb_burst(void* record);

// The shot list rows of one copy, in row order (rows not built stay empty).
extern const std::array<ObjectTypeEntry, kBossShotRowCount> g_boss_shot_rows[kBossStageCopyCount];
