// The twin-pod of stage 5: a body with two side pods, each trailing a
// thruster beam. It swoops in from one side rolling, dives to the player's
// plane, hovers there 300 frames sliding from side to side and firing, then
// climbs away rolling. Destroyed, it tumbles 49 frames trailing smoke
// before it bursts (a twin-pod leaving the screen then is not tallied).
// Its generator places each child at the side edge of the screen. One copy.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

enum TwinPodCopy { kTwinPodStage5, kTwinPodCopyCount };
struct TwinPodRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr TwinPodRow kTwinPodRows[] = {{.stage = kStage5, .enemy_row = 4}};
static_assert(std::size(kTwinPodRows) == kTwinPodCopyCount);

inline constexpr i32 kTwinPodModelFile = 170;
inline constexpr u32 kTwinPodBodyEntry = 2, kTwinPodPodEntry = 879;
inline constexpr i32 kTwinPodHitPoints = 352;
// Spawn parameter: bits 0-7 nonzero: side +1 (from the left), else -1;
// bits 28-31 item. Generator: bits 0-7 interval, 8-15 count (below 13),
// 16-23 the side choice (the children's low bits), 28-31 item.
inline constexpr i32 kTwinPodMaxCount = 12;

struct TwinPodRecord {
    EnemyRecord header;
    ModelInstance models[3];  // body, pod 0, pod 1
    CoordNode nodes[3];       // node 0 the root, 1-2 its children
    CollisionShape shape;
    LockTarget target;
    i16 flash_state;
    i16 timer;
    i16 shot_timer;
    i16 shot_count;
    i16 shot_interval;
    i16 side;                 // +-1
    i16 pod_yaw;              // the pods' swing, 4,096 a turn
    i16 pod_tilt;
    AngleApproach roll;       // angle x; its max_speed is also the spin
    ObjectHandle beams[2];    // effect type 6
    ClutLevel clut_level;
    u8 pad[2];                // the row's record size
};
static_assert(offsetof(TwinPodRecord, nodes) == 96 && offsetof(TwinPodRecord, shape) == 312 &&
              offsetof(TwinPodRecord, target) == 344 && offsetof(TwinPodRecord, roll) == 396 &&
              offsetof(TwinPodRecord, beams) == 404 && offsetof(TwinPodRecord, clut_level) == 412 &&
              sizeof(TwinPodRecord) == 420);

i32 enemy_twin_pod_init(void* record, TwinPodCopy copy);

i32 enemy_twin_pod_state_swoop(void* record);
i32 enemy_twin_pod_state_dive(void* record);
i32 enemy_twin_pod_state_hover(void* record);
i32 enemy_twin_pod_state_leave(void* record);
i32 enemy_twin_pod_state_crash(void* record);
i32 enemy_twin_pod_state_burst(void* record);
i32 enemy_twin_pod_state_free(void* record);
i32 enemy_twin_pod_generator_run(void* record);
void enemy_twin_pod_draw(TwinPodRecord* p);
// 0 when destroyed this frame, else 1.
i32 enemy_twin_pod_hit_check(TwinPodRecord* p);
// 1 inside, 0 after leaving (tallied as escaped unless crashing).
i32 enemy_twin_pod_bounds_check(TwinPodRecord* p);
// The kill: the crash begins, run at once (1).
i32 enemy_twin_pod_start_crash(TwinPodRecord* p);

// Its tail (enemy_kind.h): the end after the burst or the exit; its hit
// check, crash and bounds are its own.
inline constexpr KindTail<TwinPodRecord> kTwinPodTail{.free = enemy_twin_pod_state_free};

extern const std::array<EnemyKindRows, kTwinPodCopyCount> g_enemy_twin_pod_rows;
