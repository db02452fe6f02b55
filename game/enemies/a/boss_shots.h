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

// The shot list rows of one copy, in row order (rows not built stay empty).
extern const std::array<ObjectTypeEntry, kBossShotRowCount> g_boss_shot_rows[kBossStageCopyCount];
