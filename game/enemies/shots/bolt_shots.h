// The bolts of the 42-part enemy of stages 3 and 5: a straight bolt and a
// trail bolt that scatters bullets (global shot type 0) in random directions
// behind it. Both fly along their heading, drawn as an animated sprite
// turned to the heading's direction on screen, until they hit the player or
// leave the projection; the cancel mode bursts them. One source kept in
// both stages, the copies differing only in the stage's sprite script.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "game/draw2d/anim_sprite.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/shots/stage_shots.h"
#include "game/play/pools/shots.h"
#include "host/types.h"

struct BoltShotRecord {
    ShotRecord header;
    AnimSprite sprite;   // the stage's five-frame loop
    i16 scale;           // 4,096
    i16 counter;         // the trail bolt's frames
    u8 pad[4];
};
static_assert(offsetof(BoltShotRecord, sprite) == 52 && offsetof(BoltShotRecord, scale) == 152 &&
              sizeof(BoltShotRecord) == 160);

enum BoltCopy { kBoltStage3, kBoltStage5, kBoltCopyCount };
struct BoltRow {
    StageId stage;
    u16 straight_row, trail_row;  // the stage's shot rows
    const AnimScriptEntry* script;
};
extern const BoltRow kBoltRows[kBoltCopyCount];

i32 straight_bolt_init(void* record, BoltCopy copy);
i32 trail_bolt_init(void* record, BoltCopy copy);
// Shared by both copies.
i32 straight_bolt_run(void* record);
i32 trail_bolt_run(void* record);

// Each copy's row entries.
inline constexpr auto& straight_bolt_entry = kind_copy_entry<straight_bolt_init, kBoltStage3>;
inline constexpr auto& straight_bolt_entry_copy2 = kind_copy_entry<straight_bolt_init, kBoltStage5>;
inline constexpr auto& trail_bolt_entry = kind_copy_entry<trail_bolt_init, kBoltStage3>;
inline constexpr auto& trail_bolt_entry_copy2 = kind_copy_entry<trail_bolt_init, kBoltStage5>;
