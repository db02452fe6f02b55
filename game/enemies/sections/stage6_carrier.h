// Stage 6's carrier: the large armoured craft that flies in on a keyframe
// track while turning half a turn about its z axis. What it does next is
// chosen once, from the encroachment tier at its spawn:
// - tiers 1 and 2, battle mode: four gun pods and a lockable core; four
//   attack phases, and once the core is destroyed it burns, falls and
//   drifts away, the pods blowing up with it (unscored);
// - tier 0, launcher mode: no target, no gauge weight; it releases two
//   formation generators at each of its launcher frames 0, 180 and 360 from
//   hatches in its hull, then flies on until it leaves the screen.
//
// The carrier writes its position, velocity x, angles and falling flag
// into each live pod every frame, and when its second attack phase ends
// with the core still strong it sets their release flag: a released pod
// slides out, swings a quarter turn down and fires a few darts.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/kind_common.h"
#include "game/enemies/kit/object_helpers.h"
#include "game/enemies/kit/section_burst.h"
#include "game/enemies/sections/stage6_panels.h"
#include "game/enemies/sections/stage6_parts.h"
#include "game/play/lock/collision_shapes.h"
#include "game/play/lock/lock_on.h"
#include "game/play/motion/motion.h"

inline constexpr u16 kS6CarrierRow = 34, kS6CarrierPodRow = 35;
// What the carrier starts: the formation generator (launcher mode) and the
// generator starter of the section after its core's kill.
inline constexpr u16 kS6FormationGeneratorRow = 24, kS6GeneratorStarterRow = 41;
inline constexpr i32 kS6CarrierHitPoints = 3583, kS6CarrierPodHitPoints = 1023;
// Below these core hit points when the second phase ends, the pods stay in
// and the carrier skips to its fourth phase.
inline constexpr i32 kS6CarrierStrongCore = 896;
// The track's last frame; pods stop firing after this clock.
inline constexpr i16 kS6CarrierPathEnd = 3720;
inline constexpr i32 kS6CarrierPodLastClock = 3540;

struct Stage6CarrierLaunch {
    i16 frame;  // -1 ends a list
    i16 hatch;  // negative: (rand & 2) | (hatch & 1)
    u32 parameter;
};
static_assert(sizeof(Stage6CarrierLaunch) == 8);

struct Stage6CarrierRecord {
    EnemyRecord header;
    CollisionShape shape;     // sphere around core_view: rams the ship only
    LockTarget target;        // the core (source core_point)
    ModelInstance models[6];
    i32 core_point[3];        // world
    i32 core_view[3];         // camera space
    u16 core_angles[4];
    Ptr32<const Stage6CarrierLaunch> launch_cursor;
    ObjectHandle pods[4];
    Ptr32<const SplineTrack> path;
    i32 z_offset;
    i32 ot_bias;
    i16 timer;
    u16 spin_angle;
    SectionBurst burst;       // step, angle, count
    i16 flash;
    i16 fire_timer;
    i16 launch_frame;
    i16 path_end;
    u8 may_leave;
    u8 exploding;
    u8 falling;
    u8 alive;
    u8 phase;
    u8 battle;
    i8 launch_point;
    u8 pad[3];
    u32 reserved[2];
};
static_assert(offsetof(Stage6CarrierRecord, shape) == 48 && offsetof(Stage6CarrierRecord, target) == 80 &&
              offsetof(Stage6CarrierRecord, models) == 116 && offsetof(Stage6CarrierRecord, pods) == 248 &&
              offsetof(Stage6CarrierRecord, burst) == 280 && offsetof(Stage6CarrierRecord, launch_point) == 300 &&
              sizeof(Stage6CarrierRecord) == 312);

struct Stage6CarrierPodRecord {
    EnemyRecord header;
    ModelInstance models[2];  // body; the part shown once released
    LockTarget target;        // source pod_point
    i32 mount[4];             // offset in the carrier's frame, yaw word
    u16 mount_angles[4];
    i32 pod_point[3];         // world
    u16 spare_angles[8];
    i32 ot_bias;
    i16 timer;
    SectionBurst burst;
    i16 flash;
    i16 fire_delay;           // dealt by the carrier
    Ptr32<const i8> draw_cursor;
    u8 may_leave;
    u8 exploding;
    u8 falling;               // written by the carrier
    u8 released;              // written by the carrier
    u8 alive;
    u8 shots_left;
    u8 pad[2];
    Matrix matrix;            // the pod's (translation in world units)
    u32 reserved;
};
static_assert(offsetof(Stage6CarrierPodRecord, models) == 48 && offsetof(Stage6CarrierPodRecord, target) == 80 &&
              offsetof(Stage6CarrierPodRecord, draw_cursor) == 184 && sizeof(Stage6CarrierPodRecord) == 232);

i32 carrier_init(void* record);
i32 carrier_enter(void* record);
i32 carrier_launch_state(void* record);
i32 carrier_attack1(void* record);
i32 carrier_pause1(void* record);
i32 carrier_attack2(void* record);
i32 carrier_attack2b(void* record);
i32 carrier_pause2(void* record);
i32 carrier_attack3(void* record);
i32 carrier_pause3(void* record);
i32 carrier_attack4(void* record);
i32 carrier_idle(void* record);
i32 carrier_wreck(void* record);
i32 carrier_drift(void* record);
i32 carrier_end(void* record);
// Frees the carrier's six instances and ends it.
inline constexpr auto& carrier_free = object_end_free_models_of<Stage6CarrierRecord, 0>;

void carrier_move(Stage6CarrierRecord* c);
void carrier_draw(Stage6CarrierRecord* c);
void carrier_fire(Stage6CarrierRecord* c);
void carrier_damage(Stage6CarrierRecord* c);
void carrier_target_update(Stage6CarrierRecord* c);
void carrier_launch_step(Stage6CarrierRecord* c);
void carrier_launch(Stage6CarrierRecord* c);
void carrier_wreck_explode(Stage6CarrierRecord* c);

i32 carrier_pod_init(void* record);
i32 carrier_pod_wait(void* record);
i32 carrier_pod_slide(void* record);
i32 carrier_pod_swing(void* record);
i32 carrier_pod_fire_state(void* record);
i32 carrier_pod_idle(void* record);
i32 carrier_pod_wreck(void* record);
i32 carrier_pod_end(void* record);

void carrier_pod_draw(Stage6CarrierPodRecord* p);
void carrier_pod_fire(Stage6CarrierPodRecord* p);
void carrier_pod_damage(Stage6CarrierPodRecord* p);
void carrier_pod_explode(Stage6CarrierPodRecord* p);
void carrier_pod_target_update(Stage6CarrierPodRecord* p);

// The carrier's track (18 keys, frames 0 to 3720).
const SplineTrack* stage6_carrier_path();

// The turn-in: 360 entries by the remaining count, summing to half a turn
// (entries 179..0 to a quarter); the weapons platform turns by it too.
extern const u8 kStage6SpinIn[360];
// The pod's slide out of its bay and its swing down, by the remaining count.
extern const u8 kCarrierPodSlide[60];
extern const i16 kCarrierPodSwing[60];

// The carrier's point of a world point in camera space, projected onto the
// playfield (the muzzle of a shot).
LongVector stage6_muzzle(const i32 world[3]);

extern const std::array<EnemyKindRows, 2> g_stage6_carrier_rows;
