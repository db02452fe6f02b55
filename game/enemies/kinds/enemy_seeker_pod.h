// The seeker pod of stage 5: the six-part hub (six_part_hub.h) falling
// toward the player's plane, then homing on player 1 until it comes close
// or its homing time runs out, when it bursts into a blast shot. A burst
// lowers the gauge as a kill does but is tallied as escaped. Destroyed pods
// score a fixed 100 and carry no item. Its generator places up to five in
// one of four formations. One copy.
#pragma once
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/six_part_hub.h"

enum SeekerPodCopy { kSeekerPodStage5, kSeekerPodCopyCount };
struct SeekerPodRow {
    StageId stage;
    u16 enemy_row;  // the generator row follows it
};
inline constexpr SeekerPodRow kSeekerPodRows[] = {{.stage = kStage5, .enemy_row = 2}};
static_assert(std::size(kSeekerPodRows) == kSeekerPodCopyCount);

inline constexpr i32 kSeekerPodModelFile = 176;
inline constexpr i32 kSeekerPodHitPoints = 1023;
inline constexpr u32 kSeekerPodScore = 100;
// Spawn parameter: bits 0-3 the variant (0 falls from a default point, 1
// drops straight, 2 homes for half the time), bits 4-15 the drop's frames
// (0: 300).
enum SeekerPodVariant : u8 { kSeekerPodFall = 0, kSeekerPodDrop = 1, kSeekerPodQuick = 2 };
// Generator: bits 0-7 interval, 8-15 count (below 6), 16-23 formation (0: a
// random one of 1-4 at the first spawn).
inline constexpr i32 kSeekerPodFormations = 4, kSeekerPodFormationSize = 5;

struct SeekerPodRecord {
    EnemyRecord header;
    ModelInstance models[kHubParts];  // hub, core, four arms
    CoordNode nodes[kHubParts];
    CollisionShape shape;
    LockTarget target;
    i32 dist;          // the last squared distance to player 1
    i16 flash_state;
    i16 timer;
    i16 pulse;         // 0..32
    i16 pulse_step;    // +-1
    u16 spin;          // the core's, 4,096 a turn
    u8 variant;
    i16 life;          // frames of the drop
    u16 aim;
    i16 turn_rate;
    i16 home_speed;
    i16 home_time;
    ClutLevel clut_level;
    u8 pad[20];        // the row's record size
};
static_assert(offsetof(SeekerPodRecord, models) == offsetof(HubRecordPrefix, models) &&
              offsetof(SeekerPodRecord, nodes) == offsetof(HubRecordPrefix, nodes) &&
              offsetof(SeekerPodRecord, shape) == 576 && offsetof(SeekerPodRecord, target) == 608 &&
              offsetof(SeekerPodRecord, dist) == 644 && offsetof(SeekerPodRecord, clut_level) == 670 &&
              sizeof(SeekerPodRecord) == 696);

i32 enemy_seeker_pod_init(void* record, SeekerPodCopy copy);

i32 enemy_seeker_pod_state_drop(void* record);
i32 enemy_seeker_pod_state_fall(void* record);
i32 enemy_seeker_pod_state_home(void* record);
i32 enemy_seeker_pod_state_burst(void* record);
i32 enemy_seeker_pod_generator_run(void* record);
void enemy_seeker_pod_move_draw(SeekerPodRecord* p);

// Its tail (enemy_kind.h); start explode leaves the timer alone.
KindLook enemy_seeker_pod_look(const SeekerPodRecord& p);
inline constexpr KindTail<SeekerPodRecord> kSeekerPodTail{.parts = kind_parts<SeekerPodRecord>,
                                                         .look = enemy_seeker_pod_look,
                                                         .bounds = {-192, 192, -152, 152},
                                                         .free = object_end_free_models6};

extern const std::array<EnemyKindRows, kSeekerPodCopyCount> g_enemy_seeker_pod_rows;
