// The boss-class enemy: a 42-part articulated machine of stages 3 and 5,
// spawned by the wave scripts like any pool enemy. The armed variant has two
// detachable arms that fly out, open their claws and fire; the burst
// variants have none and fire volleys from the mouth and throw an extra
// model. Each follows a fixed programme of phases read from its phase
// table, and either dies (76 frames of wreckage) or flies off the screen.
//
// Spawn parameter: byte 0 the variant (0 armed, phase table 0, life 19,455;
// 1 burst from the left, table 1; 2 and more burst from the right, table 2;
// burst life 8,191); byte 1 the kind of the burst volley; any of bits 16-19:
// puffs instead of the two jet flames; any of bits 24-27: the armed variant
// comes without arms, the burst variants stop their descent at 0x8000.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/motion.h"
#include "game/play/pools/object_pool.h"

inline constexpr i32 kGiantParts = 42;
inline constexpr i32 kGiantPoses = 33;
inline constexpr i32 kGiantLifeArmed = 19455, kGiantLifeBurst = 8191, kGiantArmLife = 3583;
inline constexpr i16 kGiantModelFile = 20;
inline constexpr i32 kGiantModelEntry = 2, kGiantExtraModelEntry = 5289;
inline constexpr i16 kGiantArmDestroyed = 15;
inline constexpr i32 kGiantDeathFrames = 76;

enum GiantCopy { kGiantStage3, kGiantStage3Burst, kGiantStage5Burst, kGiantStage5, kGiantCopyCount };
struct GiantRow {
    StageId stage;
    u16 enemy_row;
    u32 weight;
};
inline constexpr GiantRow kGiantRows[] = {
    {.stage = kStage3, .enemy_row = 19, .weight = 0xA0000},
    {.stage = kStage3, .enemy_row = 22, .weight = 0x50000},
    {.stage = kStage5, .enemy_row = 24, .weight = 0},
    {.stage = kStage5, .enemy_row = 31, .weight = 0xA0000},
};
static_assert(std::size(kGiantRows) == kGiantCopyCount);

// Part kinds.
enum GiantPartKind : u8 {
    kGiantAbsent = 0,
    kGiantChild = 1,
    kGiantRoot = 2,
    kGiantJoint = 3,
    kGiantDetachedArm = 4,
    kGiantHiddenRoot = 5,
    kGiantClaw = 6,
};

// The hierarchies: A-D the armed flight form, the steps between and the
// battle form; E arms forward; F-I the burst variants' flight form, steps
// and battle form; K the mouth open.
enum GiantHierarchy { kHierA, kHierB, kHierC, kHierD, kHierE, kHierF, kHierG, kHierH, kHierI, kHierK, kGiantHierarchyCount };
extern const u16 g_giant_hierarchies[kGiantHierarchyCount][kGiantParts];
extern const u8 g_giant_part_pose[kGiantParts];  // pose record number (1-33) of each part

struct GiantPose {
    i32 x, y, z;  // offset from the parent node, geometry units
    i16 ax, ay, az;
    i16 pad;
};
static_assert(sizeof(GiantPose) == 20);

struct GiantArmPose {
    i32 x, y, z;  // world units
    i16 ax, ay, az;
    i16 pad;
};

// The keyframe tables: one track pointer per pose record from record 1.
enum GiantAnimation {
    kAnimTransform,       // 28 tracks
    kAnimArm0Launch,      // 28
    kAnimArm1Launch,      // 28
    kAnimArmsForward,     // 32
    kAnimSide0Raise,      // 28
    kAnimSide1Raise,      // 28
    kAnimBurstTransform,  // 33
    kAnimMouth,           // 33
    kAnimThrow,           // 33
    kAnimSpare0,          // 28: the two spare tables of the armed set
    kAnimSpare1,          // 28
    kGiantAnimationCount,
};
struct GiantKeyframes {
    Ptr32<const Ptr32<const SplineTrack>> tracks;
    u16 track_count;
    i16 end_frame;
};
const GiantKeyframes& giant_keyframes(GiantAnimation a);

struct GiantRecord {
    EnemyRecord header;
    ModelInstance models[kGiantParts];
    CoordNode nodes[kGiantParts];
    u8 part_kind[kGiantParts];
    u8 pad0[2];
    GiantPose poses[kGiantPoses];  // poses[n - 1] is pose record n
    LockTarget target;
    CollisionShape shape;
    LockTarget arm_target[2];
    CollisionShape arm_shape[2];
    i16 arm_life[2];
    GiantArmPose arm_pose[2];
    i32 arm_goal[2][3];
    i32 arm_velocity[2][3];
    i16 arm_state[2];
    i16 arm_gone[2];
    i32 arm_push[2];
    i16 arm_counter[2];
    i32 w1, w2, w3, w4;
    i16 life;
    i16 step;
    i16 flash_state;
    i16 counter;
    i16 arm_flash[2];
    i16 anim_id;
    i16 anim_frame;
    Ptr32<const GiantKeyframes> keyframes;
    i16 phase_angle;
    i16 phase_speed;
    i16 phase_index;
    i16 lean[2];
    i16 pad1;
    ObjectHandle jets[2];
    ModelInstance extra;
    i32 extra_position[3];
    i32 extra_velocity[3];
    i16 extra_angles[3];
    i16 extra_state;
    Ptr32<const u32> spark_colour;
};
static_assert(offsetof(GiantRecord, header) == 0);

i32 giant_object_init(void* record, GiantCopy copy);
extern const std::array<EnemyKindRows, kGiantCopyCount> g_giant_rows;

// The boss-class enemies destroyed (not those that flew off) since the
// program started. The run summary reads it.
extern u32 g_boss_class_shot_down;

// The states, for tests to tell where a record stands.
i32 giant_phase_next(void* record);
i32 giant_state_dying(void* record);
i32 giant_state_end(void* record);
i32 giant_state_free(void* record);
i32 giant_state_figure(void* record);
i32 giant_state_exit(void* record);
i32 giant_state_entrance(void* record);
i32 giant_state_sweep_side0(void* record);
i32 giant_state_sweep_spread_side0(void* record);

// The animation player, one run (ids 1-38).
void giant_anim_step(GiantRecord& g);
void giant_hierarchy_set(GiantRecord& g, GiantHierarchy h);
void giant_hierarchy_relink(GiantRecord& g, GiantHierarchy h);
