// The rocker: a small flyer of stage 3 that enters from the top of the
// screen rocking about its long axis, and either sinks straight down the
// screen (mode 0) or flies along a slightly curved heading (modes 1 and 2),
// firing one shot when it passes a random screen height. No item, no
// carrier colours, no damage shading and a fixed score. Its generator drops
// a line of up to twelve from the upper screen edge. One copy (stage 3).
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"

enum RockerCopy { kRockerStage3, kRockerCopyCount };
struct RockerRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr RockerRow kRockerRows[] = {{.stage = kStage3, .enemy_row = 10}};
static_assert(std::size(kRockerRows) == kRockerCopyCount);

inline constexpr i32 kRockerHitPoints = 176;
inline constexpr i16 kRockerMaxChildren = 12;

struct RockerRecord {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;
    CollisionShape shape;
    LockTarget target;
    i16 speed;
    i16 target_speed;
    i16 flash_state;
    i16 timer;
    i16 shot_trigger;    // the screen y past which it fires (0: fired, or never)
    i16 rock_direction;  // +1 or -1
    u16 heading;         // 4096 per turn (modes 1 and 2)
    i16 mode;            // 0 sinks, 1 straight, 2 curved; 3 and up keep the spawned velocity
};
static_assert(offsetof(RockerRecord, model) == 48 && offsetof(RockerRecord, target) == 168 &&
              offsetof(RockerRecord, speed) == 204 && sizeof(RockerRecord) == 220);

// Spawn parameter: bits 0-7 the mode. Generator: bits 0-7 interval, 8-15
// count (at most 12), 16-23 the line's x spread (0 right of centre, 1 left,
// 2 either, 3 away from player 1, others the centre).
i32 enemy_rocker_init(void* record, RockerCopy copy);

i32 enemy_rocker_state_fly(void* record);
i32 enemy_rocker_generator_run(void* record);

// Its tail (enemy_kind.h): inside while x is in -176..176 and y below 137
// (no limit at the top).
KindLook enemy_rocker_look(const RockerRecord& r);
inline constexpr KindTail<RockerRecord> kRockerTail{.parts = kind_parts_unshaded<RockerRecord>,
                                                   .look = enemy_rocker_look, .bounds = {-176, 176, -32768, 136},
                                                   .free = object_end_free_models1, .timer = &RockerRecord::timer};

extern const std::array<EnemyKindRows, kRockerCopyCount> g_enemy_rocker_rows;
