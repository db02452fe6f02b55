// Stage 19's ring turret: row 0 of the stage's enemy list. The stage-19 boss
// spawns eight of them on a ring that it moves and turns (one every 512 of
// 4,096 around it) and drives them through a few fields. Each sits on the
// ring facing outward and fires a small fan of enemy shots whenever its
// muzzle passes through the play plane; on command it breaks off, hangs for
// 20 frames and explodes. Nothing the player does hurts it; it scores
// nothing.
//
// The boss spawns type kRingTurretRow with spawn_enemy, keeps the handle
// and sets, before the turret's first run: `mode` 0, `ring_angle`, `ring`
// (its ring matrix), `ring_radius`, `hold_fire` 1 and `spread`. Later it
// writes `hold_fire` (0 lets the turrets fire, 1 stops them: it never hides
// them) and `mode` (1 or 2) through enemy_from_handle. The ring matrix and
// the radius must outlive the turret: the boss stops its turrets when it
// ends.
#pragma once
#include <array>
#include <cstddef>
#include "game/enemies/kit/enemy_kind.h"
#include "host/ptr32.h"

inline constexpr i32 kRingTurretModelFile = 105;
inline constexpr i32 kRingTurretModelEntry = 6302;
inline constexpr u16 kRingTurretRow = 0;

// RingTurretRecord::mode, written by the owner.
enum RingTurretMode : u8 { kRingFollow = 0, kRingBreakOffFacingShip = 1, kRingBreakOffNow = 2 };

struct RingTurretRecord {
    EnemyRecord header;
    ModelInstance model;
    Ptr32<const Matrix> ring;        // the owner's ring transform
    Matrix transform;                // its own placement, rebuilt each frame while attached
    Ptr32<const i16> ring_radius;    // the owner's ring radius
    CollisionShape sphere;           // radius 1,024 on the header position
    u8 mode;                         // RingTurretMode
    u8 below_plane;                  // the muzzle was below the play plane (z < 0) last frame
    u8 first_frame;
    u8 detached;
    u8 hold_fire;                    // nonzero: no firing
    u8 pad;
    i16 spread;                      // angle between the fan's shots, 65,536 per turn
    i16 ring_angle;                  // its place on the ring, 4,096 per turn
    u16 timer;
    u8 unused[32];
};
static_assert(offsetof(RingTurretRecord, model) == 48 && offsetof(RingTurretRecord, ring) == 64 &&
              offsetof(RingTurretRecord, transform) == 68 && offsetof(RingTurretRecord, ring_radius) == 100 &&
              offsetof(RingTurretRecord, sphere) == 104 && offsetof(RingTurretRecord, mode) == 136 &&
              offsetof(RingTurretRecord, spread) == 142 && offsetof(RingTurretRecord, timer) == 146 &&
              sizeof(RingTurretRecord) == 180);

i32 ring_turret_init(void* record);
i32 ring_turret_start(void* record);
i32 ring_turret_run(void* record);
i32 ring_turret_detach(void* record);
i32 ring_turret_dying(void* record);
void ring_turret_draw(RingTurretRecord* turret);
// Shots in the fan at the current rank: 2 below rank 86, 3 from it on.
i32 ring_turret_fan_size();

// The stage-19 row (weight 0).
inline constexpr EnemyKindRows kRingTurretKindRow{kStage19, kRingTurretRow, ring_turret_init,
                                                  sizeof(RingTurretRecord), 0, nullptr, 0};
extern const std::array<EnemyKindRows, 1> g_ring_turret_rows;
