// The payload gunship of stage 4: a heavy hull of 24 models with four pods
// on its back that fire aimed shots, two folding arms that hold charges and
// then launch three steered whips each (game/enemies/shots/whip.h), and a top
// plate that turns while the whips sweep. All its damage comes through
// lock-on targets, which exist from its 360th frame on; destroyed pods and
// arms burn and let their models fall away (pod_hull_parts.h), a destroyed
// hull ends in a 192-frame explosion.
//
// Spawn parameter: 0 carried, anything else standalone. Carried, the
// stage-4 carrier brings it hanging under its hull and drives it through
// payload_gunship_carry every frame; its crash drops the gunship
// (payload_gunship_crash), and the gunship ends when the carrier reports
// its landing or its departure (payload_gunship_land). Standalone (the
// special-mode wave), it hangs half again as large at a fixed place of the
// world and leaves as escaped once it is off the screen. No generator row.
#pragma once
#include <array>
#include <cstddef>
#include <iterator>
#include "game/enemies/kit/enemy_kind.h"
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/pod_hull_parts.h"
#include "game/play/motion/steering.h"
#include "game/play/pools/object_pool.h"

enum PayloadCopy { kPayloadStage4, kPayloadCopyCount };
struct PayloadRow {
    StageId stage;
    u16 enemy_row;
    i16 model_file;
};
inline constexpr PayloadRow kPayloadRows[] = {
    {.stage = kStage4, .enemy_row = 21, .model_file = 160},
};
static_assert(std::size(kPayloadRows) == kPayloadCopyCount);
inline constexpr u32 kPayloadGunshipWeight = 0x140000;
inline constexpr u32 kPayloadFirstEntry = 2, kPayloadSecondEntry = 5285;
inline constexpr i32 kPayloadModels = 24;
inline constexpr i32 kPayloadFirstModels = 16;

inline constexpr i32 kPayloadHullHitPoints = 5119;
inline constexpr i32 kPayloadPodHitPoints = 511;
inline constexpr i32 kPayloadArmHitPoints = 3071;
// The frame of the wait from which it can be locked and hit.
inline constexpr i16 kPayloadTargetsFrame = 360;

// Nodes of arm k: the folded arm, the shoulder, the bend, the tip.
constexpr i32 payload_folded_node(i32 k) { return 16 + 4 * k; }
constexpr i32 payload_shoulder_node(i32 k) { return 17 + 4 * k; }
constexpr i32 payload_bend_node(i32 k) { return 18 + 4 * k; }
constexpr i32 payload_tip_node(i32 k) { return 19 + 4 * k; }

// Pod and arm states.
enum PayloadPartState : i16 {
    kPayloadBurntOut = -3,  // arms only
    kPayloadLostUnfolded = -2,
    kPayloadLost = -1,
    kPayloadFolded = 0,     // arms; a pod in state 0 is closed
    kPayloadMoving = 1,     // arms; pods start in state 1, open
    kPayloadUnfolded = 2,
};

struct PayloadGunshipRecord {
    EnemyRecord header;
    ModelInstance models[kPayloadModels];  // instance i on node i
    CoordNode nodes[kPayloadModels];
    LockTarget target;  // the hull's, at core_point
    u32 draw_mask;
    i16 flash;
    i16 timer;
    i16 attack_clock;
    i16 pod_round;
    i16 fire_interval;
    i16 pod_index;
    i16 side;
    i16 missile_count;  // live whips; -1 = none and their sound stopped
    u8 crash_flag;      // the carrier: 1 as it begins to crash (2 once dropped)
    u8 landing_flag;    // the carrier: 1 landed, 2 the carrier left
    u8 destroyed_flag;
    u8 pad;
    AngleApproach steer;  // the top plate's turn and the whips' sweep
    i32 core_point[3];    // camera space
    i16 pod_tilt[kHullPods][3];
    LockTarget arm_target[2];
    i32 arm_point[2][3];
    i16 arm_flash[2];
    i16 arm_state[2];
    i16 arm_open[2];  // 0-48; the burn counter once lost
    i16 arm_bend[2];  // 0-40
    i16 arm_tip[2];   // 0-24
    LockTarget pod_target[kHullPods];
    i32 pod_point[kHullPods][3];
    i16 pod_flash[kHullPods];
    i16 pod_state[kHullPods];
    i16 pod_open[kHullPods];  // the burn counter once lost
    ObjectHandle missiles[6];  // arm k owns 3k .. 3k + 2
    ObjectHandle charges[6];
    Matrix carrier_matrix;     // carried: written by the carrier every frame
    FallingPart falls[kPayloadModels];
};
static_assert(offsetof(PayloadGunshipRecord, models) == 48 && offsetof(PayloadGunshipRecord, nodes) == 432 &&
              offsetof(PayloadGunshipRecord, target) == 2160 && sizeof(PayloadGunshipRecord) == 3156);

// ---- What the carrier writes ------------------------------------------------------------------

// Once a frame while it carries the gunship: the gunship's placement (the
// carrier's matrix: rotation, translation in geometry units) and its
// position (world units).
void payload_gunship_carry(PayloadGunshipRecord* g, const Matrix& carrier_matrix, const i32 position[3]);
// The carrier begins to crash: the gunship drops its whips and targets and
// hangs on without fighting.
void payload_gunship_crash(PayloadGunshipRecord* g);
// The dropped gunship has landed (kPayloadLanded: it lowers the gauge as a
// kill would) or the carrier has left (kPayloadCarrierLeft: escaped); the
// gunship ends on its next frame. Neither is counted for a destroyed one.
enum PayloadLanding : u8 { kPayloadLanded = 1, kPayloadCarrierLeft = 2 };
void payload_gunship_land(PayloadGunshipRecord* g, PayloadLanding how);

// ---- States ------------------------------------------------------------------------------------

i32 payload_gunship_init(void* record, PayloadCopy copy);
i32 payload_gunship_wait(void* record);
i32 payload_gunship_missiles(void* record);
i32 payload_gunship_pods(void* record);
i32 payload_gunship_hold(void* record);
i32 payload_gunship_destroyed(void* record);
i32 payload_gunship_dying(void* record);
// Ends every whip still holding the hull's point, frees the 24 instances.
i32 object_end_free_models24(void* record);

// Its tail (enemy_kind.h): the end-next-frame state.
inline constexpr KindTail<PayloadGunshipRecord> kPayloadTail{.free = object_end_free_models24};

// 0 when the hull has just been destroyed, else 1.
i32 payload_gunship_damage(PayloadGunshipRecord* g);
void payload_gunship_part_damage(PayloadGunshipRecord* g);
void payload_gunship_move_draw(PayloadGunshipRecord* g);
// Standalone only: 0 when it has left the screen and ended as escaped.
i32 payload_gunship_exit_check(PayloadGunshipRecord* g);
void payload_gunship_drop(PayloadGunshipRecord* g);
void payload_gunship_finish(PayloadGunshipRecord* g);
// Arm k one step unfolding (fold 0) or folding (fold 1), in state 1 only.
void payload_gunship_arm_step(PayloadGunshipRecord* g, i32 arm, i32 fold);
// Selector 0-3: pod muzzle `variant` (0, 1) on that pod's lid; 4-5: arm
// muzzle `variant` (0-2) on that arm's tip. Camera space.
void payload_gunship_muzzle_point(PayloadGunshipRecord* g, i32 selector, i32 variant, i32 out[3]);

bool payload_gunship_standalone(const PayloadGunshipRecord& g);

extern const std::array<EnemyKindRows, kPayloadCopyCount> g_payload_gunship_rows;
