// The twinjet of stage 6: a jet of the world frame whose place in the
// camera's frame is worked out each frame for its hit sphere, effects and
// item. It climbs in on a curve, fires one shot at the highest ranks,
// brakes, lights two engine flames and leaves climbing and pitching. Its
// generator sends up to four. One copy.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"

enum TwinjetCopy { kTwinjetStage6, kTwinjetCopyCount };
struct TwinjetRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr TwinjetRow kTwinjetRows[] = {{.stage = kStage6, .enemy_row = 2}};
static_assert(std::size(kTwinjetRows) == kTwinjetCopyCount);

inline constexpr i32 kTwinjetHitPoints = 511;
inline constexpr i32 kTwinjetModelFile = 195;

struct TwinjetRecord {
    EnemyRecord header;
    ModelInstance model;
    CoordNode node;
    CollisionShape shape;   // on view_pos
    LockTarget target;      // on the world position, turned through the camera
    i32 speed;
    i16 flash_state;
    i16 timer;
    i16 side;               // 0 or 1
    AngleApproach roll;     // drives angle x
    AngleApproach heading;  // drives angle z
    i32 view_pos[3];        // the position in the camera's frame, every frame
    ObjectHandle exhaust[2];
    ClutLevel clut_level;
};
static_assert(offsetof(TwinjetRecord, model) == 48 && offsetof(TwinjetRecord, target) == 168 &&
              offsetof(TwinjetRecord, speed) == 204 && offsetof(TwinjetRecord, view_pos) == 232 &&
              offsetof(TwinjetRecord, clut_level) == 252 && sizeof(TwinjetRecord) == 260);

i32 enemy_twinjet_init(void* record, TwinjetCopy copy);

i32 enemy_twinjet_state_enter(void* record);
i32 enemy_twinjet_state_climb(void* record);
i32 enemy_twinjet_state_brake(void* record);
i32 enemy_twinjet_state_leave(void* record);
i32 enemy_twinjet_generator_run(void* record);

// Its tail (enemy_kind.h); start explode leaves the timer alone.
KindLook enemy_twinjet_look(const TwinjetRecord& t);
inline constexpr KindTail<TwinjetRecord> kTwinjetTail{.parts = kind_parts<TwinjetRecord>, .look = enemy_twinjet_look,
                                                     .bounds = {-184, 184, -144, 0x7FFF},
                                                     .free = object_end_free_model};

extern const std::array<EnemyKindRows, kTwinjetCopyCount> g_enemy_twinjet_rows;
