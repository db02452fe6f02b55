// Stage 4's carrier: a large craft of the section that flies in on a
// keyframe track, hangs at its end and then leaves. Under it hangs the
// payload gunship (stage-4 row 21), on it stand two destructible pods and,
// by the encroachment tier, up to four salvo turrets. Destroying either pod
// (possible only from stage clock 3400 on) makes it crash: it falls and
// rolls while explosions run along it, the turrets blow up (their crash
// flags at crash frame 30) and the payload is dropped to the ground. The
// carrier also pulses one 16-colour palette row between two palettes. A
// starter row spawns it and later sends reinforcements.
//
// Every frame the carrier writes into each pod its matrix, into each
// turret its mount matrix and position, and into the payload its matrix
// and position (payload_gunship_carry); it sets the payload's crash
// byte when the crash begins, its landing byte to 1 once the dropped
// payload is below z 32,768 and to 2 when the carrier leaves at clock 4240.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/colour_fade.h"
#include "game/enemies/kit/kind_common.h"
#include "game/play/motion/motion.h"

inline constexpr u16 kCarrierRow = 31, kCarrierPodRow = 32, kCarrierStarterRow = 33;
// The payload gunship's row and the reinforcements' kind (F6 and its
// generator) in stage 4's list.
inline constexpr u16 kCarrierPayloadRow = 21;
inline constexpr u16 kReinforcementRow = 6, kReinforcementGeneratorRow = 7;
inline constexpr i32 kCarrierPodsVulnerableClock = 3400, kCarrierLeaveClock = 4240, kCarrierStarterEndClock = 3900;

struct Stage4CarrierRecord {
    EnemyRecord header;
    ModelInstance model;
    Ptr32<const i32> offset;  // the body's offset vector (model units)
    Ptr32<const SplineTrack> track;
    ObjectHandle payload;
    ObjectHandle turrets[4];  // turret k at index k - 1
    ObjectHandle pods[2];
    u16 end_frame;            // the track's last frame
    u16 pad0;
    i32 effect_position[3];
    i32 effect_velocity[3];
    u16 burst_step;
    u16 burst_angle;          // library_rand() at init
    u16 crash_frame;
    u8 pod_destroyed;         // written by the pods through their pointer
    u8 turret_pairs;          // mounted pairs, 0..2
    u16 roll_speed;
    u16 pad1;
    i32 crash_position[3];    // world units
    i32 crash_velocity[3];    // z: the fall speed
    u16 frozen_angles[3];     // the track's at the crash (65,536 a turn)
    u16 pad2;
    i32 previous_position[3]; // the track's last frame (world units)
    u16 previous_angles[3];
    u16 pad3;
    i32 payload_position[3];
    i32 payload_sideways;
    i32 payload_fall;
    u16 payload_angles[3];
    u16 pad4;
    u8 reserved[56];
};
static_assert(offsetof(Stage4CarrierRecord, model) == 48 && offsetof(Stage4CarrierRecord, payload) == 72 &&
              offsetof(Stage4CarrierRecord, turrets) == 76 && offsetof(Stage4CarrierRecord, pods) == 92 &&
              offsetof(Stage4CarrierRecord, pod_destroyed) == 134 && offsetof(Stage4CarrierRecord, crash_position) == 140 &&
              offsetof(Stage4CarrierRecord, payload_position) == 192 && sizeof(Stage4CarrierRecord) == 276);

struct Stage4CarrierPodRecord {
    EnemyRecord header;
    ModelInstance model;
    Ptr32<const SplineTrack> track;
    u16 unused;
    u16 end_frame;
    Ptr32<const i32> offset;
    Matrix carrier_matrix;    // written by the carrier every frame
    LockTarget target;        // source: the position (world)
    i32 effect_position[3];
    i32 effect_velocity[3];
    u8 target_active;
    u8 pad;
    u16 burst_step;
    u16 burst_angle;
    u16 burst_frame;
    Ptr32<u8> pod_destroyed;  // the carrier's flag, shared by both pods
    u8 reserved[56];
};
static_assert(offsetof(Stage4CarrierPodRecord, carrier_matrix) == 76 && offsetof(Stage4CarrierPodRecord, target) == 108 &&
              offsetof(Stage4CarrierPodRecord, pod_destroyed) == 176 && sizeof(Stage4CarrierPodRecord) == 236);

struct Stage4CarrierStarterRecord {
    EnemyRecord header;
    ObjectHandle carrier;
    u16 counter;  // frames without a reinforcement in the stage heap
    u16 pad;
};
static_assert(sizeof(Stage4CarrierStarterRecord) == 56);

i32 stage4_carrier_starter(void* record);
i32 stage4_carrier_starter_wait(void* record);
i32 stage4_carrier_reinforcer(void* record);
i32 stage4_carrier_init(void* record);
i32 stage4_carrier_approach(void* record);
i32 stage4_carrier_hold(void* record);
i32 stage4_carrier_crash(void* record);
i32 stage4_carrier_pod_init(void* record);
i32 stage4_carrier_pod_run(void* record);
i32 stage4_carrier_pod_burst(void* record);
// Installs object_end_free_model for the next frame, returns 0.
i32 stage4_carrier_end(void* record);

// The track the carrier and its pods share (10 keys, frames 0 to 4080).
const SplineTrack* stage4_carrier_track();

// ---- The payload -------------------------------------------------------------------------------
// The one place the carrier creates its payload: the payload gunship,
// spawn_enemy of stage-4 row 21 with parameter 0. Null when none came.
EnemyRecord* stage4_carrier_spawn_payload();

extern const std::array<EnemyKindRows, 3> g_stage4_carrier_rows;
