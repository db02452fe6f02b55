// The stage-local objects of the boss stages 12 and 16 (the bit, its shots
// and the rings, beams and sparks of the fight) are one source for both
// stages: the copies differ only in which palette rotation the bit's
// sprite shot restarts and which copy of the effect library they draw
// with.
#pragma once
#include <iterator>
#include "game/enemies/kit/indexed_draw_copies.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/render/model_draw.h"
#include "game/runtime/stage_ids.h"
#include "game/scene/effects/effect_library.h"
#include "host/types.h"

enum BossStageCopy : u8 { kBossStage12, kBossStage16, kBossStageCopyCount };

// The models of the bit and the missile: com/boss2.bin.
inline constexpr i32 kBossStageModelFile = 9;

// Each copy keeps its own draw tables for the bit's indexed models
// (indexed_draw_copies.h).

struct BossStageRow {
    StageId stage;
    u16 enemy_row;  // the bit's row of the stage's enemy list
    ClutRotateCopy clut_rotate;
    FxCopy effects;
    const ModelDrawTables* draw_tables;
};
inline constexpr BossStageRow kBossStageRows[] = {
    {.stage = kStage12,
     .enemy_row = 0,
     .clut_rotate = kClutRotateStage12,
     .effects = kFxStage12,
     .draw_tables = kIndexedDrawTables[kIndexedDrawStage12]},
    {.stage = kStage16,
     .enemy_row = 0,
     .clut_rotate = kClutRotateStage16,
     .effects = kFxStage16,
     .draw_tables = kIndexedDrawTables[kIndexedDrawStage16]},
};
static_assert(std::size(kBossStageRows) == kBossStageCopyCount);

// The copy's effect-library instance of a type (null when none is free).
inline EffectInstance* boss_stage_effect_create(BossStageCopy copy, u32 type) {
    return effect_instance_create_in(type, g_effect_library_tables[kBossStageRows[copy].effects]);
}
