// The item carrier: global enemy type 0, spawned by the wave scripts of the
// six-stage route with parameter 0x10000000 or 0x20000000 (the top nibble
// is the item its body leaves; a nonzero low nibble picks the second
// palette row of its lights). It flies in from one side moving toward +y,
// crosses the playfield in a half-cosine sweep and speeds away. Its pod,
// 4,480 units toward -y, takes the first 511 points and then bursts,
// dropping items 1 and 2; only then can its body (6,655 points) be hurt.
// Four engine glows flicker on it. Weight 0: the gauge does not see it.
#pragma once
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"

inline constexpr i16 kCarrierBodyLife = 6655;
inline constexpr i16 kCarrierPodLife = 511;
inline constexpr i32 kCarrierPodOffset = 4480;
inline constexpr i32 kCarrierModelFile = 17;

enum CarrierMove : i16 { kCarrierEnter = 1, kCarrierSweep = 2, kCarrierLeave = 3 };
enum CarrierDamage : i16 { kCarrierPodPresent = 0, kCarrierPodBursting = 1, kCarrierPodGone = 2 };

struct ItemCarrierRecord {
    EnemyRecord header;
    ModelInstance models[2];  // with the pod (object 0) and without it (object 1)
    LockTarget body_target;   // on the position
    LockTarget pod_target;    // on pod_position
    CollisionShape body_box;
    CollisionShape pod_box;
    ObjectHandle glows[4];
    ClutFade light_fade;
    u16 palette_a[2];
    u16 palette_b[2];
    i16 fade_deltas[6];
    i32 glow_radius_phase[4];  // 8,192..40,960
    i16 glow_radius_step[4];
    u16 glow_pulse[4];
    i16 glow_pulse_step[4];
    LongVector pod_position;   // refreshed each frame while the pod is there
    i16 body_life;
    i16 pod_life;
    i16 move_phase;            // CarrierMove
    i16 damage_stage;          // CarrierDamage
    i16 burst_count;
    i16 timer;                 // frames of the movement phase; the dying timer
    i16 side;                  // -1 or +1
    i32 anchor_x;
    i32 speed;
    i32 descent;
    i16 body_flash;
    i16 pod_flash;
    u8 unused[16];
};
static_assert(offsetof(ItemCarrierRecord, models) == 48 && offsetof(ItemCarrierRecord, body_target) == 80 &&
              offsetof(ItemCarrierRecord, body_box) == 152 && offsetof(ItemCarrierRecord, glows) == 216 &&
              offsetof(ItemCarrierRecord, light_fade) == 232 && offsetof(ItemCarrierRecord, pod_position) == 320 &&
              offsetof(ItemCarrierRecord, anchor_x) == 348 && sizeof(ItemCarrierRecord) == 380);

// The entry of global type 0, and the states.
i32 item_carrier_init(void* record);
i32 item_carrier_run(void* record);
i32 item_carrier_dying(void* record);
i32 item_carrier_end(void* record);

// Its tail (enemy_kind.h): the end-next-frame state.
inline constexpr KindTail<ItemCarrierRecord> kItemCarrierTail{.free = item_carrier_end};

// Steps of the run.
void item_carrier_damage_both(ItemCarrierRecord* c);
void item_carrier_damage_pod_lost(ItemCarrierRecord* c);
// 1 when the burst is complete.
i32 item_carrier_pod_burst(ItemCarrierRecord* c);
void item_carrier_damage_body(ItemCarrierRecord* c);
void item_carrier_draw_full(ItemCarrierRecord* c);
void item_carrier_draw_bare(ItemCarrierRecord* c);
void item_carrier_glows(ItemCarrierRecord* c);
