// The claw cruiser, the mid-boss of stage 6: a large hull of 32 models that
// crosses the playfield on a timed course for 1,620 frames and then leaves.
// On its back four pods whose lids slide open to fire aimed shots, a top
// plate with two turning guns, and two folding arms, each ending in a hand
// of four claws, that unfold to fire beams (boss_beam.h) and to hold
// particle bursts. The hull, each pod and each arm carry lock-on targets;
// the guns' targets count against the hull. Destroyed parts burn, shed
// debris and let their models fall away (pod_hull_parts.h); the hull falls
// apart in a 192-frame explosion when its own hit points run out.
//
// The course table picks the attack modes: 0 pods open and fire, 1 pod
// fire with the guns turned home, 2 the arms unfold and hold bursts, 3 the
// beams (and the guns, at ranks above 63), 4 gun volleys, 5 bursts again,
// 6 the arms fold, 7 the escape at frame 1,621.
//
// Node tree (node i draws instance i): 0 the hull; pod k on 1+3k (never
// drawn), 2+3k and its lid 3+3k; 13 the top plate with the guns 14 and
// 15; arm 0: 20 shoulder, 23 elbow, 21 hand, claws 16-19, 22 the folded
// arm; arm 1 the same eight higher. No generator row.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/pod_hull_parts.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

enum ClawCruiserCopy { kClawCruiserStage6, kClawCruiserCopyCount };
struct ClawCruiserRow {
    StageId stage;
    u16 enemy_row;
    i16 model_file;
};
inline constexpr ClawCruiserRow kClawCruiserRows[] = {
    {.stage = kStage6, .enemy_row = 29, .model_file = 200},
};
static_assert(std::size(kClawCruiserRows) == kClawCruiserCopyCount);
inline constexpr u32 kClawCruiserWeight = 0xA0000;
inline constexpr u32 kClawCruiserFirstEntry = 1742, kClawCruiserSecondEntry = 7025;
inline constexpr i32 kClawCruiserModels = 32;
inline constexpr i32 kClawCruiserFirstModels = 16;

inline constexpr i32 kClawCruiserHullHitPoints = 14335;
inline constexpr i32 kClawCruiserArmHitPoints = 5119;
inline constexpr i32 kClawCruiserPodHitPoints = 2559;
inline constexpr i16 kClawCruiserEscapeFrame = 1621;
inline constexpr i32 kClawCruiserBurnFrames = 128;

// Nodes of arm k.
constexpr i32 cruiser_claw_node(i32 k, i32 j) { return 16 + 8 * k + j; }
constexpr i32 cruiser_hand_node(i32 k) { return 21 + 8 * k; }
constexpr i32 cruiser_folded_node(i32 k) { return 22 + 8 * k; }
constexpr i32 cruiser_shoulder_node(i32 k) { return 20 + 8 * k; }
constexpr i32 cruiser_elbow_node(i32 k) { return 23 + 8 * k; }
constexpr i32 cruiser_gun_node(i32 k) { return 14 + k; }

// Arm states; pods use 0 closed, 1 moving, 2 open, -1 burning, -2 burnt out.
enum CruiserPartState : i16 {
    kCruiserBurntOut = -3,  // arms
    kCruiserLostUnfolded = -2,
    kCruiserLost = -1,
    kCruiserFolded = 0,     // a pod: closed
    kCruiserMoving = 1,
    kCruiserUnfolded = 2,   // a pod: open
};

struct ClawCruiserRecord {
    EnemyRecord header;
    ModelInstance models[kClawCruiserModels];
    CoordNode nodes[kClawCruiserModels];
    LockTarget target;  // the hull's, at core_point
    u32 draw_mask;
    i16 flash;
    i16 speed;
    i16 frame;          // the course clock; the dying timer
    i16 mode_timer;
    i16 shot_count;
    i16 start_pod;
    i16 fire_interval;
    i16 row;
    i16 mode;
    i16 beam_width;     // 4.12
    i16 beam_phase;     // 0-4
    i16 beam_count;     // live beams; -1 none and the beam sound stopped
    i16 engine_volume;  // 0-4,096
    i16 burst_count;    // live bursts; -1 none and their sound stopped
    u16 travel_angle;
    u16 pad;
    AngleApproach heading;  // its current value is the z angle
    AngleApproach arm_aim[2];
    AngleApproach gun_aim[2];
    AngleApproach pod_bank[2];
    i32 core_point[3];  // camera space
    i16 pod_tilt[kHullPods][3];
    LockTarget arm_target[2];
    CollisionShape arm_shape[2];
    i32 arm_point[2][3];
    i16 arm_flash[2];
    i16 arm_state[2];
    i16 arm_counter[2];
    i16 claw_open[2];   // 0-64
    i16 hand_open[2];   // 0-48
    i16 elbow_open[2];  // 0-48
    LockTarget pod_target[kHullPods];
    i32 pod_point[kHullPods][3];
    i16 pod_flash[kHullPods];
    i16 pod_state[kHullPods];
    i16 pod_open[kHullPods];  // 0-84 or 0-98; the burn counter once lost
    LockTarget gun_target[2];
    i32 gun_point[2][3];
    i16 gun_shot_count[2];
    ObjectHandle beams[2];
    ObjectHandle bursts[2];
    FallingPart falls[kClawCruiserModels];
};
static_assert(offsetof(ClawCruiserRecord, models) == 48 && offsetof(ClawCruiserRecord, nodes) == 560 &&
              offsetof(ClawCruiserRecord, target) == 2864);

i32 claw_cruiser_init(void* record, ClawCruiserCopy copy);
i32 claw_cruiser_run(void* record);
i32 claw_cruiser_destroyed(void* record);
i32 claw_cruiser_dying(void* record);
i32 object_end_free_models32(void* record);

// Its tail (enemy_kind.h): the end-next-frame state.
inline constexpr KindTail<ClawCruiserRecord> kClawCruiserTail{.free = object_end_free_models32};

// 0 when the hull has just been destroyed, else 1.
i32 claw_cruiser_damage(ClawCruiserRecord* c);
void claw_cruiser_part_damage(ClawCruiserRecord* c);
void claw_cruiser_move_draw(ClawCruiserRecord* c);
// Arm k one step unfolding (fold 0) or folding; pod k one step opening
// (close 0) or closing; in state 1 only.
void claw_cruiser_arm_step(ClawCruiserRecord* c, i32 arm, i32 fold);
void claw_cruiser_pod_step(ClawCruiserRecord* c, i32 pod, i32 close);
// A muzzle on a node (camera space): selector 0-1 the pod muzzles of mode
// 0 or 1 (variant 0 or 1), 4-5 the hand muzzle of arm 0 or 1, 6-7 the gun
// muzzle.
void claw_cruiser_muzzle_point(ClawCruiserRecord* c, i32 node, i32 out[3], i32 selector, i32 variant);
// 0 once the cruiser has escaped.
i32 claw_cruiser_escape_check(ClawCruiserRecord* c);

extern const std::array<EnemyKindRows, kClawCruiserCopyCount> g_claw_cruiser_rows;
